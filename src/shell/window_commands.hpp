#pragma once
// The three desktop commands. Each answers its request: null once its arguments are read,
// whatever became of the effect, or the argument failure, with no effect.
#include "platform/channel/command.hpp"

namespace vellumora {

inline constexpr std::string_view RENDER_COMPLETE_TITLE = "Vellumora";
inline constexpr std::string_view RENDER_COMPLETE_BODY = "Render complete.";

void set_dock_badge(const platform::ApplicationHandle& app, platform::CommandRequest& request);
void render_complete(const platform::ApplicationHandle& app, platform::CommandRequest& request);
void jump_room(const platform::ApplicationHandle& app, platform::CommandRequest& request);

}  // namespace vellumora
