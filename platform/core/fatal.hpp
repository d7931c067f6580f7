#pragma once
// Start-up failures: the standard failure report on standard error, then abort.
#include <source_location>
#include <string_view>

namespace platform {

// Writes "thread '<name>' panicked at <file>:<line>:<column>:\n<message>\n" to standard error
// and aborts the process. Safe to call from any thread.
[[noreturn]] void fatal(std::string_view message,
                        std::source_location where = std::source_location::current());

// The calling thread's name as the system knows it ("<unnamed>" when it has none); the main
// thread is "main".
std::string current_thread_name();

}  // namespace platform
