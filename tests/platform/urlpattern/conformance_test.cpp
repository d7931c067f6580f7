// The web-platform-tests data for URL patterns, run through the C++ API. Entries that cannot
// pass here are listed in `known_differences` with the reason; the rest must pass.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "platform/core/json.hpp"
#include "platform/url/url.hpp"
#include "platform/urlpattern/url_pattern.hpp"

namespace platform::urlpattern {
namespace {

// Entries that do not run here, each with its reason. All of them expect an error from a call
// shape that the C++ signatures cannot make. No entry of the data needs a regexp that RE2
// cannot express; such patterns are covered in regexp_translation_test.cpp.
struct KnownDifference {
  const char* pattern;  // the entry's "pattern", as compact JSON
  const char* inputs;   // the entry's "inputs" as compact JSON, or nullptr for any
  const char* reason;
};

const KnownDifference known_differences[] = {
    {R"([{"pathname":"/foo"},"https://example.com"])", nullptr,
     "an init dictionary with a separate base URL: compile(init) has no base argument"},
    {R"([{"pathname":"/foo/bar"}])", R"([{"pathname":"/foo/bar"},"https://example.com"])",
     "exec of an init dictionary with a separate base URL: exec(init) has no base argument"},
    {R"(["/foo?bar#baz",{"ignoreCase":true},"https://example.com:8080"])", nullptr,
     "options before the base URL: the C++ signature fixes the order"},
};

std::string key_of(const KnownDifference& d) { return std::string(d.pattern) + " " + (d.inputs ? d.inputs : "*"); }

const KnownDifference* find_difference(const std::string& pattern, const std::string& inputs) {
  for (const auto& d : known_differences) {
    if (pattern == d.pattern && (d.inputs == nullptr || inputs == d.inputs)) return &d;
  }
  return nullptr;
}

// nlohmann::json refuses lone UTF-16 surrogates, which some entries carry on purpose.
// The URL pattern API reads its strings as USVString, which turns each into U+FFFD.
std::string replace_lone_surrogates(const std::string& text) {
  auto unit_at = [&](std::size_t i) -> int {
    if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u') return -1;
    return std::stoi(text.substr(i + 2, 4), nullptr, 16);
  };
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out.push_back(text[i]);
      continue;
    }
    const int unit = unit_at(i);
    if (unit < 0) {  // some other escape: copy it whole
      out.append(text, i, 2);
      ++i;
      continue;
    }
    const bool lead = unit >= 0xD800 && unit <= 0xDBFF;
    const bool trail = unit >= 0xDC00 && unit <= 0xDFFF;
    const int next = unit_at(i + 6);
    if (lead && next >= 0xDC00 && next <= 0xDFFF) {
      out.append(text, i, 12);
      i += 11;
    } else if (lead || trail) {
      out += "\\uFFFD";
      i += 5;
    } else {
      out.append(text, i, 6);
      i += 5;
    }
  }
  return out;
}

Json load_entries() {
  std::ifstream file(VELLUMORA_TESTDATA_DIR "/wpt/urlpatterntestdata.json");
  std::stringstream text;
  text << file.rdbuf();
  return Json::parse(replace_lone_surrogates(text.str()));
}

const char* const components[] = {"protocol", "username", "password", "hostname",
                                  "port",     "pathname", "search",   "hash"};

UrlPatternInit init_from(const Json& j) {
  UrlPatternInit init;
  auto take = [&](const char* key, std::optional<std::string>& field) {
    if (j.contains(key)) field = j[key].get<std::string>();
  };
  take("protocol", init.protocol);
  take("username", init.username);
  take("password", init.password);
  take("hostname", init.hostname);
  take("port", init.port);
  take("pathname", init.pathname);
  take("search", init.search);
  take("hash", init.hash);
  take("baseURL", init.base_url);
  return init;
}

const std::string& pattern_component(const UrlPattern& p, const std::string& c) {
  if (c == "protocol") return p.protocol();
  if (c == "username") return p.username();
  if (c == "password") return p.password();
  if (c == "hostname") return p.hostname();
  if (c == "port") return p.port();
  if (c == "pathname") return p.pathname();
  if (c == "search") return p.search();
  return p.hash();
}

const UrlPatternComponentResult& result_component(const UrlPatternResult& r, const std::string& c) {
  if (c == "protocol") return r.protocol;
  if (c == "username") return r.username;
  if (c == "password") return r.password;
  if (c == "hostname") return r.hostname;
  if (c == "port") return r.port;
  if (c == "pathname") return r.pathname;
  if (c == "search") return r.search;
  return r.hash;
}

bool is_options(const Json& j) { return j.is_object() && j.contains("ignoreCase"); }

// Nullopt when the call shape has no C++ counterpart.
std::optional<Result<UrlPattern>> compile_entry(const Json& pattern) {
  UrlPatternOptions options;
  if (!pattern.empty() && is_options(pattern.back())) options.ignore_case = pattern.back()["ignoreCase"].get<bool>();
  const std::size_t args = pattern.size() - (!pattern.empty() && is_options(pattern.back()) ? 1 : 0);
  if (args == 0) return UrlPattern::compile(UrlPatternInit{}, options);
  const Json& first = pattern[0];
  if (first.is_object() && !is_options(first)) {
    if (args != 1) return std::nullopt;
    return UrlPattern::compile(init_from(first), options);
  }
  if (!first.is_string()) return std::nullopt;
  const std::string text = first.get<std::string>();
  if (args == 1) return UrlPattern::compile(text, std::nullopt, options);
  if (args == 2 && pattern[1].is_string()) return UrlPattern::compile(text, pattern[1].get<std::string>(), options);
  return std::nullopt;
}

bool earlier_component_given(const Json& dict, const std::string& component) {
  static const std::map<std::string, std::vector<std::string>> earlier = {
      {"protocol", {}},
      {"username", {}},
      {"password", {}},
      {"hostname", {"protocol"}},
      {"port", {"protocol", "hostname"}},
      {"pathname", {"protocol", "hostname", "port"}},
      {"search", {"protocol", "hostname", "port", "pathname"}},
      {"hash", {"protocol", "hostname", "port", "pathname", "search"}},
  };
  for (const auto& c : earlier.at(component)) {
    if (dict.contains(c)) return true;
  }
  return false;
}

// What the web-platform-tests harness expects of a component the entry does not spell out.
std::string implied_pattern_component(const Json& entry, const std::string& component) {
  const Json& pattern = entry["pattern"];
  if (entry.contains("exactly_empty_components")) {
    for (const auto& c : entry["exactly_empty_components"]) {
      if (c == component) return "";
    }
  }
  std::optional<url::Url> base;
  if (!pattern.empty() && pattern[0].is_object() && pattern[0].contains("baseURL")) {
    if (auto u = url::parse(pattern[0]["baseURL"].get<std::string>())) base = *u;
  } else if (pattern.size() > 1 && pattern[1].is_string()) {
    if (auto u = url::parse(pattern[1].get<std::string>())) base = *u;
  }
  if (!pattern.empty() && pattern[0].is_object() && !is_options(pattern[0])) {
    const Json& dict = pattern[0];
    if (dict.contains(component) && !dict[component].get<std::string>().empty()) {
      return dict[component].get<std::string>();
    }
    if (earlier_component_given(dict, component)) return "*";
  }
  if (base && component != "username" && component != "password") {
    if (component == "protocol") return base->scheme;
    if (component == "hostname") return base->hostname();
    if (component == "port") return base->port();
    if (component == "pathname") return base->pathname();
    if (component == "search") return base->query.value_or("");
    if (component == "hash") return base->fragment.value_or("");
  }
  return "*";
}

// Nullopt when the call shape has no C++ counterpart.
std::optional<std::optional<UrlPatternResult>> exec_entry(const UrlPattern& p, const Json& inputs, bool& tested) {
  if (inputs.empty()) {
    tested = p.test(UrlPatternInit{});
    return p.exec(UrlPatternInit{});
  }
  if (inputs[0].is_object()) {
    if (inputs.size() != 1) return std::nullopt;
    const UrlPatternInit init = init_from(inputs[0]);
    tested = p.test(init);
    return p.exec(init);
  }
  const std::string url = inputs[0].get<std::string>();
  std::optional<std::string> base;
  if (inputs.size() > 1) base = inputs[1].get<std::string>();
  tested = p.test(url, base);
  return p.exec(url, base);
}

// Returns the mismatches of one entry; empty when it passes.
std::vector<std::string> run_entry(const Json& entry) {
  std::vector<std::string> problems;
  const Json& pattern = entry["pattern"];
  const bool expect_error = entry.contains("expected_obj") && entry["expected_obj"] == "error";
  auto compiled = compile_entry(pattern);
  if (!compiled) {
    problems.push_back("call shape has no C++ counterpart");
    return problems;
  }
  if (expect_error) {
    if (*compiled) problems.push_back("compiled, but an error was expected");
    return problems;
  }
  if (!*compiled) {
    problems.push_back("compile failed: " + compiled->error().message);
    return problems;
  }
  const UrlPattern& p = **compiled;
  for (const std::string component : components) {
    std::string expected;
    if (entry.contains("expected_obj") && entry["expected_obj"].contains(component)) {
      expected = entry["expected_obj"][component].get<std::string>();
    } else {
      expected = implied_pattern_component(entry, component);
    }
    if (pattern_component(p, component) != expected) {
      problems.push_back(component + " pattern is '" + pattern_component(p, component) + "', expected '" + expected +
                         "'");
    }
  }
  if (!entry.contains("expected_match")) return problems;
  const Json& expected_match = entry["expected_match"];
  const Json inputs = entry.contains("inputs") ? entry["inputs"] : Json::array();
  if (expected_match == "error") {
    problems.push_back("an exec error was expected");
    return problems;
  }
  bool tested = false;
  auto executed = exec_entry(p, inputs, tested);
  if (!executed) {
    problems.push_back("exec call shape has no C++ counterpart");
    return problems;
  }
  const std::optional<UrlPatternResult>& result = *executed;
  if (tested != result.has_value()) problems.push_back("test() and exec() disagree");
  if (expected_match.is_null()) {
    if (result) problems.push_back("matched, but no match was expected");
    return problems;
  }
  if (!result) {
    problems.push_back("did not match, but a match was expected");
    return problems;
  }
  for (const std::string component : components) {
    Json expected;
    if (expected_match.contains(component)) {
      expected = expected_match[component];
    } else {
      expected = {{"input", ""}, {"groups", Json::object()}};
      bool exactly_empty = false;
      if (entry.contains("exactly_empty_components")) {
        for (const auto& c : entry["exactly_empty_components"]) exactly_empty |= c == component;
      }
      if (!exactly_empty) expected["groups"]["0"] = "";
    }
    const UrlPatternComponentResult& actual = result_component(*result, component);
    Json actual_groups = Json::object();
    for (const auto& [name, value] : actual.groups) actual_groups[name] = value ? Json(*value) : Json(nullptr);
    if (actual.input != expected["input"].get<std::string>() || actual_groups != expected["groups"]) {
      problems.push_back(component + " matched '" + actual.input + "' with groups " + actual_groups.dump() +
                         ", expected " + expected.dump());
    }
  }
  return problems;
}

TEST(UrlPatternConformance, EveryEntryPassesOrIsListedWithItsReason) {
  const Json entries = load_entries();
  ASSERT_GT(entries.size(), 300u);
  std::map<std::string, bool> listed_seen;
  for (const auto& entry : entries) {
    const std::string pattern = entry["pattern"].dump();
    const std::string inputs = entry.contains("inputs") ? entry["inputs"].dump() : "(none)";
    if (const KnownDifference* known = find_difference(pattern, inputs)) {
      listed_seen[key_of(*known)] = true;
      continue;
    }
    for (const std::string& problem : run_entry(entry)) {
      ADD_FAILURE() << "pattern " << pattern << " inputs " << inputs << ": " << problem;
    }
  }
  for (const auto& d : known_differences) {
    EXPECT_TRUE(listed_seen.count(key_of(d))) << "listed entry not in the data: " << key_of(d);
  }
}

}  // namespace
}  // namespace platform::urlpattern
