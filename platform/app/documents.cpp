// Page listeners live as long as the document that registered them: through its stays in the
// back/forward cache, not past its end.
#include <algorithm>

#include "platform/app/state.hpp"

namespace platform {
namespace {

void drop_listeners(AppState& app, std::string_view webview, std::optional<std::uint64_t> document) {
  std::erase_if(app.listeners, [&](const auto& entry) {
    const auto& page = entry.second.page;
    return page && page->webview == webview && (!document || page->document == *document);
  });
}

void hide(AppState& app, const std::string& webview, std::uint64_t document) {
  auto& list = app.hidden_documents[webview];
  std::erase(list, document);
  list.push_back(document);
  if (list.size() <= HIDDEN_DOCUMENTS_KEPT) return;
  std::uint64_t oldest = list.front();
  list.erase(list.begin());
  drop_listeners(app, webview, oldest);
}

}  // namespace

void on_document_changed(AppState& app, const DocumentChange& change) {
  if (!change.document && change.state == DocumentState::hidden) {
    // The view shows another document: each it showed before is hidden now, if not gone, unless
    // it says it shows again.
    std::vector<std::uint64_t> known;
    for (const auto& [id, listener] : app.listeners)
      if (listener.page && listener.page->webview == change.webview && !document_hidden(app, *listener.page) &&
          std::ranges::find(known, listener.page->document) == known.end())
        known.push_back(listener.page->document);
    for (std::uint64_t document : known) hide(app, change.webview, document);
    return;
  }
  if (!change.document) {
    app.hidden_documents.erase(change.webview);
    return drop_listeners(app, change.webview, std::nullopt);
  }
  if (change.state == DocumentState::hidden) return hide(app, change.webview, *change.document);
  if (auto hidden = app.hidden_documents.find(change.webview); hidden != app.hidden_documents.end())
    std::erase(hidden->second, *change.document);
  if (change.state == DocumentState::gone) drop_listeners(app, change.webview, change.document);
}

bool document_hidden(const AppState& app, const PageDocument& page) {
  auto hidden = app.hidden_documents.find(page.webview);
  return hidden != app.hidden_documents.end() && std::ranges::find(hidden->second, page.document) != hidden->second.end();
}

}  // namespace platform
