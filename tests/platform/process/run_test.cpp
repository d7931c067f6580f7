/*
 * Exercises run, which starts a program with standard input from the options' input or the null
 * device, drains standard output and error together, and returns either a Completed with both
 * streams and an Exit or a RunFailure with the stage it stopped at. It also exercises
 * resolve_program, which turns a program name into an absolute path. ScopedEnv, TempDir and
 * InDirectory change process-wide state and undo it in their destructors, so tests rely on reverse
 * destruction order. 20 MB streams outgrow any pipe buffer.
 */
#include "platform/process/run.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <string>

namespace platform::process {
namespace {

namespace fs = std::filesystem;

std::string text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// Sets (or with none, unsets) one variable and puts the old value back afterwards.
class ScopedEnv {
 public:
  // Saves the old value before changing anything; name_ keeps the caller's pointer rather than a
  // copy, so the name must outlive the guard, which the literals passed here do.
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  // Two guards on the same name, as keep and changed are, unwind in reverse, so the oldest saved
  // value comes back last.
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

class TempDir {
 public:
  // mkdtemp fills in the six X's in place, which is why the pattern is a writable std::string, and
  // creates the folder.
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "vlm-process-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// On failure it records the error text and hands back an empty Completed, so the test continues
// and fails on its own checks.
Completed run_ok(RunOptions options, const Outputs& outputs = {}) {
  auto result = run(options, outputs);
  EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().error.message);
  return result ? std::move(*result) : Completed{};
}

RunOptions shell(std::string script) { return RunOptions{"/bin/sh", {"-c", std::move(script)}, {}, {}, {}}; }

std::size_t open_descriptors() {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator("/proc/self/fd"),
                                                fs::directory_iterator{}));
}

// waitpid with WNOHANG fails with ECHILD only when no child exists at all, running or zombie;
// errno is cleared first so only this call is judged.
bool no_child_left() {
  errno = 0;
  return ::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

TEST(ProcessRunTest, CapturesLargeOutputOnBothStreamsWithoutDeadlock) {
  // Standard error fills first: a reader that waits for standard output to end would stall.
  constexpr std::size_t SIZE = 20'000'000;
  // tr turns the zero bytes into e or o, so each stream can be checked byte by byte for mix-ups.
  auto done = run_ok(shell(
      "head -c 20000000 /dev/zero | tr '\\0' e >&2; head -c 20000000 /dev/zero | tr '\\0' o"));
  EXPECT_TRUE(done.exit.success());
  ASSERT_EQ(done.err.size(), SIZE);
  ASSERT_EQ(done.out.size(), SIZE);
  EXPECT_TRUE(std::all_of(done.err.begin(), done.err.end(), [](auto b) { return b == 'e'; }));
  EXPECT_TRUE(std::all_of(done.out.begin(), done.out.end(), [](auto b) { return b == 'o'; }));
}

TEST(ProcessRunTest, StandardInputIsTheNullDevice) {
  // readlink on descriptor 0 names what the child's input is; the shell's read then sees end of
  // file at once.
  auto done = run_ok(RunOptions{"readlink", {"/proc/self/fd/0"}, {}, {}, {}});
  EXPECT_EQ(text(done.out), "/dev/null\n");
  auto read = run_ok(shell("if read -r line; then echo data; else echo eof; fi"));
  EXPECT_EQ(text(read.out), "eof\n");
}

TEST(ProcessRunTest, EnvironmentIsTheCurrentOneLessTheRemovedNames) {
  ScopedEnv keep("VLM_PROCESS_KEEP", "first");
  ScopedEnv drop("VLM_PROCESS_DROP", "secret");
  auto options = shell("echo \"${VLM_PROCESS_KEEP-unset} ${VLM_PROCESS_DROP-unset}\"");
  options.env_remove = {"VLM_PROCESS_DROP", "VLM_PROCESS_NEVER_SET"};
  EXPECT_EQ(text(run_ok(options).out), "first unset\n");

  // The environment is read at each run, not when the options were built: the same options now see
  // second.
  ScopedEnv changed("VLM_PROCESS_KEEP", "second");
  EXPECT_EQ(text(run_ok(options).out), "second unset\n");
  options.env_remove.clear();
  EXPECT_EQ(text(run_ok(options).out), "second secret\n");
}

TEST(ProcessRunTest, WorkingDirectoryIsSetInTheChild) {
  TempDir dir;
  // pwd -P prints the physical path, hence canonical on our side, as the temporary folder may be
  // reached through a link.
  auto options = RunOptions{"/bin/pwd", {"-P"}, {}, dir.path().string(), {}};
  EXPECT_EQ(text(run_ok(options).out), fs::canonical(dir.path()).string() + "\n");
}

TEST(ProcessRunTest, StartFailuresAreErrorsAndRunNothing) {
  TempDir dir;
  const auto marker = dir.path() / "ran";
  const std::string touch = "touch '" + marker.string() + "'";
  struct Case {
    const char* name;
    RunOptions options;
  };
  // Every case must fail at the start stage with some message, and the marker the shell would
  // touch never appears, so no case ran anything.
  const Case cases[] = {
      {"missing directory", RunOptions{"/bin/sh", {"-c", touch}, {}, (dir.path() / "gone").string(), {}}},
      {"empty directory", RunOptions{"/bin/sh", {"-c", touch}, {}, std::string(), {}}},
      {"missing path", RunOptions{"/nonexistent/bin/tool", {}, {}, {}, {}}},
      {"bare name not on PATH", RunOptions{"vlm-surely-absent-tool", {}, {}, {}, {}}},
      {"empty program", RunOptions{"", {}, {}, {}, {}}},
      {"NUL in an argument", RunOptions{"/bin/sh", {"-c", touch, std::string("a\0b", 3)}, {}, {}, {}}},
      {"NUL in the program", RunOptions{std::string("/bin/sh\0x", 9), {"-c", touch}, {}, {}, {}}},
      {"NUL in the directory", RunOptions{"/bin/sh", {"-c", touch}, {}, std::string("/\0tmp", 5), {}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = run(c.options);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().stage, RunFailure::Stage::start);
    EXPECT_FALSE(result.error().error.message.empty());
    EXPECT_FALSE(fs::exists(marker));
  }
  EXPECT_NE(run(cases[5].options).error().error.message.find("NUL"), std::string::npos);
  EXPECT_TRUE(no_child_left());
}

TEST(ProcessRunTest, BareNamesAreLookedUpAlongPath) {
  TempDir dir;
  const auto tool = dir.path() / "vlm-path-probe";
  std::ofstream(tool) << "#!/bin/sh\necho found \"$0\"\n";
  fs::permissions(tool, fs::perms::owner_all);
  const char* old_path = std::getenv("PATH");
  // The probe's folder goes first on PATH, with a fallback list when PATH was unset; the script
  // prints $0, which shows it was run by its full path.
  ScopedEnv path("PATH", dir.path().string() + ":" + (old_path ? old_path : "/usr/bin:/bin"));
  auto done = run_ok(RunOptions{"vlm-path-probe", {}, {}, {}, {}});
  EXPECT_EQ(text(done.out), "found " + tool.string() + "\n");
}

// A script at `path` that prints `word`.
void script(const fs::path& path, const std::string& word) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << "#!/bin/sh\necho " << word << "\n";
  fs::permissions(path, fs::perms::owner_all);
}

// Runs with `dir` as the working directory, then goes back.
class InDirectory {
 public:
  // Declared after the TempDir it enters, it is destroyed first, so the process leaves the folder
  // before the folder is removed.
  explicit InDirectory(const fs::path& dir) : previous_(fs::current_path()) { fs::current_path(dir); }
  ~InDirectory() { fs::current_path(previous_); }

 private:
  fs::path previous_;
};

TEST(ProcessResolveTest, MakesTheProgramAbsoluteFromOurDirectory) {
  TempDir dir;
  InDirectory inside(dir.path());
  const auto here = fs::current_path();
  script(here / "rel/tool", "rel");
  script(here / "tool", "here");
  script(here / "bin/tool", "bin");
  fs::create_directories(here / "dir/tool");
  fs::create_directories(here / "plain");
  std::ofstream(here / "plain/tool") << "not executable";

  EXPECT_EQ(resolve_program("/bin/sh"), "/bin/sh");
  // A name with a slash is joined to our directory but not normalised: ./rel/../tool stays as
  // spelled.
  EXPECT_EQ(resolve_program("rel/tool"), (here / "rel/tool").string());
  EXPECT_EQ(resolve_program("./rel/../tool"), (here / "./rel/../tool").string());
  // PATH entries are tried in order: folders and files without execute permission are passed over,
  // an empty entry stands for our directory, and a relative entry is taken from it.
  const std::pair<std::string, fs::path> searches[] = {
      {"dir:plain:bin:rel", here / "bin/tool"},  // a directory, then a file we may not run
      {"/nonexistent::bin", here / "tool"},      // an empty entry is our directory
      {"rel:" + (here / "bin").string(), here / "rel/tool"},
  };
  for (const auto& [path, found] : searches) {
    SCOPED_TRACE(path);
    ScopedEnv search("PATH", path);
    EXPECT_EQ(resolve_program("tool"), found.string());
  }
  ScopedEnv nowhere("PATH", "/nonexistent:dir");
  EXPECT_FALSE(resolve_program("tool").has_value());
  EXPECT_FALSE(resolve_program("").has_value());
  ScopedEnv unset("PATH", std::nullopt);
  auto sh = resolve_program("sh");
  ASSERT_TRUE(sh.has_value());
  EXPECT_TRUE(sh->starts_with("/")) << *sh;
}

// elsewhere, the child's working directory, holds decoys at the same relative spots; a name with a
// slash and a bare name found through the empty entry of ":rel" both still run our copies.
TEST(ProcessRunTest, TheWorkingDirectoryNeverChangesWhichFileRuns) {
  TempDir dir;
  TempDir elsewhere;
  InDirectory inside(dir.path());
  script(dir.path() / "rel/tool", "ours");
  script(elsewhere.path() / "rel/tool", "decoy");
  script(elsewhere.path() / "tool", "decoy");
  auto relative = run_ok(RunOptions{"rel/tool", {}, {}, elsewhere.path().string(), {}});
  EXPECT_EQ(text(relative.out), "ours\n");
  script(dir.path() / "tool", "ours");
  ScopedEnv search("PATH", ":rel");
  auto bare = run_ok(RunOptions{"tool", {}, {}, elsewhere.path().string(), {}});
  EXPECT_EQ(text(bare.out), "ours\n");
}

TEST(ProcessRunTest, InputIsWrittenWhileBothOutputsAreRead) {
  // The child fills standard error before it reads a byte: a writer that waits for its input
  // to be taken would stall with it.
  std::string input(20'000'000, 'i');
  // Every 4099th byte becomes i % 251, so a chunk lost, doubled or reordered on the way through
  // cat shows in the comparison.
  for (std::size_t i = 0; i < input.size(); i += 4099) input[i] = static_cast<char>(i % 251);
  auto options = shell("head -c 20000000 /dev/zero | tr '\\0' e >&2; cat");
  options.input = input;
  auto done = run_ok(options);
  EXPECT_TRUE(done.exit.success());
  EXPECT_EQ(done.err.size(), 20'000'000u);
  EXPECT_TRUE(text(done.out) == input);
}

TEST(ProcessRunTest, InputEndsAfterItsBytesAndMayBeLeftUnread) {
  auto read = shell("if read -r line; then echo \"data $line\"; else echo eof; fi");
  // An empty input still closes the child's side, so read sees end of file.
  read.input = "";
  EXPECT_EQ(text(run_ok(read).out), "eof\n");
  read.input = "one\ntwo";
  EXPECT_EQ(text(run_ok(read).out), "data one\n");

  // The child closes its input and ends: the rest is dropped, and this process lives on.
  auto closes = shell("exec 0<&-; echo closed; exit 4");
  // 8 MB cannot fit in a pipe, so the child closes its input and exits 4 while most of it is
  // unsent; run must still return the status and reap the child.
  closes.input = std::string(8'000'000, 'x');
  auto done = run_ok(closes);
  EXPECT_EQ(text(done.out), "closed\n");
  EXPECT_EQ(done.exit.value, 4);
  EXPECT_TRUE(no_child_left());
}

TEST(ProcessRunTest, ReportsExitStatusOrSignal) {
  struct Case {
    const char* script;
    Exit::Kind kind;
    int value;
  };
  // value holds the exit code for exited and the signal number for signaled; output printed before
  // the signal does not change the kind.
  const Case cases[] = {
      {"exit 0", Exit::Kind::exited, 0},
      {"exit 7", Exit::Kind::exited, 7},
      {"echo partial; kill -TERM $$", Exit::Kind::signaled, SIGTERM},
      {"kill -KILL $$", Exit::Kind::signaled, SIGKILL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    auto done = run_ok(shell(c.script));
    EXPECT_EQ(done.exit.kind, c.kind);
    EXPECT_EQ(done.exit.value, c.value);
    EXPECT_EQ(done.exit.success(), c.kind == Exit::Kind::exited && c.value == 0);
  }
}

TEST(ProcessRunTest, AReaderSeesEveryPieceOfAStreamThatIsNotKept) {
  std::string seen;
  auto options = shell("head -c 20000000 /dev/zero | tr '\\0' e >&2; echo done; printf tail >&2");
  Outputs outputs;
  // With Keep::none the stream is not stored, only handed piece by piece to the callback.
  outputs.err = {Output::Keep::none, [&seen](std::span<const std::uint8_t> piece) {
                   seen.append(piece.begin(), piece.end());
                 }};
  auto done = run_ok(options, outputs);
  EXPECT_TRUE(done.err.empty());
  EXPECT_EQ(text(done.out), "done\n");
  // 20,000,000 e's plus the 4 bytes of tail, and the first non-e sits at index 20,000,000, so the
  // pieces arrived in order.
  ASSERT_EQ(seen.size(), 20'000'004u);
  EXPECT_EQ(seen.find_first_not_of('e'), 20'000'000u);
  EXPECT_TRUE(seen.ends_with("tail"));
}

TEST(ProcessRunTest, OutputKeptOnSuccessOnlyReachesASuccessfulRun) {
  TempDir dir;
  const std::string spill = (dir.path() / "spill").string();
  fs::create_directory(spill);
  struct Case {
    const char* name;
    std::string tmpdir;  // where the output waits for the outcome
    const char* ending;
    bool kept;
  };
  // Standard output is held back and returned only for exit 0; a TMPDIR that does not exist gives
  // the same results, and spill is empty after every run.
  const Case cases[] = {
      {"success", spill, "exit 0", true},
      {"failure", spill, "exit 3", false},
      {"signal", spill, "kill -TERM $$", false},
      {"no file can be made: success", (dir.path() / "gone").string(), "exit 0", true},
      {"no file can be made: failure", (dir.path() / "gone").string(), "exit 3", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnv tmpdir("TMPDIR", c.tmpdir);
    auto options = shell("head -c 3000000 /dev/zero | tr '\\0' o; echo err >&2; " + std::string(c.ending));
    Outputs outputs;
    outputs.out.keep = Output::Keep::on_success;
    auto done = run_ok(options, outputs);
    EXPECT_EQ(done.out.size(), c.kept ? 3'000'000u : 0u);
    EXPECT_TRUE(std::all_of(done.out.begin(), done.out.end(), [](auto b) { return b == 'o'; }));
    EXPECT_EQ(text(done.err), "err\n");
    EXPECT_TRUE(fs::is_empty(spill));
  }
}

TEST(ProcessRunTest, TheChildGetsOnlyItsStandardStreams) {
  // As a library would leave them: open across exec, one of them above the pipes' numbers.
  const int leaked = ::open("/dev/null", O_RDONLY);
  // F_DUPFD gives the lowest free number from 200 up; neither descriptor has close-on-exec, so
  // only run can keep them from the child.
  const int leaked_high = ::fcntl(leaked, F_DUPFD, 200);
  ASSERT_GE(leaked, 0);
  ASSERT_GE(leaked_high, 0);
  auto done = run_ok(shell("cd /proc/self/fd && echo *"));
  ::close(leaked);
  ::close(leaked_high);
  // 3 is the one through which the shell reads the list: the lowest free number.
  EXPECT_EQ(text(done.out), "0 1 2 3\n");
}

TEST(ProcessRunTest, LeavesNoDescriptorOrZombieBehind) {
  const auto before = open_descriptors();
  // Five rounds of a normal run, each kind of failed start and an input /bin/true never reads;
  // afterwards the descriptor count matches and no child is left.
  for (int i = 0; i < 5; ++i) {
    (void)run(shell("echo out; echo err >&2"));
    (void)run(RunOptions{"/nonexistent/tool", {}, {}, {}, {}});
    (void)run(RunOptions{"/bin/true", {}, {}, std::string("/nonexistent/dir"), {}});
    (void)run(RunOptions{"/bin/true", {std::string(1, '\0')}, {}, {}, {}});
    (void)run(RunOptions{"/bin/true", {}, {}, {}, std::string(100'000, 'x')});
  }
  EXPECT_EQ(open_descriptors(), before);
  EXPECT_TRUE(no_child_left());
}

}  // namespace
}  // namespace platform::process
