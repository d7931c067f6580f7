#include "src/claude/generation.hpp"

#include <span>
#include <string_view>

#include "platform/paths/temp_directory.hpp"
#include "platform/process/run.hpp"
#include "src/claude/child_output.hpp"
#include "src/claude/status.hpp"

namespace vellumora::claude {
namespace {

constexpr std::string_view SIGN_IN_FIRST =
    "Sign in to Claude Code with a Claude Pro or Max account before using subscription access.";
constexpr std::string_view CANNOT_START =
    "Claude Code could not be started. Check the Mac app setup.";
constexpr std::string_view DID_NOT_COMPLETE = "Claude Code did not complete the Vellumora task";
constexpr std::string_view UNREADABLE = "Claude Code returned an unreadable response.";
constexpr std::string_view NO_RESULT = "Claude Code returned no story result.";
constexpr std::string_view COULD_NOT_START_TASK = "Claude task could not start: ";

// How much of a failed run's error output reaches the user, in characters.
constexpr std::size_t ERROR_EXCERPT_CHARS = 500;

GenerationOutcome failure(std::string_view message) {
  return {GenerationOutcome::Kind::failure, std::string(message)};
}

GenerationOutcome failed_run(std::string excerpt) {
  if (excerpt.empty()) return failure(std::string(DID_NOT_COMPLETE) + ".");
  return failure(std::string(DID_NOT_COMPLETE) + ": " + excerpt);
}

GenerationOutcome read_result(const std::vector<std::uint8_t>& out) {
  auto value = parse_json_output(out);
  if (!value) return failure(UNREADABLE);
  if (!value->is_object()) return failure(NO_RESULT);
  auto result = value->find("result");
  if (result == value->end() || !result->is_string()) return failure(NO_RESULT);
  return {GenerationOutcome::Kind::answer, result->get<std::string>()};
}

}  // namespace

std::vector<std::string> claude_generation_arguments(const ClaudeGenerateRequest& request) {
  return {"--print",          "--safe-mode",
          "--no-chrome",      "--tools",
          "",                 "--permission-mode",
          "dontAsk",          "--no-session-persistence",
          "--output-format",  "json",
          "--model",          request.model,
          "--system-prompt",  request.system,
          "--",               request.user};
}

ClaudeGenerationCall claude_generation_call(const ClaudeGenerateRequest& request) {
  ClaudeGenerationCall call{claude_generation_arguments(request), std::nullopt};
  if (request.user.size() < platform::process::MAX_ARGUMENT_BYTES) return call;
  // Print mode reads its prompt from standard input, unchanged, when no argument follows "--".
  call.input = std::move(call.args.back());
  call.args.pop_back();
  return call;
}

GenerationOutcome run_claude_generation(ClaudeGenerateRequest request) {
  // One lookup, made absolute before anything starts: the run changes its directory, and must
  // still start the very file that the checks approved.
  const auto program = claude_program();
  // Only a qualifying subscription sign-in lets a run start; why it does not qualify is for
  // "claude_status" to say.
  if (!program || !probe_claude_status(program).authenticated) return failure(SIGN_IN_FIRST);

  // A NUL cannot be passed as an argument, so the text is refused whichever way it would go.
  if (request.user.find('\0') != std::string::npos) return failure(CANNOT_START);
  auto call = claude_generation_call(request);
  platform::process::RunOptions options{*program, std::move(call.args), claude_scrubbed_env(),
                                        platform::paths::system_temp_directory(),
                                        std::move(call.input)};
  // Only what the answer can use is kept: the error output's excerpt, and the standard output
  // of a run that succeeds.
  using Keep = platform::process::Output::Keep;
  OutputExcerpt excerpt(ERROR_EXCERPT_CHARS);
  const platform::process::Outputs outputs{
      {Keep::on_success, {}},
      {Keep::none, [&excerpt](std::span<const std::uint8_t> piece) { excerpt.take(piece); }}};
  auto run = platform::process::run(options, outputs);
  if (!run) {
    // A run whose output could not be read did run: it did not complete, whatever it wrote.
    if (run.error().stage == platform::process::RunFailure::Stage::output) {
      return failure(std::string(DID_NOT_COMPLETE) + ".");
    }
    return failure(CANNOT_START);
  }
  // A failed run's standard output, and a successful run's error output, are not looked at.
  if (!run->exit.success()) return failed_run(std::move(excerpt).finish());
  return read_result(run->out);
}

std::string claude_task_join_failure(const platform::runtime::JoinError& error) {
  return std::string(COULD_NOT_START_TASK) + error.describe();
}

}  // namespace vellumora::claude
