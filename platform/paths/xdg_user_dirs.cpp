/*
 * Reads one key from user-dirs.dirs text. Only quoted values that are absolute, or that start with
 * $HOME, are accepted.
 */
#include "platform/paths/xdg_user_dirs.hpp"

namespace platform::paths {
namespace {

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
    text.remove_suffix(1);
  return text;
}

// The text between the quotes, with the shell's backslash escapes undone.
std::optional<std::string> quoted(std::string_view value) {
  if (value.size() < 2 || value.front() != '"' || value.back() != '"') return std::nullopt;
  value = value.substr(1, value.size() - 2);
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    // A backslash makes the next byte literal, including a quote. A lone trailing backslash is
    // kept as is, and an unescaped quote inside rejects the value.
    if (value[i] == '\\' && i + 1 < value.size()) ++i;
    else if (value[i] == '"') return std::nullopt;
    out += value[i];
  }
  return out;
}

std::optional<std::string> expanded(const std::string& value, std::string_view home) {
  static constexpr std::string_view HOME_VAR = "$HOME";
  // "$HOME" must stand alone or be followed by "/", so "$HOMEDIR/x" is refused rather than
  // expanded.
  if (value.starts_with(HOME_VAR) &&
      (value.size() == HOME_VAR.size() || value[HOME_VAR.size()] == '/'))
    return std::string(home) + value.substr(HOME_VAR.size());
  if (value.starts_with('/')) return value;
  return std::nullopt;
}

}  // namespace

std::optional<std::string> find_user_dir(std::string_view file_text, std::string_view key,
                                         std::string_view home) {
  const std::string name = "XDG_" + std::string(key) + "_DIR=";
  std::optional<std::string> found;
  while (!file_text.empty()) {
    std::size_t end = file_text.find('\n');
    std::string_view line = trimmed(file_text.substr(0, end));
    file_text.remove_prefix(end == std::string_view::npos ? file_text.size() : end + 1);
    if (!line.starts_with(name)) continue;
    auto value = quoted(trimmed(line.substr(name.size())));
    if (!value) continue;
    // Every line is read, so the last valid match wins. Comment lines and other keys do not start
    // with the name and are skipped.
    if (auto path = expanded(*value, home)) found = std::move(path);
  }
  return found;
}

}  // namespace platform::paths
