/*
 * Compiles REMOTE_ORIGIN_PATTERN anew on each call, so no two callers share one compiled pattern.
 */
#include "config/permissions/remote_origin.hpp"

namespace vellumora::config {

platform::Result<platform::acl::RemoteOrigin> build_remote_origin_pattern() {
  return platform::acl::compile_remote_origin(REMOTE_ORIGIN_PATTERN);
}

}  // namespace vellumora::config
