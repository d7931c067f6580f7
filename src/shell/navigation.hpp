#pragma once
// Window "main" and in-app navigation: the shell's one way to move the studio page.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/app/handle.hpp"
#include "src/shell/navigation_script.hpp"

namespace vellumora {

// The in-app paths of the rooms, by room number.
inline constexpr std::array<std::string_view, 4> ROOM_PATHS = {"/", "/films", "/films/new", "/settings"};

struct MainWindow {
  platform::WindowHandle window;
  platform::WebviewHandle webview;
};

// Window "main" with its one web view of the same label; none otherwise, never an error.
std::optional<MainWindow> main_window(const platform::ApplicationHandle& app);

// Hands window "main" the navigation script for `path`, then asks for its focus; failures of
// either are dropped. Nothing at all happens when the window does not exist.
void navigate_in_app(const platform::ApplicationHandle& app, std::string_view path);

}  // namespace vellumora
