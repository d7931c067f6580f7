/*
 * Reads the file commands' arguments: the path with its options object, boolean options, and byte
 * payloads. A byte payload may arrive as a JSON array of numbers or as the raw request body, and
 * beside a raw body the other arguments come from the headers. Every refusal built here has the
 * source "args", and its text from invalid_args names the key and the command. That is why fs.cpp
 * passes these errors through without adding the command name again.
 */
#include "platform/plugins/fs/arguments.hpp"

namespace platform::plugins::files {
namespace {

Error invalid(const CommandArguments& request, std::string_view key, std::string_view why) {
  return Error{invalid_args(key, request.name, why), "args"};
}

// Beside a byte payload the named arguments travel as headers; the bytes are the data.
bool bytes_with_headers(const CommandArguments& request) {
  // The raw body counts as the data only when headers came with it. A byte body without headers
  // falls back to the named argument.
  return std::holds_alternative<std::vector<std::uint8_t>>(request.body) && !request.headers.empty();
}

Result<const Json*> present(const CommandArguments& request, std::string_view key, std::string_view expected) {
  auto value = arguments::named(request, key);
  if (!value) return std::unexpected(Error{value.error().message, "args"});
  // An absent key and an explicit null are both refused, with the expected form followed by ", got
  // nothing".
  if (*value == nullptr || (*value)->is_null()) return std::unexpected(invalid(request, key, std::string(expected) + ", got nothing"));
  return *value;
}

}  // namespace

Result<PathArguments> path_arguments(const CommandArguments& request) {
  PathArguments args;
  auto path = arguments::string(request, "path");
  if (!path) return std::unexpected(path.error());
  args.path = std::move(*path);
  auto options = arguments::named(request, "options");
  if (!options) return std::unexpected(Error{options.error().message, "args"});
  // An absent or null options argument leaves the default empty object. Anything other than an
  // object is refused.
  if (*options != nullptr && !(*options)->is_null()) {
    if (!(*options)->is_object()) return std::unexpected(invalid(request, "options", "expected an object"));
    args.options = **options;
  }
  if (auto base = args.options.find("baseDir"); base != args.options.end() && !base->is_null()) {
    // A baseDir that is not a text is refused in the same way as an unknown name. The refusal
    // shows the value as JSON.
    auto parsed = base->is_string() ? paths::parse_base(base->get_ref<const std::string&>()) : std::nullopt;
    if (!parsed)
      return std::unexpected(invalid(request, "options.baseDir",
                                     "expected a base directory such as \"Download\" or \"$DOWNLOAD\", got " + base->dump()));
    args.base_dir = parsed;
  }
  return args;
}

Result<bool> option_flag(const CommandArguments& request, const PathArguments& args,
                         std::string_view key, bool fallback) {
  auto it = args.options.find(key);
  // Absent and null both give the fallback. A value of any other type, such as the text "true", is
  // refused under "options.<key>".
  if (it == args.options.end() || it->is_null()) return fallback;
  if (!it->is_boolean()) return std::unexpected(invalid(request, "options." + std::string(key), "expected true or false"));
  return it->get<bool>();
}

Result<std::vector<std::uint8_t>> bytes_argument(const CommandArguments& request, std::string_view key) {
  constexpr std::string_view expected = "expected an array of byte values (0 to 255)";
  if (bytes_with_headers(request)) return std::get<std::vector<std::uint8_t>>(request.body);
  auto value = present(request, key, expected);
  if (!value) return std::unexpected(value.error());
  if (!(*value)->is_array()) return std::unexpected(invalid(request, key, expected));
  std::vector<std::uint8_t> bytes;
  bytes.reserve((*value)->size());
  for (const auto& b : **value) {
    // Only unsigned integers up to 255 are taken, so [1, 256] is refused, and so are negative and
    // fractional numbers. Each refusal shows the expected form, not the bad element.
    if (!b.is_number_unsigned() || b.get<std::uint64_t>() > 255) return std::unexpected(invalid(request, key, expected));
    bytes.push_back(b.get<std::uint8_t>());
  }
  return bytes;
}

}  // namespace platform::plugins::files
