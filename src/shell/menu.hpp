#pragma once
// The application menu: four submenus, five entries of which act through the program.
#include "platform/app/handle.hpp"
#include "platform/app/package.hpp"
#include "platform/menu/menu.hpp"

namespace vellumora {

inline constexpr std::string_view RELOAD_ID = "reload";
inline constexpr std::string_view ROOM_ID_PREFIX = "room:";
inline constexpr std::string_view RELOAD_SCRIPT = "location.reload();";

// Builds the menu; stops at the first entry the facility cannot make.
platform::Result<platform::menu::Menu> build_app_menu(const platform::PackageDescription& package);

// Builds it and installs it as the application-wide menu.
platform::Result<void> install_app_menu(const platform::ApplicationHandle& app);

}  // namespace vellumora
