#include <string>

#include "platform/url/url.hpp"

namespace platform::url {
namespace {

struct SpecialScheme {
  std::string_view name;
  std::optional<std::uint16_t> port;
};

// file counts as special but has no default port, so default_port("file") is empty.
constexpr SpecialScheme SPECIAL_SCHEMES[] = {
    {"ftp", 21}, {"file", std::nullopt}, {"http", 80},
    {"https", 443}, {"ws", 80}, {"wss", 443},
};

const SpecialScheme* find_special(std::string_view scheme) {
  for (const auto& s : SPECIAL_SCHEMES) {
    if (s.name == scheme) return &s;
  }
  return nullptr;
}

void append_path(std::string& out, const Path& path) {
  if (const auto* opaque = std::get_if<std::string>(&path)) {
    out += *opaque;
    return;
  }
  // Each segment gets a leading '/': ["a",""] writes "/a/", and an empty list writes nothing.
  for (const auto& segment : std::get<Segments>(path)) {
    out += '/';
    out += segment;
  }
}

std::string serialize(const Url& url, bool exclude_fragment) {
  std::string out;
  out.reserve(url.scheme.size() + 16);
  out += url.scheme;
  out += ':';
  if (url.host_) {
    out += "//";
    // Credentials appear when either part is non-empty; the ':' appears only when the password is
    // non-empty.
    if (url.includes_credentials()) {
      out += url.username_;
      if (!url.password_.empty()) {
        out += ':';
        out += url.password_;
      }
      out += '@';
    }
    out += *url.host_;
    // The port is printed only when set, and the record keeps it to non-default values.
    if (url.port_) {
      out += ':';
      out += std::to_string(*url.port_);
    }
  } else if (const auto* list = std::get_if<Segments>(&url.path);
             list != nullptr && list->size() > 1 && list->front().empty()) {
    // Without "/." the path "//x" would read back as a host.
    out += "/.";
  }
  append_path(out, url.path);
  if (url.query) {
    out += '?';
    out += *url.query;
  }
  if (!exclude_fragment && url.fragment) {
    out += '#';
    out += *url.fragment;
  }
  return out;
}

}  // namespace

bool is_special_scheme(std::string_view scheme) { return find_special(scheme) != nullptr; }

std::optional<std::uint16_t> default_port(std::string_view scheme) {
  const SpecialScheme* s = find_special(scheme);
  return s != nullptr ? s->port : std::nullopt;
}

bool Url::is_special() const { return is_special_scheme(scheme); }

bool Url::has_opaque_path() const { return std::holds_alternative<std::string>(path); }

bool Url::includes_credentials() const { return !username_.empty() || !password_.empty(); }

bool Url::cannot_have_username_password_port() const {
  return !host_ || host_->empty() || scheme == "file";
}

std::string Url::href() const { return serialize(*this, false); }

std::string Url::href_without_fragment() const { return serialize(*this, true); }

std::string Url::origin() const {
  if (scheme == "blob") {
    // The origin of the URL inside, when that is an http(s) URL.
    const auto inner = parse(pathname());
    // The inner origin is http(s), so this recursion stops after one level. Any other inner URL,
    // or a failed parse, gives an opaque origin.
    if (inner && (inner->scheme == "http" || inner->scheme == "https")) return inner->origin();
    return "null";
  }
  // file is not in this list, so file URLs also get "null".
  if (scheme == "ftp" || scheme == "http" || scheme == "https" || scheme == "ws" ||
      scheme == "wss") {
    std::string out = scheme + "://" + host_.value_or("");
    if (port_) out += ":" + std::to_string(*port_);
    return out;
  }
  return "null";
}

std::string Url::protocol() const { return scheme + ":"; }

std::string Url::host() const {
  if (!host_) return {};
  if (!port_) return *host_;
  return *host_ + ":" + std::to_string(*port_);
}

std::string Url::hostname() const { return host_.value_or(""); }

std::string Url::port() const { return port_ ? std::to_string(*port_) : std::string{}; }

std::string Url::pathname() const {
  std::string out;
  append_path(out, path);
  return out;
}

void Url::append_pathname(std::string& out) const { append_path(out, path); }

std::string Url::search() const {
  if (!query || query->empty()) return {};
  return "?" + *query;
}

std::string Url::hash() const {
  if (!fragment || fragment->empty()) return {};
  return "#" + *fragment;
}

}  // namespace platform::url
