#pragma once
// The framework's plugins, each made by its default initialiser (the updater by its builder).
#include "platform/app/builder.hpp"

namespace platform::plugins {

Plugin shell();
Plugin dialog();
Plugin fs();
Plugin notification();
Plugin deep_link();
Plugin updater();
Plugin process();

}  // namespace platform::plugins
