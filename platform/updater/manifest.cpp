/*
 * Reads an update manifest in two passes and decides whether it offers this build an update. First
 * a SAX walk through MemberNames rejects repeated member names and reports where the text stops
 * being JSON. Then the shared reader builds the document, and read_manifest checks each member in
 * turn. read_package checks each platform entry, including its address. check_manifest parses the
 * current version first, then reads the manifest, compares versions and picks this platform's
 * package.
 */
#include "platform/updater/manifest.hpp"

#include <set>
#include <vector>

#include "platform/core/json.hpp"
#include "platform/core/json_text.hpp"
#include "platform/updater/address.hpp"
#include "platform/updater/timestamp.hpp"

namespace platform::updater {
namespace {

// Every message reads as one sentence: "has no \"version\"" becomes "the update manifest has no
// \"version\"".
auto manifest_error(std::string what) { return fail("the update manifest " + what, "updater"); }

// An optional text member: absent and null are not given.
Result<std::optional<std::string>> optional_text(const Json& doc, const char* key) {
  auto it = doc.find(key);
  // An absent member and a JSON null both give an empty optional; any other non-text value, such
  // as a number, is a failure.
  if (it == doc.end() || it->is_null()) return std::optional<std::string>();
  if (!it->is_string()) return manifest_error(std::string("member \"") + key + "\" is not a text");
  return std::optional<std::string>(it->get<std::string>());
}

// Both members must be text, checked "url" first, so an entry lacking both reports "url"; the
// stored address is the one check_update_address returns, not the raw text.
Result<PackageLink> read_package(const std::string& key, const Json& entry) {
  const std::string where = "platform \"" + key + "\"";
  if (!entry.is_object()) return manifest_error(where + " is not an object");
  PackageLink link;
  for (auto [member, field] : {std::pair{"url", &link.url}, std::pair{"signature", &link.signature}}) {
    auto it = entry.find(member);
    if (it == entry.end()) return manifest_error(where + " has no \"" + member + "\"");
    if (!it->is_string()) return manifest_error(where + " member \"" + member + "\" is not a text");
    *field = it->get<std::string>();
  }
  auto url = check_update_address(link.url, "the update manifest's package address for " + where);
  if (!url) return std::unexpected(url.error());
  link.url = std::move(*url);
  return link;
}

// Walks the text once and names the first repeated member name of an object, or where the text
// stops being JSON; none when it reads through.
class MemberNames : public nlohmann::json_sax<Json> {
 public:
  // Set by key or parse_error, which then return false and stop the walk, so only the first
  // problem is kept.
  std::optional<std::string> trouble;

  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  // Each object gets its own set of names, so {"a":{"a":1}} passes while {"a":1,"a":2} does not.
  bool start_object(std::size_t) override {
    open_.emplace_back();
    return true;
  }
  bool key(string_t& name) override {
    // A false second from insert means the name is already in the innermost open object.
    if (open_.back().insert(name).second) return true;
    trouble = "holds the member \"" + name + "\" twice in one object";
    return false;
  }
  bool end_object() override {
    // Popping at each object's end keeps the stack matched to the nesting, so back() in key is
    // always the object the name belongs to.
    open_.pop_back();
    return true;
  }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  bool parse_error(std::size_t byte, const std::string&, const nlohmann::detail::exception& e) override {
    // The reader signals a number beyond its range with out_of_range; every other error is
    // reported by byte offset.
    if (dynamic_cast<const nlohmann::detail::out_of_range*>(&e)) trouble = "holds a number too large to read";
    else trouble = "is not valid JSON (at byte " + std::to_string(byte) + ")";
    return false;
  }

 private:
  std::vector<std::set<std::string>> open_;
};

std::optional<std::string> first_trouble(std::string_view text) {
  MemberNames names;
  // The return value is not needed: trouble stays empty only when the walk read through.
  Json::sax_parse(text.begin(), text.end(), &names);
  return names.trouble;
}

}  // namespace

// The key is a macro, fixed when this build is compiled.
std::string_view platform_key() { return VELLUMORA_PLATFORM_KEY; }

Result<Manifest> read_manifest(std::string_view text) {
  // The shared reader decides what is one JSON text; this pass adds what it lets through (a
  // repeated member name, where the reader would keep the last) and says where a text breaks.
  if (auto trouble = first_trouble(text)) return manifest_error(*trouble);
  // The first pass only looks and builds nothing, so the document still has to be parsed; a text
  // it let through but this reader refuses gets the plain message.
  auto parsed_doc = parse_json_text(text);
  if (!parsed_doc) return manifest_error("is not valid JSON");
  Json doc = std::move(*parsed_doc);
  if (!doc.is_object()) return manifest_error("is not a JSON object");
  Manifest m;
  // The exact text is kept, unchanged from what arrived.
  m.raw_json = std::string(text);

  auto version = doc.find("version");
  if (version == doc.end()) return manifest_error("has no \"version\"");
  if (!version->is_string()) return manifest_error("member \"version\" is not a text");
  m.version_text = version->get<std::string>();
  auto parsed = parse_version(m.version_text);
  if (!parsed) return manifest_error("member \"version\" is " + parsed.error().message);
  m.version = std::move(*parsed);

  auto notes = optional_text(doc, "notes");
  if (!notes) return std::unexpected(notes.error());
  m.notes = std::move(*notes);
  auto date = optional_text(doc, "pub_date");
  if (!date) return std::unexpected(date.error());
  // The date is checked only when given.
  if (*date && !is_rfc3339_date_time(**date))
    return manifest_error("member \"pub_date\" is not an RFC 3339 date and time: \"" + **date + "\"");
  m.pub_date = std::move(*date);

  auto platforms = doc.find("platforms");
  if (platforms == doc.end()) return manifest_error("has no \"platforms\"");
  if (!platforms->is_object()) return manifest_error("member \"platforms\" is not an object");
  // Names here are already unique, thanks to the first pass, so emplace never drops a duplicate;
  // the first bad entry ends the read.
  for (const auto& [key, entry] : platforms->items()) {
    auto link = read_package(key, entry);
    if (!link) return std::unexpected(link.error());
    m.platforms.emplace(key, std::move(*link));
  }
  return m;
}

Result<std::optional<Update>> check_manifest(std::string_view text, std::string_view current_version,
                                             std::string_view platform) {
  // The current version is checked before the manifest, so a bad current version is reported even
  // when the manifest is also malformed.
  auto current = parse_version(current_version);
  if (!current) return fail("the current version is " + current.error().message, "updater");
  auto manifest = read_manifest(text);
  if (!manifest) return std::unexpected(manifest.error());
  // Equal or older gives none: a manifest at 1.2.0 offers nothing to 1.2.0. A missing platform
  // package is none too, not a failure.
  if (compare(manifest->version, *current) <= 0) return std::optional<Update>();
  auto package = manifest->platforms.find(std::string(platform));
  if (package == manifest->platforms.end()) return std::optional<Update>();
  // The version is written back through to_string rather than copied from version_text; the other
  // members move out of the local manifest.
  return std::optional<Update>(Update{
      .current_version = std::string(current_version),
      .version = to_string(manifest->version),
      .pub_date = std::move(manifest->pub_date),
      .notes = std::move(manifest->notes),
      .raw_json = std::move(manifest->raw_json),
      .package = std::move(package->second),
  });
}

std::string release_comment(std::string_view version, std::string_view platform) {
  // For example, ("1.4.0", "linux-x86_64") gives "vellumora 1.4.0 linux-x86_64".
  return "vellumora " + std::string(version) + " " + std::string(platform);
}

}  // namespace platform::updater
