// What a failed generation run costs in memory when Claude Code writes a great deal: the rise
// of this process's peak resident set over a run, for an ordinary failed run and for runs that
// write 200 MB of error output or of standard output before they fail.
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "src/claude/generation.hpp"

namespace {

namespace fs = std::filesystem;

// A field of /proc/self/status, in KiB.
long status_kib(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string prefix = std::string(field) + ":";
  while (std::getline(status, line)) {
    if (line.starts_with(prefix)) return std::stol(line.substr(prefix.size()));
  }
  return -1;
}

// Lowers the peak to what is resident now, so each run's rise is its own.
bool reset_peak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  return static_cast<bool>(clear.flush());
}

void write_big(const fs::path& path, char fill, std::size_t bytes) {
  std::ofstream out(path, std::ios::binary);
  const std::string block(1 << 20, fill);
  for (std::size_t done = 0; done < bytes; done += block.size()) out << block;
}

struct Case {
  const char* name;
  const char* stdout_file;  // or null
  const char* stderr_file;  // or null
};

}  // namespace

int main() {
  const auto scratch = fs::temp_directory_path() / "vlm-claude-memory-bench";
  fs::create_directories(scratch / "tmp");
  constexpr std::size_t BIG = 200'000'000;
  write_big(scratch / "big-err.txt", 'e', BIG);
  write_big(scratch / "big-out.txt", 'o', BIG);
  ::setenv("VELLUMORA_CLAUDE_BIN", FAKE_CLAUDE_PATH, 1);
  ::setenv("TMPDIR", (scratch / "tmp").c_str(), 1);
  ::unsetenv("FAKE_CLAUDE_DUMP_DIR");
  ::setenv("FAKE_CLAUDE_RUN_EXIT", "1", 1);
  ::setenv("FAKE_CLAUDE_RUN_STDERR", "Error: the task failed\n", 1);

  const std::string err = (scratch / "big-err.txt").string();
  const std::string out = (scratch / "big-out.txt").string();
  const Case cases[] = {
      {"ordinary failed run", nullptr, nullptr},
      {"200 MB of error output", nullptr, err.c_str()},
      {"200 MB of standard output", out.c_str(), nullptr},
      {"200 MB of both", out.c_str(), err.c_str()},
  };
  const vellumora::claude::ClaudeGenerateRequest request{"You write scenes.", "Write scene one.",
                                                        "sonnet", "bench"};
  (void)vellumora::claude::run_claude_generation(request);  // libraries and caches warm
  std::printf("%-28s %14s %12s\n", "failed run", "peak rise MiB", "answer bytes");
  for (const auto& c : cases) {
    if (c.stdout_file) ::setenv("FAKE_CLAUDE_RUN_STDOUT_FILE", c.stdout_file, 1);
    else ::unsetenv("FAKE_CLAUDE_RUN_STDOUT_FILE");
    if (c.stderr_file) ::setenv("FAKE_CLAUDE_RUN_STDERR_FILE", c.stderr_file, 1);
    else ::unsetenv("FAKE_CLAUDE_RUN_STDERR_FILE");
    if (!reset_peak()) {
      std::fprintf(stderr, "cannot reset the peak resident set (/proc/self/clear_refs)\n");
      return 1;
    }
    const long before = status_kib("VmRSS");
    const auto outcome = vellumora::claude::run_claude_generation(request);
    const long peak = status_kib("VmHWM");
    std::printf("%-28s %14.1f %12zu\n", c.name, static_cast<double>(peak - before) / 1024.0,
                outcome.text.size());
  }
  fs::remove_all(scratch);
  return 0;
}
