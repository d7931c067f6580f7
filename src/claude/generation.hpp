#pragma once
// One Claude Code generation run for "claude_generate", behind the subscription sign-in check.
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/join_error.hpp"
#include "src/claude/request.hpp"

namespace vellumora::claude {

// The answer is the text of Claude Code's top-level "result"; a failure is a sentence for the
// user.
struct GenerationOutcome {
  enum class Kind { answer, failure };
  Kind kind = Kind::failure;
  std::string text;
};

// Print mode with JSON output, no tools, no session kept; "--" ends the options so a task text
// that begins with "-" is still read as the prompt. Each text of the request is one whole
// argument, passed unchanged.
std::vector<std::string> claude_generation_arguments(const ClaudeGenerateRequest& request);

// How the run is given the request: the arguments above, except that a task text too long to be
// one argument on this system (platform::process::MAX_ARGUMENT_BYTES, its NUL included) is left
// out of them and written to standard input instead. Claude Code reads either form as the same
// prompt; the argument form is kept wherever it fits.
struct ClaudeGenerationCall {
  std::vector<std::string> args;
  std::optional<std::string> input;
};
ClaudeGenerationCall claude_generation_call(const ClaudeGenerateRequest& request);

// The blocking job: the sign-in probe, then one run of Claude Code in the system's temporary
// directory (platform::paths::system_temp_directory) without the provider variables, waited
// for without a time limit. The probe and the run start the same absolute path, taken once.
GenerationOutcome run_claude_generation(ClaudeGenerateRequest request);

// What "claude_generate" answers when its job did not complete.
std::string claude_task_join_failure(const platform::runtime::JoinError& error);

}  // namespace vellumora::claude
