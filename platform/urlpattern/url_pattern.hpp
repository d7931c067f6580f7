#pragma once
// URL patterns as the web platform defines them ("https://*.example/:id", or per-component
// dictionaries), compiled once and matched against URLs. Matching runs on RE2, so it takes
// linear time whatever the pattern; regexp groups that need lookaround or backreferences
// fail to compile instead.
//
// A compiled UrlPattern is immutable; copies share it, and any number of threads may match
// against one at once.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/error.hpp"
#include "platform/url/url.hpp"

namespace platform::urlpattern {

// One field per URL component; an absent field is a wildcard in a pattern and empty in an input.
struct UrlPatternInit {
  std::optional<std::string> protocol{};
  std::optional<std::string> username{};
  std::optional<std::string> password{};
  std::optional<std::string> hostname{};
  std::optional<std::string> port{};
  std::optional<std::string> pathname{};
  std::optional<std::string> search{};
  std::optional<std::string> hash{};
  std::optional<std::string> base_url{};
};

struct UrlPatternOptions {
  bool ignore_case = false;  // applies to pathname, search and hash
};

struct UrlPatternComponentResult {
  std::string input;  // the canonical component that was matched
  // Group names with what they matched, in pattern order; nullopt where a group took no part.
  std::vector<std::pair<std::string, std::optional<std::string>>> groups;
};

struct UrlPatternResult {
  UrlPatternComponentResult protocol;
  UrlPatternComponentResult username;
  UrlPatternComponentResult password;
  UrlPatternComponentResult hostname;
  UrlPatternComponentResult port;
  UrlPatternComponentResult pathname;
  UrlPatternComponentResult search;
  UrlPatternComponentResult hash;
};

class UrlPattern {
 public:
  // A constructor string such as "https://vellumora.example/*". Components it leaves out
  // after the last one it gives are wildcards; a relative string needs `base_url`.
  static Result<UrlPattern> compile(std::string_view constructor_string,
                                    std::optional<std::string_view> base_url = {},
                                    UrlPatternOptions options = {});
  static Result<UrlPattern> compile(const UrlPatternInit& init, UrlPatternOptions options = {});

  // Inputs that do not parse as URLs match nothing.
  bool test(std::string_view url, std::optional<std::string_view> base = {}) const;
  bool test(const url::Url& url) const;
  bool test(const UrlPatternInit& input) const;

  std::optional<UrlPatternResult> exec(std::string_view url, std::optional<std::string_view> base = {}) const;
  std::optional<UrlPatternResult> exec(const url::Url& url) const;
  std::optional<UrlPatternResult> exec(const UrlPatternInit& input) const;

  // The normalised pattern string of each component.
  const std::string& protocol() const;
  const std::string& username() const;
  const std::string& password() const;
  const std::string& hostname() const;
  const std::string& port() const;
  const std::string& pathname() const;
  const std::string& search() const;
  const std::string& hash() const;

  // True when some component has a custom regexp group such as "(\\d+)".
  bool has_regexp_groups() const;

  struct Compiled;

 private:
  explicit UrlPattern(std::shared_ptr<const Compiled> compiled) : compiled_(std::move(compiled)) {}
  std::shared_ptr<const Compiled> compiled_;
};

}  // namespace platform::urlpattern
