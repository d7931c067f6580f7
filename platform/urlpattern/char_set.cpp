/*
 * Wraps an ICU USet in a value type that owns it, so character classes can be built with ICU's set
 * algebra and then read back as sorted code point ranges. Fixed sets give the JavaScript meaning
 * of \d, \w, \s and the line terminators. property_set resolves the names JavaScript accepts in
 * \p{...} against ICU's property data, and it rejects any name that is not spelled exactly as one
 * of ICU's aliases. Every method of the class acts on the single set_ pointer that the object
 * owns.
 */
#include "platform/urlpattern/char_set.hpp"

#include <unicode/uchar.h>
#include <unicode/uset.h>

#include <algorithm>
#include <array>
#include <optional>

namespace platform::urlpattern {

// Each object owns its USet from construction and closes it in the destructor.
CodePointSet::CodePointSet() : set_(uset_openEmpty()) {}
CodePointSet::~CodePointSet() {
  if (set_ != nullptr) uset_close(set_);
}
// Copies clone the ICU set, so later changes to one copy never reach the other.
CodePointSet::CodePointSet(const CodePointSet& other) : set_(uset_clone(other.set_)) {}
CodePointSet& CodePointSet::operator=(const CodePointSet& other) {
  if (this != &other) {
    // The clone is made before the old set is closed, so set_ never points at a closed set.
    USet* copy = uset_clone(other.set_);
    uset_close(set_);
    set_ = copy;
  }
  return *this;
}
// The moved-from object gets a fresh empty set, so it stays usable and its destructor still has a
// set to close.
CodePointSet::CodePointSet(CodePointSet&& other) noexcept : set_(std::exchange(other.set_, uset_openEmpty())) {}
CodePointSet& CodePointSet::operator=(CodePointSet&& other) noexcept {
  // After the swap the moved-from object holds the old set, which it closes when it is destroyed.
  std::swap(set_, other.set_);
  return *this;
}

void CodePointSet::add_range(char32_t first, char32_t last) {
  uset_addRange(set_, static_cast<UChar32>(first), static_cast<UChar32>(last));
}
void CodePointSet::add_all(const CodePointSet& other) { uset_addAll(set_, other.set_); }
void CodePointSet::retain_all(const CodePointSet& other) { uset_retainAll(set_, other.set_); }
void CodePointSet::remove_all(const CodePointSet& other) { uset_removeAll(set_, other.set_); }
void CodePointSet::complement() { uset_complement(set_); }
void CodePointSet::close_over_case() {
  // Closing over case can add multi-character strings to the set, and only single code points are
  // exported, so those strings are dropped here.
  uset_closeOver(set_, USET_CASE_INSENSITIVE);
  uset_removeAllStrings(set_);
}

// Returns disjoint ranges in ascending order. For example, word_set() gives (0x30,0x39),
// (0x41,0x5A), (0x5F,0x5F), (0x61,0x7A).
std::vector<std::pair<char32_t, char32_t>> CodePointSet::ranges() const {
  std::vector<std::pair<char32_t, char32_t>> out;
  const int32_t count = uset_getRangeCount(set_);
  out.reserve(static_cast<std::size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    UChar32 first = 0;
    UChar32 last = 0;
    UErrorCode status = U_ZERO_ERROR;
    const int32_t len = uset_getItem(set_, i, &first, &last, nullptr, 0, &status);
    // uset_getItem returns 0 for a code point range and a string length for a string item, so any
    // string items are skipped.
    if (len == 0) out.emplace_back(static_cast<char32_t>(first), static_cast<char32_t>(last));
  }
  return out;
}

CodePointSet digit_set() {
  CodePointSet s;
  s.add_range(U'0', U'9');
  return s;
}

CodePointSet word_set() {
  CodePointSet s;
  s.add_range(U'a', U'z');
  s.add_range(U'A', U'Z');
  s.add_range(U'0', U'9');
  s.add(U'_');
  return s;
}

// Contains LF, CR, U+2028 and U+2029.
CodePointSet line_terminator_set() {
  CodePointSet s;
  s.add(0x0A);
  s.add(0x0D);
  s.add(0x2028);
  s.add(0x2029);
  return s;
}

CodePointSet space_set() {
  // WhiteSpace and LineTerminator as JavaScript defines them.
  CodePointSet s = line_terminator_set();
  for (char32_t cp : {0x09, 0x0B, 0x0C, 0x20, 0xA0, 0x1680, 0x202F, 0x205F, 0x3000, 0xFEFF}) s.add(cp);
  s.add_range(0x2000, 0x200A);
  return s;
}

namespace {

// Binary properties JavaScript allows in \p{...}.
constexpr std::array BINARY_PROPERTIES = {
    UCHAR_ASCII_HEX_DIGIT, UCHAR_ALPHABETIC, UCHAR_BIDI_CONTROL, UCHAR_BIDI_MIRRORED,
    UCHAR_CASE_IGNORABLE, UCHAR_CASED, UCHAR_CHANGES_WHEN_CASEFOLDED, UCHAR_CHANGES_WHEN_CASEMAPPED,
    UCHAR_CHANGES_WHEN_LOWERCASED, UCHAR_CHANGES_WHEN_NFKC_CASEFOLDED, UCHAR_CHANGES_WHEN_TITLECASED,
    UCHAR_CHANGES_WHEN_UPPERCASED, UCHAR_DASH, UCHAR_DEFAULT_IGNORABLE_CODE_POINT, UCHAR_DEPRECATED,
    UCHAR_DIACRITIC, UCHAR_EMOJI, UCHAR_EMOJI_COMPONENT, UCHAR_EMOJI_MODIFIER, UCHAR_EMOJI_MODIFIER_BASE,
    UCHAR_EMOJI_PRESENTATION, UCHAR_EXTENDED_PICTOGRAPHIC, UCHAR_EXTENDER, UCHAR_GRAPHEME_BASE,
    UCHAR_GRAPHEME_EXTEND, UCHAR_HEX_DIGIT, UCHAR_IDS_BINARY_OPERATOR, UCHAR_IDS_TRINARY_OPERATOR,
    UCHAR_ID_CONTINUE, UCHAR_ID_START, UCHAR_IDEOGRAPHIC, UCHAR_JOIN_CONTROL,
    UCHAR_LOGICAL_ORDER_EXCEPTION, UCHAR_LOWERCASE, UCHAR_MATH, UCHAR_NONCHARACTER_CODE_POINT,
    UCHAR_PATTERN_SYNTAX, UCHAR_PATTERN_WHITE_SPACE, UCHAR_QUOTATION_MARK, UCHAR_RADICAL,
    UCHAR_REGIONAL_INDICATOR, UCHAR_S_TERM, UCHAR_SOFT_DOTTED, UCHAR_TERMINAL_PUNCTUATION,
    UCHAR_UNIFIED_IDEOGRAPH, UCHAR_UPPERCASE, UCHAR_VARIATION_SELECTOR, UCHAR_WHITE_SPACE,
    UCHAR_XID_CONTINUE, UCHAR_XID_START,
};

// These names are recognised only so that property_set can give a clearer error than "unknown
// property".
constexpr std::array STRING_PROPERTIES = {
    "Basic_Emoji", "Emoji_Keycap_Sequence", "RGI_Emoji_Modifier_Sequence", "RGI_Emoji_Flag_Sequence",
    "RGI_Emoji_Tag_Sequence", "RGI_Emoji_ZWJ_Sequence", "RGI_Emoji",
};

// Sets how many alias choices are tried per property. Choices that have no alias return null and
// are skipped.
constexpr int MAX_NAME_CHOICES = 8;

// ICU matches names loosely; JavaScript wants one of the listed aliases exactly.
bool is_exact_property_name(UProperty property, std::string_view name) {
  for (int choice = 0; choice < MAX_NAME_CHOICES; ++choice) {
    const char* alias = u_getPropertyName(property, static_cast<UPropertyNameChoice>(choice));
    if (alias != nullptr && name == alias) return true;
  }
  return false;
}

bool is_exact_value_name(UProperty property, int32_t value, std::string_view name) {
  for (int choice = 0; choice < MAX_NAME_CHOICES; ++choice) {
    const char* alias = u_getPropertyValueName(property, value, static_cast<UPropertyNameChoice>(choice));
    if (alias != nullptr && name == alias) return true;
  }
  return false;
}

// Lets ICU compute the set for property=value, then copies it range by range into a CodePointSet.
// Returns nullopt if ICU reports a failure.
std::optional<CodePointSet> apply_property(UProperty property, int32_t v) {
  CodePointSet out;
  USet* raw = uset_openEmpty();
  UErrorCode status = U_ZERO_ERROR;
  uset_applyIntPropertyValue(raw, property, v, &status);
  if (U_FAILURE(status)) {
    uset_close(raw);
    return std::nullopt;
  }
  const int32_t count = uset_getRangeCount(raw);
  for (int32_t i = 0; i < count; ++i) {
    UChar32 first = 0;
    UChar32 last = 0;
    UErrorCode item_status = U_ZERO_ERROR;
    if (uset_getItem(raw, i, &first, &last, nullptr, 0, &item_status) == 0) {
      out.add_range(static_cast<char32_t>(first), static_cast<char32_t>(last));
    }
  }
  uset_close(raw);
  return out;
}

// The lookup is loose, so an exact alias check follows it. Unknown values give UCHAR_INVALID_CODE.
std::optional<CodePointSet> int_property(UProperty property, std::string_view value) {
  const std::string text(value);
  const int32_t v = u_getPropertyValueEnum(property, text.c_str());
  if (v == UCHAR_INVALID_CODE || !is_exact_value_name(property, v, value)) return std::nullopt;
  return apply_property(property, v);
}

}  // namespace

// With a name, only gc, sc and scx (and their long forms) are accepted. Without a name, the value
// is tried in this order: as a property of strings (an error), as Any, ASCII or Assigned, as a
// General_Category value, and finally as a listed binary property.
Result<CodePointSet> property_set(std::string_view name, std::string_view value) {
  const auto unknown = [&] {
    std::string what = name.empty() ? std::string(value) : std::string(name) + "=" + std::string(value);
    return fail("unknown Unicode property \\p{" + what + "}", "url-pattern");
  };
  if (!name.empty()) {
    std::optional<CodePointSet> set;
    if (name == "General_Category" || name == "gc") set = int_property(UCHAR_GENERAL_CATEGORY_MASK, value);
    else if (name == "Script" || name == "sc") set = int_property(UCHAR_SCRIPT, value);
    else if (name == "Script_Extensions" || name == "scx") set = int_property(UCHAR_SCRIPT_EXTENSIONS, value);
    if (!set) return unknown();
    return std::move(*set);
  }
  // A property of strings is reported with its own message before any lookup is made.
  if (std::find(STRING_PROPERTIES.begin(), STRING_PROPERTIES.end(), value) != STRING_PROPERTIES.end()) {
    return fail("\\p{" + std::string(value) + "} is a property of strings, which RE2 cannot express",
                "url-pattern");
  }
  CodePointSet out;
  if (value == "Any") {
    out.add_range(0, 0x10FFFF);
    return out;
  }
  if (value == "ASCII") {
    out.add_range(0, 0x7F);
    return out;
  }
  if (value == "Assigned") {
    // Assigned is the complement of the unassigned category Cn.
    if (auto unassigned = int_property(UCHAR_GENERAL_CATEGORY_MASK, "Cn")) {
      out = std::move(*unassigned);
      out.complement();
      return out;
    }
    return unknown();
  }
  // A lone value such as "L" or "Lu" is read as a General_Category value first.
  if (auto gc = int_property(UCHAR_GENERAL_CATEGORY_MASK, value)) return std::move(*gc);
  const std::string text(value);
  // Only names in BINARY_PROPERTIES and spelled exactly as an alias are accepted, such as
  // "Alphabetic" or "Alpha". The resulting set is every code point whose property value is 1
  // (true).
  const UProperty property = u_getPropertyEnum(text.c_str());
  if (std::find(BINARY_PROPERTIES.begin(), BINARY_PROPERTIES.end(), property) == BINARY_PROPERTIES.end() ||
      !is_exact_property_name(property, value)) {
    return unknown();
  }
  auto set = apply_property(property, 1);
  if (!set) return unknown();
  return std::move(*set);
}

}  // namespace platform::urlpattern
