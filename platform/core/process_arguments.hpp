#pragma once
#include <string>
#include <vector>

namespace platform {

// The process's command-line arguments after the program name, as the system recorded them.
std::vector<std::string> process_arguments();

}  // namespace platform
