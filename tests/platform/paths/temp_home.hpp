#pragma once
// A throw-away home directory for one test: HOME, the XDG variables and TMPDIR point into a
// fresh folder holding Downloads, Desktop and Documents, named in its user-dirs.dirs. The old
// environment comes back when it goes.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

namespace vellumora::testing {

class TempHome {
 public:
  TempHome() {
    std::string templ = (std::filesystem::temp_directory_path() / "vlm-home-XXXXXX").string();
    if (mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root_ = std::filesystem::canonical(templ);
    set("HOME", home());
    set("XDG_CONFIG_HOME", home() + "/.config");
    set("XDG_DATA_HOME", home() + "/.local/share");
    set("XDG_CACHE_HOME", home() + "/.cache");
    set("XDG_STATE_HOME", home() + "/.local/state");
    set("XDG_RUNTIME_DIR", home() + "/run");
    set("XDG_BIN_HOME", std::nullopt);
    set("TMPDIR", home() + "/tmp");
    for (const char* dir : {".config", "Downloads", "Desktop", "Documents", "run", "tmp"})
      std::filesystem::create_directories(root_ / dir);
    write_user_dirs(
        "# written by the test\n"
        "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"
        "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
        "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n");
  }
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;
  ~TempHome() {
    for (const auto& [name, value] : saved_) {
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
    }
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

  std::string home() const { return root_.string(); }
  std::string operator/(std::string_view below) const { return home() + "/" + std::string(below); }

  // Sets (or with none, unsets) a variable until the end of the test.
  void set(const std::string& name, std::optional<std::string> value) {
    if (!saved_.contains(name)) {
      const char* old = std::getenv(name.c_str());
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) setenv(name.c_str(), value->c_str(), 1);
    else unsetenv(name.c_str());
  }

  void write_user_dirs(const std::string& text) const {
    std::ofstream(root_ / ".config/user-dirs.dirs") << text;
  }

 private:
  std::filesystem::path root_;
  std::map<std::string, std::optional<std::string>> saved_;
};

inline std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void write_text(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

}  // namespace vellumora::testing
