/*
 * Resolves each BaseDirectory to an absolute path on every call, reading HOME, the XDG_*
 * variables, the password database, user-dirs.dirs and /proc/self/exe as each base needs.
 * VARIABLES links each base to its "$NAME" text for lookups in both directions. USER_DIRS sends
 * the eight user folders through user-dirs.dirs before any other rule. The other XDG bases use
 * their variable when it is absolute, and otherwise a fixed folder under the home directory; the
 * application bases add the identifier as one more name below their parent.
 */
#include "platform/paths/base_directory.hpp"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/paths/path_text.hpp"
#include "platform/paths/xdg_user_dirs.hpp"

namespace platform::paths {
namespace {

using enum BaseDirectory;

// Rows are sorted by variable text, and base_variables hands them out in that order; a base
// without a row gets an empty name from variable_of and cannot be parsed.
constexpr std::array<BaseVariable, 24> VARIABLES{{
    {app_cache, "$APPCACHE"},   {app_config, "$APPCONFIG"},
    {app_data, "$APPDATA"},     {app_local_data, "$APPLOCALDATA"},
    {app_log, "$APPLOG"},       {audio, "$AUDIO"},
    {cache, "$CACHE"},          {config, "$CONFIG"},
    {data, "$DATA"},            {desktop, "$DESKTOP"},
    {document, "$DOCUMENT"},    {download, "$DOWNLOAD"},
    {executable, "$EXE"},       {font, "$FONT"},
    {home, "$HOME"},            {local_data, "$LOCALDATA"},
    {log, "$LOG"},              {picture, "$PICTURE"},
    {public_share, "$PUBLIC"},  {resource, "$RESOURCE"},
    {runtime, "$RUNTIME"},      {temp, "$TEMP"},
    {template_files, "$TEMPLATE"}, {video, "$VIDEO"},
}};

Error unavailable(BaseDirectory base, std::string_view why) {
  return Error{"base directory " + std::string(variable_of(base)) + " is unavailable: " +
                   std::string(why),
               "paths"};
}

// An environment value the XDG rules accept: set, and absolute.
std::optional<std::string> absolute_env(const char* name) {
  // A relative value counts as unset, so the caller falls back. The normalised result may keep one
  // trailing slash, which the callers strip.
  const char* value = std::getenv(name);
  if (value == nullptr || !is_absolute(value)) return std::nullopt;
  return normalize(value);
}

// Normalising collapses the doubled slash, so "/home/u/" and ".config" give "/home/u/.config".
std::string child(std::string_view parent, std::string_view name) {
  return normalize(std::string(parent) + "/" + std::string(name));
}

std::string without_trailing_slash(std::string path) {
  if (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// HOME wins when it is set and absolute. Only otherwise is the password entry read, and a missing
// or relative pw_dir fails with the asked base named in the message.
Result<std::string> home_directory(BaseDirectory asked) {
  if (auto home = absolute_env("HOME")) return without_trailing_slash(*home);
  // An entry larger than this buffer makes getpwuid_r return nonzero, which ends in the same error
  // as a missing entry.
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      is_absolute(found->pw_dir))
    return without_trailing_slash(normalize(found->pw_dir));
  return std::unexpected(unavailable(asked, "HOME is not set and the user has no home directory"));
}

// Example: with XDG_CACHE_HOME unset or relative and HOME "/home/u", cache gives "/home/u/.cache".
// A failed home lookup is passed on unchanged.
Result<std::string> xdg_base(BaseDirectory asked, const char* variable, std::string_view below_home) {
  if (auto value = absolute_env(variable)) return without_trailing_slash(*value);
  auto home = home_directory(asked);
  if (!home) return home;
  return child(*home, below_home);
}

struct UserDir {
  BaseDirectory base;
  std::string_view key;       // XDG_<key>_DIR
  std::string_view fallback;  // xdg-user-dirs' own default, below the home directory
};

constexpr std::array<UserDir, 8> USER_DIRS{{
    {desktop, "DESKTOP", "Desktop"},       {download, "DOWNLOAD", "Downloads"},
    {document, "DOCUMENTS", "Documents"},  {audio, "MUSIC", "Music"},
    {picture, "PICTURES", "Pictures"},     {video, "VIDEOS", "Videos"},
    {public_share, "PUBLICSHARE", "Public"}, {template_files, "TEMPLATES", "Templates"},
}};

// The home directory is needed both to expand "$HOME" in the file and for the fallback. A missing
// or unreadable file leaves the text empty, so the default, such as "/home/u/Downloads", is used.
Result<std::string> user_dir(const UserDir& dir) {
  auto home = home_directory(dir.base);
  if (!home) return home;
  auto config_home = xdg_base(dir.base, "XDG_CONFIG_HOME", ".config");
  if (!config_home) return config_home;
  std::ifstream file(*config_home + "/user-dirs.dirs");
  std::ostringstream text;
  if (file) text << file.rdbuf();
  auto configured = find_user_dir(text.str(), dir.key, *home);
  if (!configured) return child(*home, dir.fallback);
  std::string path = without_trailing_slash(normalize(*configured));
  // xdg-user-dirs marks a directory the user turned off by pointing it at the home directory;
  // taking that literally would hand out the whole home.
  if (path == *home || path == "/")
    return std::unexpected(unavailable(dir.base, "turned off in user-dirs.dirs"));
  return path;
}

// readlink does not terminate its text, so the length n is used. A result that fills the whole
// length passed may be cut short and is refused.
Result<std::string> executable_directory(BaseDirectory asked) {
  std::array<char, 4096> buffer{};
  ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size() - 1)
    return std::unexpected(unavailable(asked, "the program's own path cannot be read"));
  return dirname(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
}

// One plain name: a bundle identifier never names a folder above or beside the base.
bool plain_name(std::string_view name) {
  // The two-byte literal puts NUL itself in the search set.
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

// An error from the parent base comes back before the identifier is checked. Example: "my.app"
// under "/home/u/.config" gives "/home/u/.config/my.app".
Result<std::string> under_app(BaseDirectory base, Result<std::string> parent,
                              std::string_view identifier) {
  if (!parent) return parent;
  if (!plain_name(identifier))
    return std::unexpected(unavailable(base, "the application identifier is not a plain name"));
  return child(*parent, identifier);
}

// Upper-cases ASCII letters only and drops underscores: "app_Data" becomes "APPDATA".
std::string folded(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '_') continue;
    out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return out;
}

}  // namespace

std::span<const BaseVariable> base_variables() { return VARIABLES; }

std::string_view variable_of(BaseDirectory base) {
  for (const auto& v : VARIABLES)
    if (v.base == base) return v.variable;
  return {};
}

std::optional<BaseDirectory> base_from_variable(std::string_view variable) {
  for (const auto& v : VARIABLES)
    if (v.variable == variable) return v.base;
  return std::nullopt;
}

// Any text starting with "$" that is not an exact variable is refused, so "$appdata" fails.
// "Executable" folds to "EXECUTABLE", which is mapped by hand because its variable is "$EXE".
std::optional<BaseDirectory> parse_base(std::string_view text) {
  if (auto exact = base_from_variable(text)) return exact;
  if (text.starts_with('$')) return std::nullopt;
  std::string name = folded(text);
  if (name == "EXECUTABLE") return executable;
  return base_from_variable("$" + name);
}

// The table lookup answers the eight user folders before the switch. data and local_data resolve
// to one path, as do app_data and app_local_data.
Result<std::string> base_directory(BaseDirectory base, std::string_view app_identifier) {
  for (const auto& dir : USER_DIRS)
    if (dir.base == base) return user_dir(dir);
  switch (base) {
    case home: return home_directory(base);
    case config: return xdg_base(base, "XDG_CONFIG_HOME", ".config");
    case data:
    case local_data: return xdg_base(base, "XDG_DATA_HOME", ".local/share");
    case cache: return xdg_base(base, "XDG_CACHE_HOME", ".cache");
    case log: return xdg_base(base, "XDG_STATE_HOME", ".local/state");
    case font: {
      auto data_home = xdg_base(base, "XDG_DATA_HOME", ".local/share");
      if (!data_home) return data_home;
      return child(*data_home, "fonts");
    }
    case executable: return xdg_base(base, "XDG_BIN_HOME", ".local/bin");
    case runtime: {
      if (auto dir = absolute_env("XDG_RUNTIME_DIR")) return without_trailing_slash(*dir);
      return std::unexpected(unavailable(base, "XDG_RUNTIME_DIR is not set"));
    }
    // Unlike the XDG variables, an unset or relative TMPDIR falls back to "/tmp" instead of
    // failing.
    case temp: return without_trailing_slash(absolute_env("TMPDIR").value_or("/tmp"));
    case resource: return executable_directory(base);
    case app_config: return under_app(base, xdg_base(base, "XDG_CONFIG_HOME", ".config"), app_identifier);
    case app_data:
    case app_local_data: return under_app(base, xdg_base(base, "XDG_DATA_HOME", ".local/share"), app_identifier);
    case app_cache: return under_app(base, xdg_base(base, "XDG_CACHE_HOME", ".cache"), app_identifier);
    case app_log: return under_app(base, xdg_base(base, "XDG_STATE_HOME", ".local/state"), app_identifier);
    default: break;
  }
  return std::unexpected(unavailable(base, "unknown base"));
}

}  // namespace platform::paths
