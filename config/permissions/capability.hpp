#pragma once
// A capability: the permissions that the program enables for its windows, resolved against the
// catalogues into the permission table.
#include <optional>
#include <string>
#include <vector>

#include "platform/acl/permission_table.hpp"

namespace vellumora::config {

struct CapabilityPermission {
  std::string identifier;                          // "<catalogue key>:<rule or group>"
  std::optional<platform::acl::CommandScope> scope;  // gives the reached commands a scope id
};

struct Capability {
  std::string identifier;
  std::vector<std::string> windows;   // window label patterns
  std::vector<std::string> webviews;  // web-view label patterns
  std::vector<CapabilityPermission> permissions;
};

// The one capability the program enables: window "main", start page and studio pages alike.
Capability default_capability();

}  // namespace vellumora::config
