// libFuzzer target: parsing never crashes, and what the parser or a setter writes reads back
// unchanged (parse(href).href == href).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/url/url.hpp"

namespace {

using platform::url::Url;

void check_round_trip(const Url& url) {
  const std::string href = url.href();
  const auto again = platform::url::parse(href);
  if (!again || again->href() != href) std::abort();
}

const Url& base_url(std::size_t which) {
  static const Url bases[] = {
      *platform::url::parse("http://user:pass@example.com:8080/a/b/c?q=1#frag"),
      *platform::url::parse("file:///C:/dir/file.txt"),
      *platform::url::parse("sc://host/a/b"),
      *platform::url::parse("sc:/a/b"),
      *platform::url::parse("mailto:someone@example.com"),
  };
  return bases[which % std::size(bases)];
}

using Setter = void (Url::*)(std::string_view);
constexpr Setter SETTERS[] = {
    &Url::set_protocol, &Url::set_username, &Url::set_password, &Url::set_host,
    &Url::set_hostname, &Url::set_port,     &Url::set_pathname, &Url::set_search,
    &Url::set_hash,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  if (const auto url = platform::url::parse(input)) check_round_trip(*url);
  for (std::size_t b = 0; b < 5; ++b) {
    if (const auto url = platform::url::parse(input, &base_url(b))) check_round_trip(*url);
  }
  // The first byte picks a setter and a URL; the rest is the value.
  if (size > 0) {
    Url url = base_url(data[0] / std::size(SETTERS));
    (url.*SETTERS[data[0] % std::size(SETTERS)])(input.substr(1));
    check_round_trip(url);
  }
  return 0;
}
