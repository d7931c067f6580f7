#pragma once
// Time stamps of the start-up steps, for the start-up profile in bench/. Built only with the
// VELLUMORA_STARTUP_TRACE build setting; otherwise a mark is nothing at all and no variable is
// read. When built, it is off unless the variable VELLUMORA_STARTUP_TRACE names a file to append
// to ("1": standard error); the variable is read once per process, so a mark costs one branch
// when tracing is off. Web processes inherit the variable, so their steps land in the same file.
#include <string_view>

namespace platform {

#if VELLUMORA_WITH_STARTUP_TRACE
// Appends "<CLOCK_MONOTONIC ns> <pid> <step>" as one write, so processes can share the file.
void startup_mark(std::string_view step);
#else
inline void startup_mark(std::string_view) {}
#endif

}  // namespace platform
