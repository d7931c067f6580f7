#pragma once
// The framework's plugins, each made by its default initialiser (the updater by its builder).
#include <filesystem>
#include <functional>

#include "platform/app/plugin.hpp"
#include "platform/core/error.hpp"

namespace platform::plugins {

Plugin shell();
Plugin dialog();
Plugin fs();
Plugin notification();
Plugin deep_link();
// Where the updater installs: the running installation unless `installation` says otherwise,
// which only tests do, so that the build tree is never replaced.
struct UpdaterOptions {
  std::function<Result<std::filesystem::path>()> installation;
};
Plugin updater(UpdaterOptions options = {});
Plugin process();

}  // namespace platform::plugins
