#include "config/main_window.hpp"

#include "config/identity.hpp"

namespace vellumora::config {

platform::WindowSettings main_window_settings() {
  platform::WindowSettings window;  // every field not set here keeps its default
  window.label = std::string(MAIN_WINDOW_LABEL);
  window.url = platform::AppPath{"index.html"};
  window.center = true;
  window.width = MAIN_WINDOW_WIDTH;
  window.height = MAIN_WINDOW_HEIGHT;
  window.min_width = 880;
  window.min_height = 600;
  window.title = std::string(PRODUCT_NAME);
  window.theme = platform::Theme::light;
  window.title_bar_style = platform::TitleBarStyle::overlay;
  window.traffic_light_position = platform::LogicalPosition{18, 22};
  window.hidden_title = true;
  window.accept_first_mouse = true;
  // The start page's own background, so the window never flashes another colour.
  window.background_color = platform::Color{248, 248, 246, 255};
  return window;
}

}  // namespace vellumora::config
