#pragma once
// POSIX path text, handled lexically: nothing here looks at the file system. Only "/" separates
// components; every other byte (a backslash, "%2e", "*") is part of a name.
#include <string>
#include <string_view>
#include <vector>

namespace platform::paths {

bool is_absolute(std::string_view path);

// Doubled slashes and "." removed, ".." taken back where there is a name to take back (at the
// root it stays at the root; a relative path keeps its leading ".."). A trailing slash is kept.
// "" becomes ".".
std::string normalize(std::string_view path);

// The non-empty parts joined with "/" and normalised; "." when nothing is left.
std::string join(const std::vector<std::string>& parts);

// Right to left until a part is absolute, then against `cwd` if none was; normalised, with no
// trailing slash.
std::string resolve(const std::vector<std::string>& parts, std::string_view cwd);

// POSIX dirname and basename: trailing slashes are not names; dirname("a") is ".", the root is
// its own dirname and basename. basename drops `suffix` when the name ends with it and is more.
std::string dirname(std::string_view path);
std::string basename(std::string_view path, std::string_view suffix = {});

// From the last "." of the last name, the leading dots of the name not counting: ".md" for
// "a/b.md", "" for ".profile" and "a", "." for "a.".
std::string extname(std::string_view path);

// The components between slashes, without empty ones.
std::vector<std::string_view> components(std::string_view path);

}  // namespace platform::paths
