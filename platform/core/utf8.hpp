#pragma once
// UTF-8, by the well-formedness table of the Unicode Standard. Outside text may hold invalid
// bytes: lenient decoding turns each maximal invalid subpart into one U+FFFD.
#include <optional>
#include <string>
#include <string_view>

namespace platform::utf8 {

inline constexpr char32_t REPLACEMENT = 0xFFFD;

std::u32string decode_lenient(std::string_view bytes);
// The code point that starts at `at` (which must be before the end), decoded leniently; `at`
// moves past it. For reading a text a little at a time.
char32_t next_lenient(std::string_view bytes, std::size_t& at);
// How much of `bytes` decodes the same whatever bytes follow: all of it but a well-formed
// sequence that its end cuts short. For decoding a text that arrives in pieces.
std::size_t settled_length(std::string_view bytes);
// None when the bytes are not well-formed UTF-8 (overlongs and surrogates included).
std::optional<std::u32string> decode(std::string_view bytes);
bool is_valid(std::string_view bytes);
// The bytes with every invalid subpart replaced by U+FFFD (EF BF BD).
std::string scrub(std::string_view bytes);

// The longest start of `bytes` of at most `max_bytes` bytes that splits no character: a cut
// inside a multi-byte sequence moves back to where that sequence begins.
std::string_view prefix_within(std::string_view bytes, std::size_t max_bytes);

void append(std::string& out, char32_t code_point);
std::string encode(std::u32string_view code_points);

}  // namespace platform::utf8
