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

}  // namespace

void on_document_changed(AppState& app, const DocumentChange& change) {
  auto hidden = app.hidden_documents.find(change.webview);
  if (!change.document) {
    if (hidden != app.hidden_documents.end()) app.hidden_documents.erase(hidden);
    return drop_listeners(app, change.webview, std::nullopt);
  }
  if (hidden != app.hidden_documents.end()) std::erase(hidden->second, *change.document);
  if (change.state == DocumentState::gone) return drop_listeners(app, change.webview, change.document);
  if (change.state == DocumentState::shown) return;
  auto& list = app.hidden_documents[change.webview];
  list.push_back(*change.document);
  if (list.size() <= HIDDEN_DOCUMENTS_KEPT) return;
  std::uint64_t oldest = list.front();
  list.erase(list.begin());
  drop_listeners(app, change.webview, oldest);
}

bool document_hidden(const AppState& app, const PageDocument& page) {
  auto hidden = app.hidden_documents.find(page.webview);
  return hidden != app.hidden_documents.end() && std::ranges::find(hidden->second, page.document) != hidden->second.end();
}

}  // namespace platform
