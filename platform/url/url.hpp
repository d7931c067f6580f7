#pragma once
// URLs as web browsers read and write them (the WHATWG URL Standard): the URL record, the
// basic URL parser with its state overrides, hosts, percent-encoding, the serialiser, and the
// getters and setters of the URL API. Text in and out is UTF-8; invalid UTF-8 reads as U+FFFD.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/core/error.hpp"

namespace platform::url {

// Every state of the basic URL parser; a state override starts the parser in one of them.
enum class ParserState {
  SchemeStart,
  Scheme,
  NoScheme,
  SpecialRelativeOrAuthority,
  PathOrAuthority,
  Relative,
  RelativeSlash,
  SpecialAuthoritySlashes,
  SpecialAuthorityIgnoreSlashes,
  Authority,
  Host,
  Hostname,
  Port,
  File,
  FileSlash,
  FileHost,
  PathStart,
  Path,
  OpaquePath,
  Query,
  Fragment,
};

// A list of segments, or one opaque text for URLs without hierarchy ("mailto:a@b").
using Segments = std::vector<std::string>;
using Path = std::variant<Segments, std::string>;

// The URL record. The fields username_, password_, host_ and port_ carry a trailing "_" only
// because the URL API getters of the same names are member functions.
struct Url {
  std::string scheme;                  // lower case, without ":"
  std::string username_;               // percent-encoded
  std::string password_;               // percent-encoded
  std::optional<std::string> host_;    // serialised host; "" is the empty host
  std::optional<std::uint16_t> port_;  // never the scheme's default port
  Path path;
  std::optional<std::string> query;     // without "?"
  std::optional<std::string> fragment;  // without "#"

  bool operator==(const Url&) const = default;

  bool is_special() const;
  bool has_opaque_path() const;
  bool includes_credentials() const;
  bool cannot_have_username_password_port() const;

  // Getters of the URL API.
  std::string href() const;
  std::string href_without_fragment() const;
  std::string origin() const;  // serialised origin; "null" when opaque
  std::string protocol() const;
  std::string username() const { return username_; }
  std::string password() const { return password_; }
  std::string host() const;
  std::string hostname() const;
  std::string port() const;
  std::string pathname() const;
  void append_pathname(std::string& out) const;  // for a caller that reuses its buffer
  std::string search() const;
  std::string hash() const;

  // Setters of the URL API. Where the URL API ignores a value, the URL stays as it is.
  Result<void> set_href(std::string_view value);
  void set_protocol(std::string_view value);
  void set_username(std::string_view value);
  void set_password(std::string_view value);
  void set_host(std::string_view value);
  void set_hostname(std::string_view value);
  void set_port(std::string_view value);
  void set_pathname(std::string_view value);
  void set_search(std::string_view value);
  void set_hash(std::string_view value);
};

// Parses an absolute URL, or one relative to `base`.
Result<Url> parse(std::string_view input, const Url* base = nullptr);
Result<Url> parse(std::string_view input, std::string_view base);

// The basic URL parser. Without a state override the input loses its leading and trailing C0
// controls and spaces, and `url` receives the parsed URL (on failure it stays as it was).
// With one, the parser edits `url` in place from that state, as the URL API setters do: it
// may return early without an error, and an error may leave `url` partly changed. `input`
// must not point into `url` then.
Result<void> basic_parse(std::string_view input, const Url* base, Url& url,
                         std::optional<ParserState> state_override);

bool is_special_scheme(std::string_view scheme);
std::optional<std::uint16_t> default_port(std::string_view scheme);

// Hosts. `domain_to_ascii` takes a domain already percent-decoded; `parse_host` takes the host
// text of a URL and returns the serialised host ("[::1]", "127.0.0.1", "xn--bcher-kva.de").
Result<std::string> domain_to_ascii(std::string_view domain, bool be_strict);
Result<std::string> parse_host(std::string_view input, bool is_opaque);

// Percent-encoding.
enum class PercentEncodeSet {
  C0Control,
  Fragment,
  Query,
  SpecialQuery,
  Path,
  Userinfo,
  Component,
  FormUrlencoded,  // application/x-www-form-urlencoded
};

bool in_percent_encode_set(unsigned char byte, PercentEncodeSet set);
// Encodes each code point of `input` that is in `set` as its UTF-8 bytes, "%XX" each.
std::string percent_encode(std::string_view input, PercentEncodeSet set,
                           bool space_as_plus = false);
void append_percent_encoded(std::string& out, std::string_view input, PercentEncodeSet set,
                            bool space_as_plus = false);
// Decodes "%XX" to bytes; any other "%" stays as it is. The result may not be UTF-8.
std::string percent_decode(std::string_view input);

}  // namespace platform::url
