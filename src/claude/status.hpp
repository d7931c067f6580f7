#pragma once
// Where Claude Code is, and whether it is installed and signed in with a subscription that may
// be used: the answer of "claude_status", and the gate in front of every generation run.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/error.hpp"
#include "platform/runtime/join_error.hpp"

namespace vellumora::claude {

// Member order is the order "claude_status" writes. Invariants: `message` is absent exactly
// when `authenticated`; `authenticated` implies `installed`; not `installed` leaves the three
// Claude Code texts absent.
struct ClaudeStatus {
  bool installed = false;
  bool authenticated = false;
  std::optional<std::string> version;
  std::optional<std::string> auth_method;
  std::optional<std::string> subscription_type;
  std::optional<std::string> message;

  friend bool operator==(const ClaudeStatus&, const ClaudeStatus&) = default;
};

// Provider settings that would take a run away from the subscription sign-in; removed, in this
// order, from the sign-in check's and the generation run's environment. Names only: their
// values are never read.
inline constexpr std::array<std::string_view, 6> CLAUDE_SCRUBBED_ENV = {
    "ANTHROPIC_API_KEY",      "ANTHROPIC_AUTH_TOKEN",   "ANTHROPIC_BASE_URL",
    "CLAUDE_CODE_USE_BEDROCK", "CLAUDE_CODE_USE_VERTEX", "CLAUDE_CODE_USE_FOUNDRY"};

// Names the executable when set to valid Unicode text, which is then used unchanged.
inline constexpr char CLAUDE_BIN_VARIABLE[] = "VELLUMORA_CLAUDE_BIN";

struct ClaudeBinaryCandidate {
  std::string_view path;
  bool under_home;  // relative to HOME, and only looked at when HOME is valid Unicode text
};

// Where Claude Code is looked for when VELLUMORA_CLAUDE_BIN names nothing, in order.
inline constexpr std::array<ClaudeBinaryCandidate, 4> CLAUDE_BINARY_CANDIDATES = {{
    {"/opt/homebrew/bin/claude", false},
    {"/usr/local/bin/claude", false},
    {".local/bin/claude", true},
    {".claude/local/claude", true},
}};

// Used when no candidate is a regular file; the system then looks it up along PATH.
inline constexpr std::string_view CLAUDE_FALLBACK_NAME = "claude";

std::vector<std::string> claude_scrubbed_env();

// Reads only the environment and file status; repeats the whole search on every call.
std::string locate_claude_binary();

// locate_claude_binary's answer as the absolute path of the file it starts from our working
// directory (platform::process::resolve_program). Taken once per call, so that both checks and
// the generation run start that same file wherever they run.
platform::Result<std::string> claude_program();

// Runs the version check and then the sign-in check of `program`, each to its end, without a
// time limit; a program that could not be resolved is not installed. Blocks: call it on a
// thread of the blocking pool. Problems become `message`, except that a check whose output
// cannot be read throws, which ends the probe's job abnormally.
ClaudeStatus probe_claude_status(const platform::Result<std::string>& program);
// The same for claude_program().
ClaudeStatus probe_claude_status();

// The blocking job of "claude_status".
ClaudeStatus run_claude_status_probe();

// The status when the probe job did not complete.
ClaudeStatus claude_check_failed_status(const platform::runtime::JoinError& error);

// The compact JSON object with all six members in declaration order, absent texts as null.
std::string claude_status_json(const ClaudeStatus& status);

}  // namespace vellumora::claude
