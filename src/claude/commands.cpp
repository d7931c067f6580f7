/*
 * Runs the two Claude page commands. Each does its blocking work through spawn_blocking, awaits
 * the job and answers its reply once, turning a failed join into an answer as well.
 */
#include "src/claude/commands.hpp"

#include <utility>

#include "src/claude/generation.hpp"
#include "src/claude/request.hpp"
#include "src/claude/status.hpp"

namespace vellumora::claude {
namespace {

constexpr std::string_view GENERATE_COMMAND = "claude_generate";
constexpr std::string_view REQUEST_KEY = "request";

void reject_argument(platform::CommandReply& reply, std::string_view description) {
  reply.reject(platform::invalid_args(REQUEST_KEY, GENERATE_COMMAND, description));
}

}  // namespace

platform::runtime::Task<void> claude_status(platform::CommandReply reply) {
  auto job = platform::runtime::spawn_blocking(run_claude_status_probe);
  auto probed = co_await job;
  // A probe that fails to join still yields a status, built from the join error.
  ClaudeStatus status = probed ? std::move(*probed) : claude_check_failed_status(probed.error());
  // Written as text: the member order of the object is part of the answer.
  reply.resolve_raw(claude_status_json(status));
}

platform::runtime::Task<void> claude_generate(platform::InvokeBody body,
                                              platform::CommandReply reply) {
  // Bad or missing arguments are rejected with invalid_args naming "request" and
  // "claude_generate". Each rejection returns at once, so the reply is answered only once.
  const platform::CommandArguments args{std::string(GENERATE_COMMAND), std::move(body)};
  auto argument = platform::arguments::require(args, REQUEST_KEY);
  if (!argument) {
    reject_argument(reply, argument.error().message);
    co_return;
  }
  auto decoded = decode_claude_generate_request(**argument);
  if (!decoded) {
    reject_argument(reply, decoded.error());
    co_return;
  }
  if (auto invalid = validate_claude_generate_request(*decoded)) {
    reply.reject(*invalid);
    co_return;
  }

  // The decoded request is moved into the job, which owns it while it runs on the blocking pool.
  auto job = platform::runtime::spawn_blocking(
      [owned = std::move(*decoded)]() mutable { return run_claude_generation(std::move(owned)); });
  auto joined = co_await job;
  if (!joined) {
    reply.reject(claude_task_join_failure(joined.error()));
  } else if (joined->kind == GenerationOutcome::Kind::answer) {
    reply.resolve(joined->text);
  } else {
    reply.reject(joined->text);
  }
}

}  // namespace vellumora::claude
