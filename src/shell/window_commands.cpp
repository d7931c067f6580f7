/*
 * Implements the three page commands that act on the desktop; each reads its named arguments first
 * and then answers the request itself.
 */
#include "src/shell/window_commands.hpp"

#include "platform/channel/command.hpp"
#include "src/shell/navigation.hpp"
#include "src/shell/room_number.hpp"

namespace vellumora {
namespace {

// The page receives only the error's message, as a JSON value.
void reject(platform::CommandRequest& request, const platform::Error& error) {
  request.reply.reject(platform::Json(error.message));
}

}  // namespace

void set_dock_badge(const platform::ApplicationHandle& app, platform::CommandRequest& request) {
  auto label = platform::arguments::optional_text(request, "label");
  if (!label) return reject(request, label.error());
  // None is passed on as it is, so both an absent and an empty label reach set_badge_label as
  // none.
  if (*label && (*label)->empty()) label->reset();  // an empty label removes the badge too
  if (auto main = main_window(app)) (void)main->window.set_badge_label(std::move(*label));
  // Resolved even when window "main" is missing or the badge call fails.
  request.reply.resolve(nullptr);
}

void render_complete(const platform::ApplicationHandle& app, platform::CommandRequest& request) {
  auto title = platform::arguments::optional_text(request, "title");
  if (!title) return reject(request, title.error());
  // Both arguments are read before anything is shown, so a bad body rejects with no notification.
  auto body = platform::arguments::optional_text(request, "body");
  if (!body) return reject(request, body.error());
  platform::Notification notification;
  notification.title = title->value_or(std::string(RENDER_COMPLETE_TITLE));
  notification.body = body->value_or(std::string(RENDER_COMPLETE_BODY));
  (void)app.show_notification(std::move(notification));
  request.reply.resolve(nullptr);
}

void jump_room(const platform::ApplicationHandle& app, platform::CommandRequest& request) {
  auto index = platform::arguments::optional_unsigned(request, "index");
  if (!index) return reject(request, index.error());
  auto path = platform::arguments::optional_text(request, "path");
  if (!path) return reject(request, path.error());
  // A given path wins over index. With neither, room 0 ("/") is used, and an index past the last
  // room goes to the last room.
  navigate_in_app(app, *path ? std::string_view(**path) : room_path(index->value_or(0)));
  request.reply.resolve(nullptr);
}

}  // namespace vellumora
