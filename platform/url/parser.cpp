// The basic URL parser: one state machine over the bytes of valid UTF-8. Every character the
// states look for is ASCII and every non-ASCII byte is in every percent-encode set, so
// working on bytes gives the same URL as working on code points.
#include <cstddef>
#include <string>
#include <utility>

#include "platform/url/url.hpp"
#include "platform/core/utf8.hpp"

namespace platform::url {
namespace {

constexpr int END_OF_INPUT = -1;

bool is_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
char to_lower(int c) {
  return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
}

// Only `a` is lowercased, so `b` must already be lowercase, as the "%2e" literals below are.
bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (to_lower(static_cast<unsigned char>(a[i])) != b[i]) return false;
  }
  return true;
}

// "." and any case of "%2e".
bool is_single_dot(std::string_view s) { return s == "." || iequals(s, "%2e"); }

bool is_double_dot(std::string_view s) {
  return s == ".." || iequals(s, ".%2e") || iequals(s, "%2e.") || iequals(s, "%2e%2e");
}

// The second character may be ':' or '|': "C:" and "C|" both count.
bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_alpha(s[0]) && s[1] == ':';
}

// "C:" alone or followed by a delimiter counts: "C:/x" does, "C:x" does not.
bool starts_with_windows_drive_letter(std::string_view s) {
  if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
  if (s.size() == 2) return true;
  const char c = s[2];
  return c == '/' || c == '\\' || c == '?' || c == '#';
}

// The segment list of `url`. A state override can reach the path states of a URL whose path
// is opaque only through a hand-made record; such a path then starts over as a list.
Segments& segments(Url& url) {
  if (auto* list = std::get_if<Segments>(&url.path)) return *list;
  url.path = Segments{};
  return std::get<Segments>(url.path);
}

std::string& opaque_path(Url& url) {
  if (auto* text = std::get_if<std::string>(&url.path)) return *text;
  url.path = std::string{};
  return std::get<std::string>(url.path);
}

void shorten_path(Url& url) {
  auto* path = std::get_if<Segments>(&url.path);
  // An opaque path, or an empty list, is left alone.
  if (path == nullptr || path->empty()) return;
  // A file path holding only a drive such as "C:" keeps it, so ".." cannot climb above the drive.
  if (url.scheme == "file" && path->size() == 1 &&
      is_normalized_windows_drive_letter(path->front())) {
    return;
  }
  path->pop_back();
}

// Non-ASCII bytes of the (valid) input are encoded one by one, which encodes each code point
// as its UTF-8 bytes.
void append_byte(std::string& out, int c, PercentEncodeSet set) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  const auto byte = static_cast<unsigned char>(c);
  // Hex digits are uppercase: byte 0xC3 of a non-ASCII character becomes "%C3".
  if (in_percent_encode_set(byte, set)) {
    out += '%';
    out += HEX[byte >> 4];
    out += HEX[byte & 0xF];
  } else {
    out += static_cast<char>(byte);
  }
}

// The input after the removals every parse makes; a view of the caller's text when nothing
// had to change.
class CleanInput {
 public:
  CleanInput(std::string_view input, bool strip_ends) {
    // Only a fresh parse strips leading and trailing C0 controls and spaces (bytes up to 0x20).
    // Setter parses keep them.
    if (strip_ends) {
      while (!input.empty() && static_cast<unsigned char>(input.front()) <= 0x20) {
        input.remove_prefix(1);
      }
      while (!input.empty() && static_cast<unsigned char>(input.back()) <= 0x20) {
        input.remove_suffix(1);
      }
    }
    // Tabs and newlines are removed everywhere, not just at the ends.
    const bool has_tab_or_newline = input.find_first_of("\t\n\r") != std::string_view::npos;
    const bool valid = utf8::is_valid(input);
    if (!has_tab_or_newline && valid) {
      // Nothing changed, so no copy is made and the view is of the caller's text.
      view_ = input;
      return;
    }
    if (has_tab_or_newline) {
      owned_.reserve(input.size());
      for (char c : input) {
        if (c != '\t' && c != '\n' && c != '\r') owned_ += c;
      }
    } else {
      owned_.assign(input);
    }
    // Invalid UTF-8 is scrubbed so every state sees valid UTF-8.
    if (!valid) owned_ = utf8::scrub(owned_);
    // view_ points into owned_, which is why copying is deleted: a copied view would still point
    // at the old string.
    view_ = owned_;
  }
  CleanInput(const CleanInput&) = delete;
  CleanInput& operator=(const CleanInput&) = delete;

  std::string_view view() const { return view_; }

 private:
  std::string owned_;
  std::string_view view_;
};

enum class Flow { Next, Done, Failed };

// Runs the state machine. Each handler consumes the character at pointer_. A handler can decrement
// pointer_ so the next state sees the same character again, or increment it to skip one. buffer_
// carries the text gathered by the scheme, authority, host, port and path states.
class Parser {
 public:
  Parser(std::string_view input, const Url* base, Url& url,
         std::optional<ParserState> state_override)
      : input_(input),
        base_(base),
        url_(url),
        override_(state_override),
        state_(state_override.value_or(ParserState::SchemeStart)),
        special_(url.is_special()) {}

  Result<void> run() {
    const auto size = static_cast<std::ptrdiff_t>(input_.size());
    for (;; ++pointer_) {
      // Bytes are cast to unsigned char, so non-ASCII bytes are 128 to 255 and never equal
      // END_OF_INPUT.
      const int c = pointer_ < size ? static_cast<unsigned char>(input_[pointer_]) : END_OF_INPUT;
      const Flow flow = step(c);
      if (flow == Flow::Done) return {};
      if (flow == Flow::Failed) return fail(error_, "url");
      // The loop ends only when the end-of-input step leaves the pointer at the end. A handler
      // that steps back on END_OF_INPUT makes the end be fed again to the next state, as Host
      // hands it to PathStart.
      if (pointer_ >= size) return {};
    }
  }

 private:
  Flow failure(std::string message) {
    error_ = std::move(message);
    return Flow::Failed;
  }

  // The input after the current character.
  std::string_view remaining() const {
    const auto next = static_cast<std::size_t>(pointer_ + 1);
    return next < input_.size() ? input_.substr(next) : std::string_view{};
  }

  // The input from the current character on.
  std::string_view rest() const {
    const auto here = static_cast<std::size_t>(pointer_);
    return here < input_.size() ? input_.substr(here) : std::string_view{};
  }

  bool special() const { return special_; }

  void set_scheme(std::string scheme) {
    url_.scheme = std::move(scheme);
    // special_ is cached and recomputed on every scheme change, so special() always matches
    // url_.scheme.
    special_ = is_special_scheme(url_.scheme);
  }

  Flow step(int c) {
    // Host and Hostname share one handler. They differ only through override_.
    switch (state_) {
      case ParserState::SchemeStart: return scheme_start(c);
      case ParserState::Scheme: return scheme(c);
      case ParserState::NoScheme: return no_scheme(c);
      case ParserState::SpecialRelativeOrAuthority: return special_relative_or_authority(c);
      case ParserState::PathOrAuthority: return path_or_authority(c);
      case ParserState::Relative: return relative(c);
      case ParserState::RelativeSlash: return relative_slash(c);
      case ParserState::SpecialAuthoritySlashes: return special_authority_slashes(c);
      case ParserState::SpecialAuthorityIgnoreSlashes: return special_authority_ignore_slashes(c);
      case ParserState::Authority: return authority(c);
      case ParserState::Host:
      case ParserState::Hostname: return host(c);
      case ParserState::Port: return port(c);
      case ParserState::File: return file(c);
      case ParserState::FileSlash: return file_slash(c);
      case ParserState::FileHost: return file_host(c);
      case ParserState::PathStart: return path_start(c);
      case ParserState::Path: return path(c);
      case ParserState::OpaquePath: return opaque_path_state(c);
      case ParserState::Query: return query(c);
      case ParserState::Fragment: return fragment(c);
    }
    // Reached only with a value outside the enum.
    return failure("unknown parser state");
  }

  Flow scheme_start(int c) {
    if (is_alpha(c)) {
      // Schemes are lowercased: "HTTP:" gives "http".
      buffer_ += to_lower(c);
      state_ = ParserState::Scheme;
    } else if (!override_) {
      state_ = ParserState::NoScheme;
      // Steps back so NoScheme sees this same character after run() increments the pointer.
      --pointer_;
    } else {
      return failure("scheme does not start with a letter");
    }
    return Flow::Next;
  }

  Flow scheme(int c) {
    if (is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.') {
      buffer_ += to_lower(c);
      return Flow::Next;
    }
    if (c == ':') {
      if (override_) {
        // A setter cannot switch between special and non-special schemes, nor make a URL with
        // credentials or a port into "file". It returns Done with the URL unchanged.
        if (special() != is_special_scheme(buffer_)) return Flow::Done;
        if ((url_.includes_credentials() || url_.port_) && buffer_ == "file") return Flow::Done;
        if (url_.scheme == "file" && url_.host_ && url_.host_->empty()) return Flow::Done;
      }
      set_scheme(std::move(buffer_));
      buffer_.clear();
      if (override_) {
        if (url_.port_ && url_.port_ == default_port(url_.scheme)) url_.port_.reset();
        return Flow::Done;
      }
      if (url_.scheme == "file") {
        state_ = ParserState::File;
      } else if (special() && base_ != nullptr && base_->scheme == url_.scheme) {
        state_ = ParserState::SpecialRelativeOrAuthority;
      } else if (special()) {
        state_ = ParserState::SpecialAuthoritySlashes;
      } else if (remaining().starts_with('/')) {
        state_ = ParserState::PathOrAuthority;
        ++pointer_;
      } else {
        // Anything else gets an opaque path, as "mailto:x" does.
        url_.path = std::string{};
        state_ = ParserState::OpaquePath;
      }
      return Flow::Next;
    }
    if (!override_) {
      buffer_.clear();
      state_ = ParserState::NoScheme;
      // Not a scheme after all, as in "a b", so parsing restarts without one. -1 becomes 0 once
      // run() increments.
      pointer_ = -1;
      return Flow::Next;
    }
    return failure("invalid scheme");
  }

  Flow no_scheme(int c) {
    // An opaque base accepts only a fragment-only reference: "#x" against "mailto:a" works, "x"
    // fails.
    if (base_ == nullptr || (base_->has_opaque_path() && c != '#')) {
      return failure(base_ == nullptr ? "relative URL without a base"
                                      : "relative URL against a base without hierarchy");
    }
    if (base_->has_opaque_path() && c == '#') {
      set_scheme(base_->scheme);
      // The path and query come from the base. The fragment starts empty and is filled from the
      // input.
      url_.path = base_->path;
      url_.query = base_->query;
      url_.fragment.emplace();
      state_ = ParserState::Fragment;
    } else if (base_->scheme != "file") {
      state_ = ParserState::Relative;
      --pointer_;
    } else {
      state_ = ParserState::File;
      --pointer_;
    }
    return Flow::Next;
  }

  Flow special_relative_or_authority(int c) {
    // "//" begins an authority. Anything else is reread as a relative reference.
    if (c == '/' && remaining().starts_with('/')) {
      state_ = ParserState::SpecialAuthorityIgnoreSlashes;
      ++pointer_;
    } else {
      state_ = ParserState::Relative;
      --pointer_;
    }
    return Flow::Next;
  }

  Flow path_or_authority(int c) {
    if (c == '/') {
      // This is the second '/'; the first was consumed in the scheme state.
      state_ = ParserState::Authority;
    } else {
      state_ = ParserState::Path;
      --pointer_;
    }
    return Flow::Next;
  }

  void copy_authority_from_base() {
    url_.username_ = base_->username_;
    url_.password_ = base_->password_;
    url_.host_ = base_->host_;
    url_.port_ = base_->port_;
  }

  Flow relative(int c) {
    set_scheme(base_->scheme);
    if (c == '/' || (special() && c == '\\')) {
      state_ = ParserState::RelativeSlash;
      return Flow::Next;
    }
    copy_authority_from_base();
    // Everything but the fragment comes from the base, so an empty input gives the base minus its
    // fragment.
    url_.path = base_->path;
    url_.query = base_->query;
    if (c == '?') {
      url_.query.emplace();
      state_ = ParserState::Query;
    } else if (c == '#') {
      url_.fragment.emplace();
      state_ = ParserState::Fragment;
    } else if (c != END_OF_INPUT) {
      // Another character drops the query and the last segment: "b" against "/a/c" gives "/a/b".
      url_.query.reset();
      shorten_path(url_);
      state_ = ParserState::Path;
      --pointer_;
    }
    return Flow::Next;
  }

  Flow relative_slash(int c) {
    // In special URLs "\" counts as "/", so "//" and "\\" both begin an authority.
    if (special() && (c == '/' || c == '\\')) {
      state_ = ParserState::SpecialAuthorityIgnoreSlashes;
    } else if (c == '/') {
      state_ = ParserState::Authority;
    } else {
      // A single '/' means an absolute path on the base's authority.
      copy_authority_from_base();
      state_ = ParserState::Path;
      --pointer_;
    }
    return Flow::Next;
  }

  Flow special_authority_slashes(int c) {
    state_ = ParserState::SpecialAuthorityIgnoreSlashes;
    // Only a full "//" is consumed here. Otherwise the character is reread and the next state
    // skips any run of slashes, so "http:/x" still reaches the authority.
    if (c == '/' && remaining().starts_with('/')) {
      ++pointer_;
    } else {
      --pointer_;
    }
    return Flow::Next;
  }

  Flow special_authority_ignore_slashes(int c) {
    if (c != '/' && c != '\\') {
      state_ = ParserState::Authority;
      --pointer_;
    }
    return Flow::Next;
  }

  bool ends_authority(int c) const {
    // "\" ends an authority only in special URLs.
    return c == END_OF_INPUT || c == '/' || c == '?' || c == '#' || (c == '\\' && special());
  }

  Flow authority(int c) {
    if (c == '@') {
      // A later '@' makes the earlier one part of the credentials. For "a@b@host", the username
      // becomes "a" and then "a%40b".
      if (at_sign_seen_) buffer_.insert(0, "%40");
      at_sign_seen_ = true;
      for (std::size_t i = 0; i < buffer_.size(); ++i) {
        // Only the first ':' across all credential text splits user from password. Later ones go
        // into the password.
        if (buffer_[i] == ':' && !password_token_seen_) {
          password_token_seen_ = true;
          continue;
        }
        append_byte(password_token_seen_ ? url_.password_ : url_.username_,
                    static_cast<unsigned char>(buffer_[i]), PercentEncodeSet::Userinfo);
      }
      buffer_.clear();
    } else if (ends_authority(c)) {
      if (at_sign_seen_ && buffer_.empty()) return failure("credentials without a host");
      // Rewinds to the start of the buffered text so Host rereads it. For "host:8080/" at '/', the
      // buffer holds 9 bytes, the pointer moves back 10, and run() brings it to 'h'.
      pointer_ -= static_cast<std::ptrdiff_t>(buffer_.size()) + 1;
      buffer_.clear();
      state_ = ParserState::Host;
    } else {
      buffer_ += static_cast<char>(c);
    }
    return Flow::Next;
  }

  Flow host(int c) {
    // A setter on a file URL reads the host with file rules.
    if (override_ && url_.scheme == "file") {
      --pointer_;
      state_ = ParserState::FileHost;
    } else if (c == ':' && !inside_brackets_) {
      if (buffer_.empty()) return failure("missing host");
      if (override_ == ParserState::Hostname) return failure("hostname holds a port");
      // Hosts of non-special schemes are parsed as opaque.
      auto parsed = parse_host(buffer_, !special());
      if (!parsed) return failure(std::move(parsed.error().message));
      url_.host_ = std::move(*parsed);
      buffer_.clear();
      state_ = ParserState::Port;
    } else if (ends_authority(c)) {
      --pointer_;
      if (special() && buffer_.empty()) return failure("missing host");
      if (override_ && buffer_.empty() && (url_.includes_credentials() || url_.port_)) {
        return failure("an empty host cannot carry credentials or a port");
      }
      auto parsed = parse_host(buffer_, !special());
      if (!parsed) return failure(std::move(parsed.error().message));
      url_.host_ = std::move(*parsed);
      buffer_.clear();
      state_ = ParserState::PathStart;
      // A host setter stops after the host.
      if (override_) return Flow::Done;
    } else {
      if (c == '[') inside_brackets_ = true;
      if (c == ']') inside_brackets_ = false;
      buffer_ += static_cast<char>(c);
    }
    return Flow::Next;
  }

  Flow port(int c) {
    if (is_digit(c)) {
      buffer_ += static_cast<char>(c);
      return Flow::Next;
    }
    if (ends_authority(c) || override_) {
      if (!buffer_.empty()) {
        // The buffer holds digits only, and the 65535 test after each digit keeps the value small:
        // "99999" fails on its fifth digit.
        unsigned long value = 0;
        for (char d : buffer_) {
          value = value * 10 + static_cast<unsigned long>(d - '0');
          if (value > 65535) return failure("port out of range");
        }
        const auto number = static_cast<std::uint16_t>(value);
        if (default_port(url_.scheme) == number) {
          url_.port_.reset();
        } else {
          url_.port_ = number;
        }
        buffer_.clear();
        if (override_) return Flow::Done;
      }
      // A setter whose text starts with a non-digit, or is empty, fails here.
      if (override_) return failure("port is not a number");
      state_ = ParserState::PathStart;
      --pointer_;
      return Flow::Next;
    }
    return failure("port is not a number");
  }

  Flow file(int c) {
    set_scheme("file");
    // A file URL's host starts as present but empty.
    url_.host_.emplace();
    if (c == '/' || c == '\\') {
      state_ = ParserState::FileSlash;
      return Flow::Next;
    }
    if (base_ != nullptr && base_->scheme == "file") {
      url_.host_ = base_->host_;
      url_.path = base_->path;
      url_.query = base_->query;
      if (c == '?') {
        url_.query.emplace();
        state_ = ParserState::Query;
      } else if (c == '#') {
        url_.fragment.emplace();
        state_ = ParserState::Fragment;
      } else if (c != END_OF_INPUT) {
        url_.query.reset();
        if (!starts_with_windows_drive_letter(rest())) {
          shorten_path(url_);
        } else {
          url_.path = Segments{};
        }
        state_ = ParserState::Path;
        --pointer_;
      }
      return Flow::Next;
    }
    state_ = ParserState::Path;
    --pointer_;
    return Flow::Next;
  }

  Flow file_slash(int c) {
    if (c == '/' || c == '\\') {
      state_ = ParserState::FileHost;
      return Flow::Next;
    }
    if (base_ != nullptr && base_->scheme == "file") {
      url_.host_ = base_->host_;
      const auto* base_path = std::get_if<Segments>(&base_->path);
      if (!starts_with_windows_drive_letter(rest()) && base_path != nullptr &&
          !base_path->empty() && is_normalized_windows_drive_letter(base_path->front())) {
        segments(url_).push_back(base_path->front());
      }
    }
    state_ = ParserState::Path;
    --pointer_;
    return Flow::Next;
  }

  Flow file_host(int c) {
    if (!(c == END_OF_INPUT || c == '/' || c == '\\' || c == '?' || c == '#')) {
      buffer_ += static_cast<char>(c);
      return Flow::Next;
    }
    --pointer_;
    if (!override_ && is_windows_drive_letter(buffer_)) {
      // "file://C:/x": the drive letter stays in the buffer and becomes the first segment.
      state_ = ParserState::Path;
    } else if (buffer_.empty()) {
      url_.host_.emplace();
      if (override_) return Flow::Done;
      state_ = ParserState::PathStart;
    } else {
      auto parsed = parse_host(buffer_, !special());
      if (!parsed) return failure(std::move(parsed.error().message));
      if (*parsed == "localhost") parsed->clear();
      url_.host_ = std::move(*parsed);
      if (override_) return Flow::Done;
      buffer_.clear();
      state_ = ParserState::PathStart;
    }
    return Flow::Next;
  }

  Flow path_start(int c) {
    if (special()) {
      state_ = ParserState::Path;
      // Special URLs consume one leading slash here. Any other character is reread as path
      // content.
      if (c != '/' && c != '\\') --pointer_;
    } else if (!override_ && c == '?') {
      url_.query.emplace();
      state_ = ParserState::Query;
    } else if (!override_ && c == '#') {
      url_.fragment.emplace();
      state_ = ParserState::Fragment;
    } else if (c != END_OF_INPUT) {
      state_ = ParserState::Path;
      // Non-special URLs consume a leading '/' only.
      if (c != '/') --pointer_;
    } else if (override_ && !url_.host_) {
      // A path setter given empty input on a URL without a host leaves one empty segment.
      segments(url_).emplace_back();
    }
    return Flow::Next;
  }

  Flow path(int c) {
    const bool slash = c == '/' || (c == '\\' && special());
    // In setter mode '?' and '#' end nothing and become part of the segment.
    if (!(c == END_OF_INPUT || slash || (!override_ && (c == '?' || c == '#')))) {
      append_byte(buffer_, c, PercentEncodeSet::Path);
      return Flow::Next;
    }
    Segments& list = segments(url_);
    // ".." removes the last segment. At the end, or before '?' or '#', it also adds an empty one
    // so the path keeps its trailing "/": "/a/b/.." gives [a, ""], serialized "/a/".
    if (is_double_dot(buffer_)) {
      shorten_path(url_);
      if (!slash) list.emplace_back();
    } else if (is_single_dot(buffer_)) {
      // "/a/." gives [a, ""] too, and "/a/./b" gives [a, b].
      if (!slash) list.emplace_back();
    } else {
      if (url_.scheme == "file" && list.empty() && is_windows_drive_letter(buffer_)) {
        // Only the first segment of a file URL is normalized: "C|" becomes "C:".
        buffer_[1] = ':';
      }
      list.push_back(std::move(buffer_));
    }
    // Clearing after the move gives the buffer a known empty state for the next segment.
    buffer_.clear();
    if (c == '?') {
      url_.query.emplace();
      state_ = ParserState::Query;
    } else if (c == '#') {
      url_.fragment.emplace();
      state_ = ParserState::Fragment;
    }
    return Flow::Next;
  }

  Flow opaque_path_state(int c) {
    if (c == '?') {
      url_.query.emplace();
      state_ = ParserState::Query;
    } else if (c == '#') {
      url_.fragment.emplace();
      state_ = ParserState::Fragment;
    } else if (c == ' ') {
      // A space before "?" or "#" is encoded so that dropping the query or fragment cannot
      // leave the path ending in a space.
      const std::string_view next = remaining();
      opaque_path(url_) += next.starts_with('?') || next.starts_with('#') ? "%20" : " ";
    } else if (c != END_OF_INPUT) {
      append_byte(opaque_path(url_), c, PercentEncodeSet::C0Control);
    }
    return Flow::Next;
  }

  Flow query(int c) {
    // The end of input only ends the query; the loop in run() then stops.
    if (c == END_OF_INPUT) return Flow::Next;
    if (!override_ && c == '#') {
      url_.fragment.emplace();
      state_ = ParserState::Fragment;
      return Flow::Next;
    }
    // A setter may enter Query on a URL that has no query yet, so one is created here.
    if (!url_.query) url_.query.emplace();
    append_byte(*url_.query, c,
                special() ? PercentEncodeSet::SpecialQuery : PercentEncodeSet::Query);
    return Flow::Next;
  }

  Flow fragment(int c) {
    if (c == END_OF_INPUT) return Flow::Next;
    // Created here for the same reason as the query above.
    if (!url_.fragment) url_.fragment.emplace();
    append_byte(*url_.fragment, c, PercentEncodeSet::Fragment);
    return Flow::Next;
  }

  // A view into the CleanInput owned by the caller of Parser, which must outlive run().
  std::string_view input_;
  const Url* base_;
  Url& url_;
  // When set, this is a setter parse. Handlers return Done where a fresh parse would move on, and
  // no ends are stripped.
  std::optional<ParserState> override_;
  ParserState state_;
  bool special_;
  std::string buffer_;
  std::string error_;
  bool at_sign_seen_ = false;
  bool inside_brackets_ = false;
  // Flipped by the first ':' in the credentials, and stays set across further '@' signs.
  bool password_token_seen_ = false;
  // Signed, since the scheme restart sets it to -1 before run() increments.
  std::ptrdiff_t pointer_ = 0;
};

}  // namespace

Result<void> basic_parse(std::string_view input, const Url* base, Url& url,
                         std::optional<ParserState> state_override) {
  // Setters skip stripping the ends; tabs and newlines are removed in both cases.
  const CleanInput clean(input, !state_override);
  // A setter works on `url` directly.
  if (state_override) return Parser(clean.view(), base, url, state_override).run();
  // A fresh record, so that `base` may be `url` and a failure leaves `url` as it was.
  Url fresh;
  // Parsed into `fresh`, which `base` cannot alias, so a base that is `url` is still intact while
  // it is read.
  auto parsed = Parser(clean.view(), base, fresh, std::nullopt).run();
  // `url` is replaced only on success.
  if (parsed) url = std::move(fresh);
  return parsed;
}

Result<Url> parse(std::string_view input, const Url* base) {
  const CleanInput clean(input, true);
  Url url;
  auto parsed = Parser(clean.view(), base, url, std::nullopt).run();
  if (!parsed) return std::unexpected(std::move(parsed.error()));
  return url;
}

Result<Url> parse(std::string_view input, std::string_view base) {
  // The base string is parsed on its own, without a base.
  auto base_url = parse(base);
  if (!base_url) {
    return fail("invalid base URL: " + base_url.error().message, "url");
  }
  // base_url lives until this call returns, so the pointer stays valid throughout the parse.
  return parse(input, &*base_url);
}

}  // namespace platform::url
