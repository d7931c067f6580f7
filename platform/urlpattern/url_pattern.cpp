/*
 * Compiles URL patterns into eight per-component matchers and tests or executes them against URLs
 * given as text, as parsed Url objects or as init dictionaries. Every input is first reduced to
 * eight component strings. The BINDINGS table then ties each compiled component to its input field
 * and its result field by member pointer, so test and exec walk the components in one fixed order.
 * Compilation fills absent pattern components with "*" and compiles protocol first, because its
 * result decides how the pathname is encoded and matched. The result is stored behind a shared
 * pointer to const, which copies of UrlPattern share.
 */
#include "platform/urlpattern/url_pattern.hpp"

#include <array>
#include <charconv>

#include "platform/urlpattern/canonicalize.hpp"
#include "platform/urlpattern/component.hpp"
#include "platform/urlpattern/constructor_parser.hpp"
#include "platform/urlpattern/process_init.hpp"

namespace platform::urlpattern {

struct UrlPattern::Compiled {
  Component protocol, username, password, hostname, port, pathname, search, hash;
  bool has_regexp_groups = false;
};

namespace {

// The eight components of an input, in the canonical form the URL parser writes.
struct Inputs {
  std::string protocol, username, password, hostname, port, pathname, search, hash;
};

// An absent host, port, query or fragment becomes an empty string, and the port is written in
// decimal.
Inputs inputs_of(const url::Url& u) {
  return Inputs{u.scheme,
                u.username_,
                u.password_,
                u.host_.value_or(""),
                u.port_ ? std::to_string(*u.port_) : std::string(),
                u.pathname(),
                u.query.value_or(""),
                u.fragment.value_or("")};
}

// A base that fails to parse makes the whole input fail, so the pattern then matches nothing
// rather than matching the text alone.
std::optional<Inputs> inputs_of(std::string_view text, std::optional<std::string_view> base_text) {
  std::optional<url::Url> base;
  if (base_text) {
    auto parsed = url::parse(*base_text);
    if (!parsed) return std::nullopt;
    base = std::move(*parsed);
  }
  auto parsed = url::parse(text, base ? &*base : nullptr);
  if (!parsed) return std::nullopt;
  return inputs_of(*parsed);
}

// Processes the dictionary in url mode and dereferences all eight fields, so it relies on
// process_init filling in each of them.
std::optional<Inputs> inputs_of(const UrlPatternInit& init) {
  auto processed = process_init(init, InitType::url);
  if (!processed) return std::nullopt;
  return Inputs{*processed->protocol, *processed->username, *processed->password, *processed->hostname,
                *processed->port,     *processed->pathname, *processed->search,   *processed->hash};
}

using ComponentField = Component UrlPattern::Compiled::*;
using InputField = std::string Inputs::*;
using ResultField = UrlPatternComponentResult UrlPatternResult::*;

struct Binding {
  ComponentField component;
  InputField input;
  ResultField result;
};

// Each row ties one component across the compiled pattern, the input and the result. The rows run
// from protocol to hash, and ComponentViews and test_views index by that order.
constexpr std::array<Binding, 8> BINDINGS = {{
    {&UrlPattern::Compiled::protocol, &Inputs::protocol, &UrlPatternResult::protocol},
    {&UrlPattern::Compiled::username, &Inputs::username, &UrlPatternResult::username},
    {&UrlPattern::Compiled::password, &Inputs::password, &UrlPatternResult::password},
    {&UrlPattern::Compiled::hostname, &Inputs::hostname, &UrlPatternResult::hostname},
    {&UrlPattern::Compiled::port, &Inputs::port, &UrlPatternResult::port},
    {&UrlPattern::Compiled::pathname, &Inputs::pathname, &UrlPatternResult::pathname},
    {&UrlPattern::Compiled::search, &Inputs::search, &UrlPatternResult::search},
    {&UrlPattern::Compiled::hash, &Inputs::hash, &UrlPatternResult::hash},
}};

// The eight components in the order of `BINDINGS`.
using ComponentViews = std::array<std::string_view, BINDINGS.size()>;

// Stops at the first component that fails to match, in BINDINGS order.
bool test_views(const UrlPattern::Compiled& c, const ComponentViews& in) {
  for (std::size_t i = 0; i < BINDINGS.size(); ++i) {
    if (!matches(c.*BINDINGS[i].component, in[i])) return false;
  }
  return true;
}

bool test_inputs(const UrlPattern::Compiled& c, const Inputs& in) {
  ComponentViews views;
  for (std::size_t i = 0; i < BINDINGS.size(); ++i) views[i] = in.*BINDINGS[i].input;
  return test_views(c, views);
}

std::string_view view_or_empty(const std::optional<std::string>& text) {
  return text ? std::string_view(*text) : std::string_view();
}

// Every page command tests its page's URL: the components are viewed in place, and the path,
// which the URL keeps as segments, is joined into a buffer that the thread reuses.
bool test_url(const UrlPattern::Compiled& c, const url::Url& u) {
  // The buffer is cleared on each call, so the pathname view passed to test_views is only good
  // until the next call on this thread.
  thread_local std::string pathname;
  pathname.clear();
  u.append_pathname(pathname);
  char port[8];
  // With no port the range is empty, which gives the same empty component that inputs_of produces.
  char* port_end = u.port_ ? std::to_chars(port, port + sizeof port, *u.port_).ptr : port;
  return test_views(c, {u.scheme, u.username_, u.password_, view_or_empty(u.host_),
                        std::string_view(port, static_cast<std::size_t>(port_end - port)), pathname,
                        view_or_empty(u.query), view_or_empty(u.fragment)});
}

// Takes the inputs by value so each string can be moved into the result; exec must run on a
// component before its input is moved out. Any component without a match makes the whole result
// nullopt. Group values are paired with group_names by index.
std::optional<UrlPatternResult> exec_inputs(const UrlPattern::Compiled& c, Inputs in) {
  UrlPatternResult result;
  for (const Binding& b : BINDINGS) {
    const Component& component = c.*b.component;
    auto values = exec(component, in.*b.input);
    if (!values) return std::nullopt;
    UrlPatternComponentResult& out = result.*b.result;
    out.input = std::move(in.*b.input);
    out.groups.reserve(values->size());
    for (std::size_t i = 0; i < values->size(); ++i) {
      out.groups.emplace_back(component.group_names[i], std::move((*values)[i]));
    }
  }
  return result;
}

}  // namespace

Result<UrlPattern> UrlPattern::compile(std::string_view constructor_string, std::optional<std::string_view> base_url,
                                       UrlPatternOptions options) {
  auto init = parse_constructor_string(constructor_string);
  if (!init) return std::unexpected(init.error());
  // A relative string needs a base to supply the protocol. When a base is given, it is passed on
  // through init->base_url for process_init to resolve against.
  if (!base_url && !init->protocol) {
    return fail("the pattern '" + std::string(constructor_string) +
                    "' gives no protocol, so it needs a base URL (or an absolute form such as https://host/path)",
                "url-pattern");
  }
  if (base_url) init->base_url = std::string(*base_url);
  return compile(*init, options);
}

Result<UrlPattern> UrlPattern::compile(const UrlPatternInit& init, UrlPatternOptions options) {
  auto processed = process_init(init, InitType::pattern);
  if (!processed) return std::unexpected(processed.error());
  UrlPatternInit& p = *processed;
  // An absent component becomes the wildcard "*", so a dictionary that gives only a pathname
  // matches any protocol, host and so on.
  for (auto* field : {&p.protocol, &p.username, &p.password, &p.hostname, &p.port, &p.pathname, &p.search, &p.hash}) {
    if (!*field) *field = "*";
  }
  // A special scheme's default port is dropped: protocol "https" with port "443" leaves port "",
  // so the pattern is compiled against the empty port string.
  if (url::is_special_scheme(*p.protocol)) {
    if (auto port = url::default_port(*p.protocol); port && *p.port == std::to_string(*port)) p.port = "";
  }

  // Protocol is compiled before the rest because special, which is taken from the compiled
  // protocol, picks the pathname's encoder and options.
  auto compiled = std::make_shared<Compiled>();
  auto protocol = compile_component("protocol", *p.protocol, canonicalize_protocol, default_options);
  if (!protocol) return std::unexpected(protocol.error());
  compiled->protocol = std::move(*protocol);

  // ignore_case reaches only search, hash and the pathname. Username, password and port keep
  // default_options, and hostname keeps its own hostname_options.
  PatternOptions with_case = default_options;
  with_case.ignore_case = options.ignore_case;
  PatternOptions path_options = pathname_options;
  path_options.ignore_case = options.ignore_case;
  const bool special = matches_special_scheme(compiled->protocol);

  // Step holds references to p's strings and to compiled's fields, both of which outlive the
  // array, so compiling writes straight into compiled.
  struct Step {
    const char* name;
    const std::string& pattern;
    EncodingCallback encode;
    const PatternOptions& options;
    Component& into;
  };
  const Step steps[] = {
      {"username", *p.username, canonicalize_username, default_options, compiled->username},
      {"password", *p.password, canonicalize_password, default_options, compiled->password},
      {"hostname", *p.hostname,
       is_ipv6_hostname_pattern(*p.hostname) ? EncodingCallback(canonicalize_ipv6_hostname)
                                             : EncodingCallback([](std::string_view v) { return canonicalize_hostname(v); }),
       hostname_options, compiled->hostname},
      {"port", *p.port, [](std::string_view v) { return canonicalize_port(v); }, default_options, compiled->port},
      {"pathname", *p.pathname, special ? EncodingCallback(canonicalize_pathname) : canonicalize_opaque_pathname,
       special ? path_options : with_case, compiled->pathname},
      {"search", *p.search, canonicalize_search, with_case, compiled->search},
      {"hash", *p.hash, canonicalize_hash, with_case, compiled->hash},
  };
  // Components compile in the array's order, and the first failure is returned unchanged, leaving
  // the later ones uncompiled.
  for (const Step& step : steps) {
    auto component = compile_component(step.name, step.pattern, step.encode, step.options);
    if (!component) return std::unexpected(component.error());
    step.into = std::move(*component);
  }
  // The flag is true when any of the eight components, protocol included, has a regexp group.
  for (const Binding& b : BINDINGS) compiled->has_regexp_groups |= ((*compiled).*b.component).has_regexp_groups;
  return UrlPattern(std::move(compiled));
}

bool UrlPattern::test(std::string_view url, std::optional<std::string_view> base) const {
  auto in = inputs_of(url, base);
  return in && test_inputs(*compiled_, *in);
}
// Views the parsed URL's fields in place instead of copying them into Inputs.
bool UrlPattern::test(const url::Url& url) const { return test_url(*compiled_, url); }
bool UrlPattern::test(const UrlPatternInit& input) const {
  auto in = inputs_of(input);
  return in && test_inputs(*compiled_, *in);
}

std::optional<UrlPatternResult> UrlPattern::exec(std::string_view url, std::optional<std::string_view> base) const {
  auto in = inputs_of(url, base);
  if (!in) return std::nullopt;
  return exec_inputs(*compiled_, std::move(*in));
}
std::optional<UrlPatternResult> UrlPattern::exec(const url::Url& url) const {
  // Copies the URL's fields, since the result owns its input strings.
  return exec_inputs(*compiled_, inputs_of(url));
}
std::optional<UrlPatternResult> UrlPattern::exec(const UrlPatternInit& input) const {
  auto in = inputs_of(input);
  if (!in) return std::nullopt;
  return exec_inputs(*compiled_, std::move(*in));
}

// These references stay valid as long as some UrlPattern shares this compiled state.
const std::string& UrlPattern::protocol() const { return compiled_->protocol.pattern_string; }
const std::string& UrlPattern::username() const { return compiled_->username.pattern_string; }
const std::string& UrlPattern::password() const { return compiled_->password.pattern_string; }
const std::string& UrlPattern::hostname() const { return compiled_->hostname.pattern_string; }
const std::string& UrlPattern::port() const { return compiled_->port.pattern_string; }
const std::string& UrlPattern::pathname() const { return compiled_->pathname.pattern_string; }
const std::string& UrlPattern::search() const { return compiled_->search.pattern_string; }
const std::string& UrlPattern::hash() const { return compiled_->hash.pattern_string; }
bool UrlPattern::has_regexp_groups() const { return compiled_->has_regexp_groups; }

}  // namespace platform::urlpattern
