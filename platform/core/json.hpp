#pragma once
// nlohmann::json keeps object members in byte order of their names, which is the order the
// command channel promises; ordered_json is for output whose member order is fixed.
#include <nlohmann/json.hpp>

namespace platform {
using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;
}  // namespace platform
