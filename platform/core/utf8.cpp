#include "platform/core/utf8.hpp"

namespace platform::utf8 {
namespace {

// One step of the well-formedness table of the Unicode Standard (Table 3-7): a lead byte fixes
// how many continuation bytes follow and the range the first of them must fall in. A byte that
// breaks a sequence ends it as one replacement and is then read afresh.
char32_t step(std::string_view bytes, std::size_t& i, bool& valid) {
  const auto lead = static_cast<unsigned char>(bytes[i]);
  ++i;
  if (lead < 0x80) return lead;
  int needed = 0;
  unsigned char lower = 0x80;
  unsigned char upper = 0xBF;
  char32_t code = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    needed = 1;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    needed = 2;
    code = lead & 0x0F;
    if (lead == 0xE0) lower = 0xA0;
    if (lead == 0xED) upper = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    needed = 3;
    code = lead & 0x07;
    if (lead == 0xF0) lower = 0x90;
    if (lead == 0xF4) upper = 0x8F;
  } else {
    valid = false;
    return REPLACEMENT;
  }
  int seen = 0;
  while (seen < needed && i < bytes.size()) {
    const auto next = static_cast<unsigned char>(bytes[i]);
    if (next < lower || next > upper) break;
    code = (code << 6) | (next & 0x3F);
    lower = 0x80;
    upper = 0xBF;
    ++seen;
    ++i;
  }
  if (seen == needed) return code;
  valid = false;
  return REPLACEMENT;
}

template <class Emit>
bool walk(std::string_view bytes, Emit&& emit) {
  bool valid = true;
  std::size_t i = 0;
  while (i < bytes.size()) emit(step(bytes, i, valid));
  return valid;
}

}  // namespace

char32_t next_lenient(std::string_view bytes, std::size_t& at) {
  bool valid = true;
  return step(bytes, at, valid);
}

std::size_t settled_length(std::string_view bytes) {
  // Only a sequence that starts in the last three bytes can be missing some of its four.
  for (std::size_t at = bytes.size() > 3 ? bytes.size() - 3 : 0; at < bytes.size(); ++at) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    if (lead < 0xC2 || lead > 0xF4) continue;
    std::size_t end = at;
    bool valid = true;
    step(bytes, end, valid);
    if (!valid && end == bytes.size()) return at;
  }
  return bytes.size();
}

std::u32string decode_lenient(std::string_view bytes) {
  std::u32string text;
  text.reserve(bytes.size());
  walk(bytes, [&](char32_t c) { text.push_back(c); });
  return text;
}

std::optional<std::u32string> decode(std::string_view bytes) {
  std::u32string text;
  text.reserve(bytes.size());
  if (!walk(bytes, [&](char32_t c) { text.push_back(c); })) return std::nullopt;
  return text;
}

bool is_valid(std::string_view bytes) {
  return walk(bytes, [](char32_t) {});
}

std::string scrub(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  walk(bytes, [&](char32_t c) { append(out, c); });
  return out;
}

std::string_view prefix_within(std::string_view bytes, std::size_t max_bytes) {
  if (bytes.size() <= max_bytes) return bytes;
  std::size_t cut = max_bytes;
  // A sequence is at most four bytes: stray continuation bytes never move the cut further back.
  auto continuation = [&](std::size_t at) { return (static_cast<unsigned char>(bytes[at]) & 0xC0) == 0x80; };
  while (cut > 0 && max_bytes - cut < 3 && continuation(cut)) --cut;
  if (continuation(cut)) cut = max_bytes;
  return bytes.substr(0, cut);
}

void append(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string encode(std::u32string_view code_points) {
  std::string out;
  out.reserve(code_points.size());
  for (char32_t c : code_points) append(out, c);
  return out;
}

}  // namespace platform::utf8
