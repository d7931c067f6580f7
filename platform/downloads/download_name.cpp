/*
 * Turns a suggested name into one safe file name and makes numbered variants of it.
 * safe_download_name decodes leniently, swaps unsafe code points for "_", re-encodes, trims dots
 * and spaces at both ends, and shortens a name over MAX_NAME_BYTES while keeping its extension.
 * numbered_name puts " (n)" before the extension that extension_start finds, so ".tar.gz" stays
 * whole.
 */
#include "platform/downloads/download_name.hpp"

#include <algorithm>
#include <array>
#include <cctype>

#include "platform/core/utf8.hpp"

namespace platform::downloads {
namespace {

bool replaced(char32_t c) {
  // C0 controls (NUL included), DEL and the C1 controls are all replaced.
  if (c == U'/' || c == U'\\' || c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;
  // Marks that reorder or hide text can make "txt.sh" look like "hs.txt".
  return (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) ||
         c == 0xFEFF;
}

bool trimmed(char c) { return c == '.' || c == ' '; }

// Where the extension starts (at its dot), or the end of `name` when it has none.
std::size_t extension_start(std::string_view name) {
  std::size_t dot = name.rfind('.');
  // A dot at index 0, as in ".profile", counts as no extension.
  if (dot == std::string_view::npos || dot == 0) return name.size();
  std::string last(name.substr(dot + 1));
  std::ranges::transform(last, last.begin(), [](unsigned char c) { return std::tolower(c); });
  constexpr std::array<std::string_view, 8> COMPRESSED = {"gz", "bz2", "xz", "zst", "z", "lz", "lzma", "br"};
  if (std::ranges::find(COMPRESSED, last) == COMPRESSED.end()) return dot;
  std::size_t inner = name.rfind('.', dot - 1);
  // "a.tar.gz": dot 5, inner 1, inner part "tar" is 3 bytes, so the answer is 1 (".tar.gz").
  // "notes.backup.gz": the inner part "backup" is 6 bytes, over 4, so only ".gz" is kept.
  if (inner == std::string_view::npos || inner == 0 || dot - inner - 1 > 4 || dot - inner - 1 == 0) return dot;
  return inner;
}

}  // namespace

std::string safe_download_name(std::string_view suggested) {
  std::u32string text = utf8::decode_lenient(suggested);
  std::ranges::replace_if(text, replaced, U'_');
  std::string name = utf8::encode(text);
  std::size_t first = 0;
  while (first < name.size() && trimmed(name[first])) ++first;
  std::size_t last = name.size();
  while (last > first && trimmed(name[last - 1])) --last;
  name = name.substr(first, last - first);
  if (name.empty()) return std::string(FALLBACK_NAME);
  if (name.size() <= MAX_NAME_BYTES) return name;
  std::string_view whole(name);
  std::string_view extension = whole.substr(extension_start(whole));
  // An extension over 50 bytes (MAX_NAME_BYTES / 4) is dropped, and the whole name is cut instead.
  if (extension.size() > MAX_NAME_BYTES / 4) extension = {};
  // The stem gets 200 minus the extension's length, so the joined result stays within
  // MAX_NAME_BYTES.
  std::string_view stem = utf8::prefix_within(whole, MAX_NAME_BYTES - extension.size());
  return std::string(stem) + std::string(extension);
}

std::string numbered_name(std::string_view name, unsigned n) {
  if (n == 0) return std::string(name);
  std::size_t at = extension_start(name);
  // ("report.tar.gz", 2) gives "report (2).tar.gz", because extension_start answers 6.
  return std::string(name.substr(0, at)) + " (" + std::to_string(n) + ")" + std::string(name.substr(at));
}

}  // namespace platform::downloads
