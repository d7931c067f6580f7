#pragma once
// Sets of code points for translating character classes: ICU does the set algebra and knows
// the Unicode properties, and the result is written out as explicit RE2 ranges.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/error.hpp"

struct USet;

namespace platform::urlpattern {

class CodePointSet {
 public:
  CodePointSet();
  ~CodePointSet();
  CodePointSet(const CodePointSet& other);
  CodePointSet& operator=(const CodePointSet& other);
  CodePointSet(CodePointSet&& other) noexcept;
  CodePointSet& operator=(CodePointSet&& other) noexcept;

  void add(char32_t cp) { add_range(cp, cp); }
  void add_range(char32_t first, char32_t last);
  void add_all(const CodePointSet& other);
  void retain_all(const CodePointSet& other);
  void remove_all(const CodePointSet& other);
  void complement();
  // Adds every code point that matches a member when case is ignored.
  void close_over_case();

  std::vector<std::pair<char32_t, char32_t>> ranges() const;

 private:
  USet* set_;
};

CodePointSet digit_set();
CodePointSet word_set();
CodePointSet space_set();
CodePointSet line_terminator_set();

// \p{name=value} or \p{value}: the names JavaScript accepts, looked up in ICU's data.
Result<CodePointSet> property_set(std::string_view name, std::string_view value);

}  // namespace platform::urlpattern
