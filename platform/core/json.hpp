#pragma once
// nlohmann::json keeps object members in byte order of their names, which is the order the
// command channel promises; ordered_json is for output whose member order is fixed.
#include <nlohmann/json.hpp>

namespace platform {
using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;
}  // namespace platform

namespace platform {
// Appends the value's JSON text to `out`, serialised once with no text of its own; bytes that are
// not UTF-8 become U+FFFD.
inline void append_json(std::string& out, const Json& value) {
  nlohmann::detail::serializer<Json> writer(nlohmann::detail::output_adapter<char, std::string>(out), ' ',
                                            Json::error_handler_t::replace);
  writer.dump(value, false, false, 0);
}
}  // namespace platform
