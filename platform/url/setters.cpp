// The URL API setters: each runs the basic URL parser from the state that reads its
// component, and ignores a failure as the URL API does.
#include <string>

#include "platform/url/url.hpp"

namespace platform::url {

Result<void> Url::set_href(std::string_view value) {
  auto parsed = parse(value);
  // On failure the record is left untouched and the parse error goes back to the caller.
  if (!parsed) return std::unexpected(std::move(parsed.error()));
  *this = std::move(*parsed);
  return {};
}

void Url::set_protocol(std::string_view value) {
  // A local copy with ':' appended lets the scheme state see where the scheme ends. It also keeps
  // the input from pointing into *this, as basic_parse requires.
  std::string input(value);
  input += ':';
  (void)basic_parse(input, nullptr, *this, ParserState::SchemeStart);
}

void Url::set_username(std::string_view value) {
  if (cannot_have_username_password_port()) return;
  username_ = percent_encode(value, PercentEncodeSet::Userinfo);
}

void Url::set_password(std::string_view value) {
  if (cannot_have_username_password_port()) return;
  password_ = percent_encode(value, PercentEncodeSet::Userinfo);
}

void Url::set_host(std::string_view value) {
  if (has_opaque_path()) return;
  (void)basic_parse(value, nullptr, *this, ParserState::Host);
}

void Url::set_hostname(std::string_view value) {
  if (has_opaque_path()) return;
  (void)basic_parse(value, nullptr, *this, ParserState::Hostname);
}

void Url::set_port(std::string_view value) {
  if (cannot_have_username_password_port()) return;
  // An empty value removes the port instead of being parsed.
  if (value.empty()) {
    port_.reset();
    return;
  }
  (void)basic_parse(value, nullptr, *this, ParserState::Port);
}

void Url::set_pathname(std::string_view value) {
  if (has_opaque_path()) return;
  // Cleared first so that the parser's segments replace the old path instead of extending it.
  path = Segments{};
  (void)basic_parse(value, nullptr, *this, ParserState::PathStart);
}

void Url::set_search(std::string_view value) {
  if (value.empty()) {
    query.reset();
    return;
  }
  if (value.front() == '?') value.remove_prefix(1);
  // An empty query has to exist for the Query state to write into.
  query.emplace();
  (void)basic_parse(value, nullptr, *this, ParserState::Query);
}

void Url::set_hash(std::string_view value) {
  if (value.empty()) {
    fragment.reset();
    return;
  }
  if (value.front() == '#') value.remove_prefix(1);
  // The Fragment state writes into this empty string.
  fragment.emplace();
  (void)basic_parse(value, nullptr, *this, ParserState::Fragment);
}

}  // namespace platform::url
