/*
 * Finds the Claude Code executable, checks that it runs and is signed in with a Pro or Max
 * subscription, and serialises the result. locate_claude_binary picks a path from the override
 * variable, the fixed candidates or the bare name. claude_program resolves that path once to an
 * absolute path. probe_claude_status then runs "--version" and "auth status" against that same
 * path and fills a ClaudeStatus whose message explains any shortfall. claude_status_json writes
 * that status as the JSON answer of "claude_status".
 */
#include "platform/core/utf8.hpp"
#include "src/claude/status.hpp"

#include <sys/stat.h>

#include <cstdlib>
#include <stdexcept>

#include "platform/core/json.hpp"
#include "platform/process/run.hpp"
#include "src/claude/child_output.hpp"
#include "src/claude/text.hpp"

namespace vellumora::claude {
namespace {

constexpr std::string_view NOT_INSTALLED = "Claude Code is not installed on this Mac.";
constexpr std::string_view CANNOT_START = "Claude Code could not be started on this Mac.";
constexpr std::string_view SIGN_IN_UNCHECKED = "Claude Code sign-in could not be checked.";
constexpr std::string_view NOT_SIGNED_IN = "Claude Code is not signed in.";
constexpr std::string_view NOT_SUBSCRIPTION =
    "Claude Code must be signed in with a Claude Pro or Max account, not Console billing.";
constexpr std::string_view CHECK_FAILED = "Claude Code check failed: ";

constexpr std::string_view SUBSCRIPTION_METHOD = "claude.ai";
constexpr std::array<std::string_view, 2> SUBSCRIPTION_PLANS = {"pro", "max"};

// The variable's value when it is set and valid Unicode text.
std::optional<std::string> env_text(const char* name) {
  // A variable that is set but not valid UTF-8 is treated as unset, so callers fall back exactly
  // as if it were absent.
  const char* value = std::getenv(name);
  if (value == nullptr || !platform::utf8::is_valid(value)) return std::nullopt;
  return std::string(value);
}

// Follows symbolic links; any failure counts as no.
bool is_regular_file(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string join_home(const std::string& home, std::string_view relative) {
  std::string path = home;
  // Adds a separator only when HOME lacks one: "/home/u" and ".local/bin/claude" give
  // "/home/u/.local/bin/claude"; an empty HOME leaves the relative path as it is.
  if (!path.empty() && path.back() != '/') path += '/';
  path += relative;
  return path;
}

// Every other member keeps its default: not installed, not authenticated, no texts;
// probe_claude_status also uses this for the CANNOT_START case.
ClaudeStatus not_installed(std::string_view message) {
  ClaudeStatus status;
  status.message = std::string(message);
  return status;
}

std::optional<std::string> string_member(const platform::Json& value, const char* key) {
  if (!value.is_object()) return std::nullopt;
  auto it = value.find(key);
  if (it == value.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

bool logged_in(const platform::Json& value) {
  if (!value.is_object()) return false;
  auto it = value.find("loggedIn");
  // Only a JSON true counts; a string "true" or a missing member means not signed in.
  return it != value.end() && it->is_boolean() && it->get<bool>();
}

bool is_subscription_plan(const std::optional<std::string>& plan) {
  return plan && std::find(SUBSCRIPTION_PLANS.begin(), SUBSCRIPTION_PLANS.end(), *plan) !=
                     SUBSCRIPTION_PLANS.end();
}

// A check that ran but whose output could not be read says nothing either way: it ends the
// probe's job abnormally.
[[noreturn]] void unreadable_check(const platform::process::RunFailure& failure) {
  throw std::runtime_error(failure.error.message);
}

platform::OrderedJson text_or_null(const std::optional<std::string>& text) {
  return text ? platform::OrderedJson(*text) : platform::OrderedJson(nullptr);
}

}  // namespace

std::vector<std::string> claude_scrubbed_env() {
  return {CLAUDE_SCRUBBED_ENV.begin(), CLAUDE_SCRUBBED_ENV.end()};
}

std::string locate_claude_binary() {
  // The override is returned even when it names no regular file; only the candidates are tested
  // with stat.
  if (auto named = env_text(CLAUDE_BIN_VARIABLE)) return *named;
  const auto home = env_text("HOME");
  for (const auto& candidate : CLAUDE_BINARY_CANDIDATES) {
    // Home-relative candidates are skipped when HOME is unset or not UTF-8, which leaves only the
    // two absolute paths.
    if (candidate.under_home && !home) continue;
    std::string path =
        candidate.under_home ? join_home(*home, candidate.path) : std::string(candidate.path);
    if (is_regular_file(path)) return path;
  }
  return std::string(CLAUDE_FALLBACK_NAME);
}

platform::Result<std::string> claude_program() {
  return platform::process::resolve_program(locate_claude_binary());
}

ClaudeStatus probe_claude_status(const platform::Result<std::string>& program) {
  if (!program) return not_installed(NOT_INSTALLED);
  using Stage = platform::process::RunFailure::Stage;

  // Neither check's error output is looked at.
  using Keep = platform::process::Output::Keep;
  const platform::process::Outputs no_errors{{}, {Keep::none, {}}};
  // Unlike the sign-in check below, this run is given no variable names to remove.
  auto version = platform::process::run({*program, {"--version"}, {}, std::nullopt, std::nullopt}, no_errors);
  // An output-stage failure is tested first because it throws. Any other failed stage counts as
  // not installed, while a completed run with an unsuccessful exit counts as unable to start.
  if (!version && version.error().stage == Stage::output) unreadable_check(version.error());
  if (!version) return not_installed(NOT_INSTALLED);
  if (!version->exit.success()) return not_installed(CANNOT_START);

  ClaudeStatus status;
  status.installed = true;
  status.version = readable_output(version->out);

  auto sign_in = platform::process::run(
      {*program, {"auth", "status"}, claude_scrubbed_env(), std::nullopt, std::nullopt}, no_errors);
  if (!sign_in && sign_in.error().stage == Stage::output) unreadable_check(sign_in.error());
  // A sign-in check that could not run keeps installed true and the version text, with
  // authenticated false.
  if (!sign_in) {
    status.message = std::string(SIGN_IN_UNCHECKED);
    return status;
  }
  // Its exit status does not matter: only what it printed does. Unreadable output counts as
  // null, which has no members.
  const platform::Json answer = parse_json_output(sign_in->out).value_or(nullptr);
  const bool signed_in = logged_in(answer);
  status.auth_method = string_member(answer, "authMethod");
  status.subscription_type = string_member(answer, "subscriptionType");
  // All three conditions must hold: signed in, method exactly "claude.ai", and plan "pro" or
  // "max". For example, loggedIn true with authMethod "claude.ai" and subscriptionType "team"
  // gives NOT_SUBSCRIPTION.
  status.authenticated = signed_in && status.auth_method == SUBSCRIPTION_METHOD &&
                         is_subscription_plan(status.subscription_type);
  if (!status.authenticated) {
    // Setting the message only when not authenticated keeps the struct's rule that message is
    // absent exactly when authenticated.
    status.message = std::string(signed_in ? NOT_SUBSCRIPTION : NOT_SIGNED_IN);
  }
  return status;
}

ClaudeStatus probe_claude_status() { return probe_claude_status(claude_program()); }

ClaudeStatus run_claude_status_probe() { return probe_claude_status(); }

ClaudeStatus claude_check_failed_status(const platform::runtime::JoinError& error) {
  // The join failure's description follows the fixed prefix; every other member stays at its
  // not-installed default.
  return not_installed(std::string(CHECK_FAILED) + error.describe());
}

std::string claude_status_json(const ClaudeStatus& status) {
  platform::OrderedJson object = platform::OrderedJson::object();
  object["installed"] = status.installed;
  object["authenticated"] = status.authenticated;
  object["version"] = text_or_null(status.version);
  object["authMethod"] = text_or_null(status.auth_method);
  object["subscriptionType"] = text_or_null(status.subscription_type);
  object["message"] = text_or_null(status.message);
  // Indent -1 gives the compact form; ensure_ascii false keeps non-ASCII as UTF-8, and the replace
  // handler substitutes U+FFFD for invalid UTF-8 instead of throwing.
  return object.dump(-1, ' ', false, platform::OrderedJson::error_handler_t::replace);
}

}  // namespace vellumora::claude
