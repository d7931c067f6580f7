#pragma once
// The script that takes the studio page to an in-app path.
#include <string>
#include <string_view>

namespace vellumora {

// The studio address of an in-app path: the production origin, then the path ("/" put
// between them when the path does not begin with one). Nothing in the path is changed.
std::string in_app_url(std::string_view path);

// Calls the page's navigation hook with `path` when it has one, else (or when it throws)
// loads `url`.
std::string navigation_script(std::string_view path, std::string_view url);

}  // namespace vellumora
