/*
 * Lexical path helpers. components splits on "/" and the rest build on it. normal_form applies the
 * "." and ".." rules that normalize, join and resolve share.
 */
#include "platform/paths/path_text.hpp"

namespace platform::paths {
namespace {

std::string_view without_trailing_slashes(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return path;
}

std::string joined(const std::vector<std::string_view>& names, bool absolute) {
  std::string out = absolute ? "/" : "";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += '/';
    out += names[i];
  }
  return out;
}

// The normal form without the trailing-slash rule.
std::string normal_form(std::string_view path) {
  bool absolute = is_absolute(path);
  std::vector<std::string_view> names;
  for (std::string_view name : components(path)) {
    if (name == ".") continue;
    if (name == "..") {
      if (!names.empty() && names.back() != "..") {
        names.pop_back();
      } else if (!absolute) {
        names.push_back(name);
      }
      continue;
    }
    names.push_back(name);
  }
  std::string out = joined(names, absolute);
  return out.empty() ? "." : out;
}

}  // namespace

bool is_absolute(std::string_view path) { return !path.empty() && path.front() == '/'; }

std::vector<std::string_view> components(std::string_view path) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < path.size()) {
    std::size_t slash = path.find('/', i);
    if (slash == std::string_view::npos) slash = path.size();
    if (slash > i) out.push_back(path.substr(i, slash - i));
    i = slash + 1;
  }
  return out;
}

std::string normalize(std::string_view path) {
  if (path.empty()) return ".";
  std::string out = normal_form(path);
  if (path.back() == '/' && out != "/") out += '/';
  return out;
}

std::string join(const std::vector<std::string>& parts) {
  std::string text;
  for (const auto& part : parts) {
    if (part.empty()) continue;
    if (!text.empty()) text += '/';
    text += part;
  }
  return text.empty() ? "." : normalize(text);
}

// Example: {"/x", "y", "/z", "w"} gives "/z/w". The scan stops once "/z/w" is absolute, so "/x"
// and "y" are never read. Empty parts are skipped.
std::string resolve(const std::vector<std::string>& parts, std::string_view cwd) {
  std::string text;
  for (auto it = parts.rbegin(); it != parts.rend() && !is_absolute(text); ++it) {
    if (it->empty()) continue;
    text = text.empty() ? *it : *it + "/" + text;
  }
  if (!is_absolute(text)) text = std::string(cwd) + "/" + text;
  return normal_form(text);
}

std::string dirname(std::string_view path) {
  if (path.empty()) return ".";
  path = without_trailing_slashes(path);
  if (path == "/") return "/";
  std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  // Example: "/a" cuts to "/", and "a//b" cuts to "a/" and is then trimmed to "a".
  path = without_trailing_slashes(path.substr(0, slash == 0 ? 1 : slash));
  return std::string(path);
}

std::string basename(std::string_view path, std::string_view suffix) {
  if (path.empty()) return ".";
  path = without_trailing_slashes(path);
  if (path == "/") return "/";
  std::size_t slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (!suffix.empty() && name.size() > suffix.size() && name.ends_with(suffix))
    name.remove_suffix(suffix.size());
  return std::string(name);
}

std::string extname(std::string_view path) {
  std::string name = basename(path);
  // Example: "..a" has its first non-dot at 2 and its last dot at 1, so it has no extension.
  std::size_t start = name.find_first_not_of('.');
  if (start == std::string::npos) return "";
  std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot < start) return "";
  return name.substr(dot);
}

}  // namespace platform::paths
