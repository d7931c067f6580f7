#pragma once
// The documents a web view shows in turn, as the backend reports them.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// The engine evicts cached documents without a word. It keeps fewer than this per web view, so a
// document hidden before the last this many is gone.
inline constexpr std::size_t HIDDEN_DOCUMENTS_KEPT = 8;

// What became of a document of a web view. A hidden one waits in the back/forward cache and may
// show again; a gone one never comes back.
enum class DocumentState { shown, hidden, gone };
// Without a document it concerns every document of the web view: all hidden when the view shows a
// new one (until one says it shows again), all gone when its web process ends.
struct DocumentChange {
  std::string webview;
  std::optional<std::uint64_t> document;
  DocumentState state = DocumentState::gone;
};

}  // namespace platform
