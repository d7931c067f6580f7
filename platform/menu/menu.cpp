/*
 * Parses accelerator strings such as "CmdOrCtrl+Shift+S" into a modifier bitmask and a normalized
 * key name, and builds the menu's value types. parse_accelerator splits the text on '+'. It passes
 * each leading token to modifier_of and the last token to key_of, and reports the offending token
 * under the "menu" domain when one is unknown. The item, submenu and menu builders wrap their
 * arguments; make_predefined is the only one that checks its input.
 */
#include "platform/menu/menu.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace platform::menu {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  // Lowercases each ASCII byte. Taking the byte as unsigned char keeps values above 0x7F from
  // reaching tolower as negative numbers.
  std::ranges::transform(out, out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

std::optional<std::uint8_t> modifier_of(std::string_view token) {
  static constexpr std::array<std::pair<std::string_view, std::uint8_t>, 12> names{{
      {"cmdorctrl", primary},   {"commandorcontrol", primary}, {"cmdorcontrol", primary},
      {"commandorctrl", primary}, {"shift", shift},            {"alt", alt},
      {"option", alt},          {"ctrl", control},             {"control", control},
      {"cmd", super},           {"command", super},            {"super", super},
  }};
  std::string name = lower(token);
  // Matching is case-insensitive, so "CmdOrCtrl" and "CMDORCTRL" both give primary. "meta" is an
  // extra spelling of super, checked outside the table.
  for (auto [text, bit] : names)
    if (name == text) return bit;
  if (name == "meta") return super;
  return std::nullopt;
}

std::optional<std::string> key_of(std::string_view token) {
  // A single character is either a letter or digit, lowercased ("S" gives "s"), or a listed
  // punctuation mark returned by name. Anything else, such as "!", is unknown. A lone "F" takes
  // this path and is the letter f.
  if (token.size() == 1) {
    unsigned char c = token[0];
    if (std::isalnum(c)) return std::string(1, static_cast<char>(std::tolower(c)));
    static constexpr std::array<std::pair<char, std::string_view>, 12> punctuation{{
        {'+', "plus"},
        {',', "comma"}, {'.', "period"}, {'/', "slash"}, {';', "semicolon"},
        {'\'', "apostrophe"}, {'[', "bracketleft"}, {']', "bracketright"},
        {'\\', "backslash"}, {'-', "minus"}, {'=', "equal"}, {'`', "grave"},
    }};
    for (auto [ch, name] : punctuation)
      if (c == static_cast<unsigned char>(ch)) return std::string(name);
    return std::nullopt;
  }
  std::string name = lower(token);
  // Function keys: "f5" and "F05" both give "F5", while "F0" and "F25" are rejected.
  if (name.size() >= 2 && name[0] == 'f' &&
      std::all_of(name.begin() + 1, name.end(), [](unsigned char c) { return std::isdigit(c); })) {
    int n = std::stoi(name.substr(1));
    if (n >= 1 && n <= 24) return "F" + std::to_string(n);
    return std::nullopt;
  }
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 16> named{{
      {"space", "space"},   {"enter", "Return"},     {"return", "Return"},
      {"tab", "Tab"},       {"escape", "Escape"},    {"esc", "Escape"},
      {"backspace", "BackSpace"}, {"delete", "Delete"}, {"up", "Up"},
      {"down", "Down"},     {"left", "Left"},        {"right", "Right"},
      {"home", "Home"},     {"end", "End"},          {"pageup", "Page_Up"},
      {"pagedown", "Page_Down"},
  }};
  // Names are matched lowercased and returned in their own case, so "Enter" gives "Return".
  for (auto [text, key] : named)
    if (name == text) return std::string(key);
  return std::nullopt;
}

}  // namespace

Result<Accelerator> parse_accelerator(std::string_view text) {
  Accelerator accelerator;
  std::vector<std::string_view> tokens;
  // Splits the text on '+': "Ctrl+Shift+S" gives the tokens Ctrl, Shift and S.
  for (std::size_t start = 0;;) {
    std::size_t plus = text.find('+', start);
    if (plus == std::string_view::npos) {
      tokens.push_back(text.substr(start));
      break;
    }
    // A '+' that is the final character right after another '+' is the key itself, so "Ctrl++"
    // gives Ctrl and +. By contrast, "Ctrl+" leaves an empty last token.
    if (plus == start && plus + 1 == text.size()) {  // the key is "+" itself
      tokens.push_back(text.substr(plus));
      break;
    }
    tokens.push_back(text.substr(start, plus - start));
    start = plus + 1;
  }
  // Empty text and text ending in a modifier followed by '+' both end with an empty token and are
  // rejected here.
  if (tokens.empty() || tokens.back().empty())
    return fail("accelerator \"" + std::string(text) + "\" has no key", "menu");
  // Every token but the last must be a modifier. Repeating one is harmless, because the bits are
  // OR'd.
  for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
    auto bit = modifier_of(tokens[i]);
    if (!bit) return fail("unknown modifier \"" + std::string(tokens[i]) + "\" in accelerator", "menu");
    accelerator.modifiers |= *bit;
  }
  auto key = key_of(tokens.back());
  if (!key) return fail("unknown key \"" + std::string(tokens.back()) + "\" in accelerator", "menu");
  accelerator.key = std::move(*key);
  return accelerator;
}

Result<PredefinedItem> make_predefined(Predefined kind, std::optional<std::string> label,
                                       std::optional<AboutMetadata> about) {
  // The label may be absent, and only the About item accepts metadata.
  if (about && kind != Predefined::about)
    return fail("only the About item takes About metadata", "menu");
  return PredefinedItem{kind, std::move(label), std::move(about)};
}

Result<CustomItem> make_custom_item(std::string id, std::string label, bool enabled,
                                    std::optional<std::string_view> accelerator) {
  CustomItem item{std::move(id), std::move(label), enabled, std::nullopt};
  if (accelerator) {
    if (auto parsed = parse_accelerator(*accelerator)) item.accelerator = std::move(*parsed);
  }
  return item;
}

// Wraps its arguments into a Submenu and always succeeds.
Result<Submenu> make_submenu(std::string title, bool enabled, std::vector<Entry> entries) {
  return Submenu{std::move(title), enabled, std::move(entries)};
}

Result<Menu> make_menu(std::vector<Submenu> submenus) { return Menu{std::move(submenus)}; }

}  // namespace platform::menu
