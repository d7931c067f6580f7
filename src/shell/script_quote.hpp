#pragma once
// Texts written as double-quoted literals: in navigation scripts, and in the descriptions of
// values the argument decoder did not expect.
#include <string>
#include <string_view>

namespace vellumora {

// Double-quoted, with \\ \" \0 \t \r \n, and \u{hex} for every other character that is not
// printable (Cc Cf Cs Co Cn Zl Zp Zs but the ASCII space) or that extends a grapheme cluster.
// Invalid UTF-8 reads as U+FFFD.
std::string quote_text(std::string_view text);

// The same literal, made safe as JavaScript source: a NUL right before a digit is written
// \u{0}, since JavaScript would read "\0" and the digit as one octal escape.
std::string quote_script_text(std::string_view text);

}  // namespace vellumora
