#pragma once
// The tasks of the page commands "claude_status" and "claude_generate". The dispatcher starts
// them with platform::runtime::spawn_detached; each answers its reply exactly once, unless the
// runtime shuts down first. Claude Code itself runs on the blocking pool.
#include "platform/channel/command.hpp"
#include "platform/runtime/runtime.hpp"

namespace vellumora::claude {

// Reads no arguments; always answers a success value: the status object.
platform::runtime::Task<void> claude_status(platform::CommandReply reply);

// Decodes and validates the argument "request" of `body`, runs Claude Code once and answers the
// text of its "result", or fails with a sentence saying why there is none. Takes only what it
// reads, so nothing of the calling web view travels to the threads it runs on.
platform::runtime::Task<void> claude_generate(platform::InvokeBody body,
                                              platform::CommandReply reply);

}  // namespace vellumora::claude
