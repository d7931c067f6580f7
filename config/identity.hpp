#pragma once
// Who the program is. The window label and the deep-link scheme are written here once and read
// by the shell, so the two sides always agree.
#include <string_view>

#include "config/version.hpp"  // VERSION_TEXT, from the build's one version setting

namespace vellumora::config {

inline constexpr std::string_view PRODUCT_NAME = "Vellumora";
inline constexpr std::string_view BUNDLE_IDENTIFIER = "app.vellumora.wharvel";
inline constexpr std::string_view PACKAGE_AUTHORS = "Vellumora";
inline constexpr std::string_view PACKAGE_DESCRIPTION =
    "Vellumora \xE2\x80\x94 native macOS shell for the Vellumora wharvel";
inline constexpr std::string_view PACKAGE_NAME = "vellumora-wharvel";

inline constexpr std::string_view MAIN_WINDOW_LABEL = "main";
inline constexpr std::string_view DEEP_LINK_SCHEME = "vellumora";

}  // namespace vellumora::config
