#pragma once
// Reading what a Claude Code child wrote.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/core/json.hpp"

namespace vellumora::claude {

// A child's output decoded leniently as UTF-8, trimmed of White_Space at both ends, then cut to
// its first `max_chars` characters (Unicode scalar values), built as the output arrives: it
// holds no more than those characters and three bytes of a character not yet whole, whatever
// the output's size.
class OutputExcerpt {
 public:
  explicit OutputExcerpt(std::size_t max_chars = std::string::npos) : max_chars_(max_chars) {}

  void take(std::span<const std::uint8_t> piece);
  std::string finish() &&;

 private:
  void see(char32_t c);

  std::size_t max_chars_;
  std::u32string kept_;
  std::string unsettled_;  // the start of a character cut by the end of a piece
  bool more_ = false;      // something other than white space follows what is kept
};

std::string readable_output(const std::vector<std::uint8_t>& bytes,
                            std::size_t max_chars = std::string::npos);

// Exactly one JSON value with nothing but JSON white space around it; none otherwise (text
// that is not UTF-8 inside the value included).
std::optional<platform::Json> parse_json_output(const std::vector<std::uint8_t>& bytes);

}  // namespace vellumora::claude
