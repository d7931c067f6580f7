#pragma once
// Who may call a command: the start page served from the embedded assets, or a remote page whose
// URL matches a URL Pattern.
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "platform/core/error.hpp"

namespace platform::urlpattern {
class UrlPattern;
}

namespace platform::acl {

struct LocalOrigin {
  friend bool operator==(const LocalOrigin&, const LocalOrigin&) = default;
};

// The compiled pattern is immutable; copies of a grant share it (the count is atomic, so admitted
// grants may travel to other threads).
struct RemoteOrigin {
  std::shared_ptr<const urlpattern::UrlPattern> pattern;
  std::string text;
};

using CallerOrigin = std::variant<LocalOrigin, RemoteOrigin>;

// Compiles one URL Pattern constructor string into a fresh remote origin of its own.
Result<RemoteOrigin> compile_remote_origin(std::string_view pattern_text);

}  // namespace platform::acl
