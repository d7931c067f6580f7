#pragma once
// Where a child process is started to keep its scratch files out of the user's way.
#include <string>

namespace platform::paths {

// TMPDIR when set, taken unchanged even when empty or relative; else the per-user temporary
// directory where the system has one; else "/tmp". Unlike the "$TEMP" base, nothing is
// checked or normalised: the child gets what the environment says.
std::string system_temp_directory();

}  // namespace platform::paths
