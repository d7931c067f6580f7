// The application menu: a GMenu menubar on the application's windows, with application actions
// and accelerators. Items with no equivalent here (Services, Hide Others, Show All) are left out.
#include <algorithm>
#include <utility>

#include "platform/core/startup_trace.hpp"
#include "platform/gtk/gtk_backend.hpp"

namespace platform::gtk {
namespace {

// One predefined item as this file knows it: the action's name, which becomes the "std-" action,
// the default label, and a GTK accelerator string, or null when the item has no key.
struct Standard {
  const char* action;
  const char* label;
  const char* accel;
};

// The editing items act on the page: their keys reach the web view first (see
// add_editing_shortcuts), so they are not application accelerators, which GTK runs before the
// focused widget sees the key.
constexpr Standard EDITING[] = {
    {"undo", "Undo", "<Control>z"},         {"redo", "Redo", "<Control><Shift>z"},
    {"cut", "Cut", "<Control>x"},           {"copy", "Copy", "<Control>c"},
    {"paste", "Paste", "<Control>v"},       {"select-all", "Select All", "<Control>a"},
};

// Decides whether a standard item's key becomes an application accelerator or is only shown beside
// the label. It compares against the six EDITING names.
bool is_editing(const char* action) {
  for (const auto& e : EDITING)
    if (std::string_view(e.action) == action) return true;
  return false;
}

// Returns nothing for services, hide_others, show_all and separator, so those kinds never get an
// action. The editing kinds index into EDITING, so EDITING's order must match undo, redo, cut,
// copy, paste, select-all. The return after the switch covers a value outside the enumerators.
std::optional<Standard> standard_of(menu::Predefined kind) {
  using K = menu::Predefined;
  switch (kind) {
    case K::about: return Standard{"about", "About", nullptr};
    case K::hide: return Standard{"hide", "Hide", "<Control>h"};
    case K::quit: return Standard{"quit", "Quit", "<Control>q"};
    case K::undo: return EDITING[0];
    case K::redo: return EDITING[1];
    case K::cut: return EDITING[2];
    case K::copy: return EDITING[3];
    case K::paste: return EDITING[4];
    case K::select_all: return EDITING[5];
    case K::minimize: return Standard{"minimize", "Minimize", "<Control>m"};
    case K::maximize: return Standard{"maximize", "Maximize", nullptr};
    case K::close_window: return Standard{"close-window", "Close Window", "<Control>w"};
    case K::fullscreen: return Standard{"fullscreen", "Toggle Full Screen", "F11"};
    case K::services:
    case K::hide_others:
    case K::show_all:
    case K::separator: return std::nullopt;
  }
  return std::nullopt;
}

// Primary and control both give one "<Control>". For example, primary|shift with key "s" gives
// "<Control><Shift>s". The key is appended as it stands.
std::string gtk_accel(const menu::Accelerator& a) {
  std::string text;
  if (a.modifiers & (menu::primary | menu::control)) text += "<Control>";
  if (a.modifiers & menu::shift) text += "<Shift>";
  if (a.modifiers & menu::alt) text += "<Alt>";
  if (a.modifiers & menu::super) text += "<Super>";
  return text + a.key;
}

// May be null when the application has no active window.
GtkWindow* active_window(GtkBackend& backend) {
  return gtk_application_get_active_window(backend.application());
}

// Looks only at the direct children of the window's child widget and returns the first web view
// among them. It returns null when there is no window, no child or no web view there.
WebKitWebView* active_view(GtkBackend& backend) {
  GtkWindow* window = active_window(backend);
  if (!window) return nullptr;
  GtkWidget* box = gtk_window_get_child(window);
  for (GtkWidget* child = box ? gtk_widget_get_first_child(box) : nullptr; child;
       child = gtk_widget_get_next_sibling(child))
    if (WEBKIT_IS_WEB_VIEW(child)) return WEBKIT_WEB_VIEW(child);
  return nullptr;
}

// Quit and About work without a window. An editing action runs only when the active window holds a
// web view; with none it falls through, matches no window action and does nothing. Hide is handled
// as minimize, and maximize and fullscreen toggle the current state.
void run_standard(GtkBackend& backend, const std::string& action, const std::optional<menu::AboutMetadata>& about) {
  if (action == "quit") return g_application_quit(G_APPLICATION(backend.application()));
  if (action == "about") {
    // The name and version are set only when the about metadata carries them.
    GtkWidget* dialog = gtk_about_dialog_new();
    if (about && about->name) gtk_about_dialog_set_program_name(GTK_ABOUT_DIALOG(dialog), about->name->c_str());
    if (about && about->version) gtk_about_dialog_set_version(GTK_ABOUT_DIALOG(dialog), about->version->c_str());
    if (GtkWindow* parent = active_window(backend)) gtk_window_set_transient_for(GTK_WINDOW(dialog), parent);
    gtk_window_present(GTK_WINDOW(dialog));
    return;
  }
  if (WebKitWebView* view = active_view(backend)) {
    static const std::pair<const char*, const char*> editing[] = {
        {"undo", WEBKIT_EDITING_COMMAND_UNDO}, {"redo", WEBKIT_EDITING_COMMAND_REDO},
        {"cut", WEBKIT_EDITING_COMMAND_CUT},   {"copy", WEBKIT_EDITING_COMMAND_COPY},
        {"paste", WEBKIT_EDITING_COMMAND_PASTE}, {"select-all", WEBKIT_EDITING_COMMAND_SELECT_ALL}};
    for (auto [name, command] : editing)
      if (action == name) return webkit_web_view_execute_editing_command(view, command);
  }
  // Every remaining action needs an active window; without one it is ignored.
  GtkWindow* window = active_window(backend);
  if (!window) return;
  if (action == "minimize" || action == "hide") return gtk_window_minimize(window);
  if (action == "maximize")
    return gtk_window_is_maximized(window) ? gtk_window_unmaximize(window) : gtk_window_maximize(window);
  if (action == "close-window") return gtk_window_close(window);
  if (action == "fullscreen")
    return gtk_window_is_fullscreen(window) ? gtk_window_unfullscreen(window) : gtk_window_fullscreen(window);
}

// Heap data of one standard action's activate handler. It is deleted by the destroy notify given
// to g_signal_connect_data, and the backend pointer must stay valid for as long as the action can
// fire.
struct ActionData {
  GtkBackend* backend;
  std::string action;
  std::optional<menu::AboutMetadata> about;
};

void add_entries(GtkBackend& backend, GMenu* into, const std::vector<menu::Entry>& entries,
                 std::vector<Owned<GSimpleAction>>& actions);

// Points `section` at a fresh section appended to `into`. The parent menu's link keeps the section
// alive after `next` drops its reference.
void add_section_break(GMenu*& section, GMenu* into) {
  // GTK draws separators between sections: a separator starts a new one.
  Owned<GMenu> next(g_menu_new());
  g_menu_append_section(into, nullptr, G_MENU_MODEL(next.get()));
  section = next.get();
}

void add_entries(GtkBackend& backend, GMenu* into, const std::vector<menu::Entry>& entries,
                 std::vector<Owned<GSimpleAction>>& actions) {
  // A first section is opened before any entry, so items always have a target. A leading separator
  // therefore leaves an empty first section.
  GMenu* section = nullptr;
  add_section_break(section, into);
  GtkApplication* app = backend.application();
  for (const auto& entry : entries) {
    // Every custom item uses the one "app.custom" action with its id as the string target. The
    // handler registered in install_menu hands that id to the menu event.
    if (const auto* item = std::get_if<menu::CustomItem>(&entry)) {
      // Sinks the floating variant so it can serve both the menu item and the detailed name; it is
      // released after the accelerator is set.
      GVariant* target = g_variant_ref_sink(g_variant_new_string(item->id.c_str()));
      GMenuItem* gitem = g_menu_item_new(item->label.c_str(), nullptr);
      g_menu_item_set_action_and_target_value(gitem, "app.custom", target);
      g_menu_append_item(section, gitem);
      g_object_unref(gitem);
      if (item->accelerator) {
        std::string accel = gtk_accel(*item->accelerator);
        const char* accels[] = {accel.c_str(), nullptr};
        // The detailed name carries the id as target, so each custom id gets its own accelerator.
        char* name = g_action_print_detailed_name("app.custom", target);
        gtk_application_set_accels_for_action(app, name, accels);
        g_free(name);
      }
      g_variant_unref(target);
    } else if (const auto* sub = std::get_if<menu::Submenu>(&entry)) {
      Owned<GMenu> child(g_menu_new());
      add_entries(backend, child.get(), sub->entries, actions);
      g_menu_append_submenu(section, sub->title.c_str(), G_MENU_MODEL(child.get()));
    } else {
      const auto& predefined = std::get<menu::PredefinedItem>(entry);
      // A separator becomes a new section rather than an item.
      if (predefined.kind == menu::Predefined::separator) {
        add_section_break(section, into);
        continue;
      }
      auto standard = standard_of(predefined.kind);
      if (!standard) continue;
      // For example, quit becomes the action "std-quit", which the item reaches as "app.std-quit".
      std::string name = std::string("std-") + standard->action;
      // The action is created once per application. A later install, or a second item of the same
      // kind, reuses it, so its ActionData, including the about metadata, and its accelerator stay
      // those of the first item that made it.
      if (!g_action_map_lookup_action(G_ACTION_MAP(app), name.c_str())) {
        Owned<GSimpleAction> action(g_simple_action_new(name.c_str(), nullptr));
        auto* data = new ActionData{&backend, standard->action, predefined.about};
        g_signal_connect_data(action.get(), "activate",
                              G_CALLBACK(+[](GSimpleAction*, GVariant*, gpointer d) {
                                auto* a = static_cast<ActionData*>(d);
                                run_standard(*a->backend, a->action, a->about);
                              }),
                              data, +[](gpointer d, GClosure*) { delete static_cast<ActionData*>(d); },
                              GConnectFlags{});
        g_action_map_add_action(G_ACTION_MAP(app), G_ACTION(action.get()));
        // The caller's vector keeps a reference to each action this call creates.
        actions.push_back(std::move(action));
        // Editing keys must reach the web view first, so they get no application accelerator here.
        if (standard->accel && !is_editing(standard->action)) {
          std::string detailed = "app." + name;
          const char* accels[] = {standard->accel, nullptr};
          gtk_application_set_accels_for_action(app, detailed.c_str(), accels);
        }
      }
      // A label given on the item replaces the default one.
      std::string label = predefined.label.value_or(standard->label);
      std::string detailed = "app." + name;
      Owned<GMenuItem> gitem(g_menu_item_new(label.c_str(), detailed.c_str()));
      // Shown beside the label; for the editing items, the window's shortcuts carry the key.
      if (standard->accel && is_editing(standard->action))
        g_menu_item_set_attribute(gitem.get(), "accel", "s", standard->accel);
      g_menu_append_item(section, gitem.get());
    }
  }
}

}  // namespace

// Binds the editing keys to the "app.std-" actions by name, so they act only once install_menu has
// created those actions from editing items.
void add_editing_shortcuts(GtkWidget* window) {
  // Bubble phase: the web view has the key first, and a page that handles it (preventDefault)
  // keeps it; WebKit hands on the keys the page left alone.
  GtkEventController* controller = gtk_shortcut_controller_new();
  gtk_event_controller_set_propagation_phase(controller, GTK_PHASE_BUBBLE);
  for (const auto& e : EDITING) {
    std::string action = std::string("app.std-") + e.action;
    gtk_shortcut_controller_add_shortcut(GTK_SHORTCUT_CONTROLLER(controller),
                                         gtk_shortcut_new(gtk_shortcut_trigger_parse_string(e.accel),
                                                          gtk_named_action_new(action.c_str())));
  }
  gtk_widget_add_controller(window, controller);
}

// Builds the menubar: one child menu per top-level submenu. Without `deferred` the built menu is
// attached at once. With it, the bar gets an empty placeholder menu, and the (placeholder, built)
// pair is queued for fill_deferred_submenus to copy in later.
Owned<GMenu> build_gmenu(GtkBackend& backend, const menu::Menu& menu,
                         std::vector<Owned<GSimpleAction>>& actions,
                         std::vector<std::pair<Owned<GMenu>, Owned<GMenu>>>* deferred) {
  Owned<GMenu> bar(g_menu_new());
  for (const auto& submenu : menu.submenus) {
    Owned<GMenu> child(g_menu_new());
    add_entries(backend, child.get(), submenu.entries, actions);
    if (!deferred) {
      g_menu_append_submenu(bar.get(), submenu.title.c_str(), G_MENU_MODEL(child.get()));
      continue;
    }
    Owned<GMenu> shown(g_menu_new());
    g_menu_append_submenu(bar.get(), submenu.title.c_str(), G_MENU_MODEL(shown.get()));
    deferred->emplace_back(std::move(shown), std::move(child));
  }
  return bar;
}

// std::exchange empties the queue first, so a second call finds nothing to fill. Each built item
// is copied into its placeholder by index, with its links to sections and submenus.
void GtkBackend::fill_deferred_submenus() {
  for (auto& [shown, items] : std::exchange(deferred_submenus_, {})) {
    const int n = g_menu_model_get_n_items(G_MENU_MODEL(items.get()));
    for (int i = 0; i < n; ++i) {
      Owned<GMenuItem> item(g_menu_item_new_from_model(G_MENU_MODEL(items.get()), i));
      g_menu_append_item(shown.get(), item.get());
    }
  }
}

// Acts on the first call only and fills the menus from an idle callback after that frame. The
// callback zeroes fill_source_ before filling and returns G_SOURCE_REMOVE, so it runs once.
void GtkBackend::on_first_frame() {
  if (std::exchange(first_frame_shown_, true)) return;
  startup_mark("first frame painted");
  fill_source_ = g_idle_add(+[](gpointer self) {
                              auto* backend = static_cast<GtkBackend*>(self);
                              backend->fill_source_ = 0;
                              backend->fill_deferred_submenus();
                              startup_mark("menu items filled in");
                              return G_SOURCE_REMOVE;
                            },
                            this);
}

// The id is dropped when no menu event handler is set.
void GtkBackend::on_menu_action(std::string id) {
  if (events_.menu_event) events_.menu_event(std::move(id));
}

// Fails when the application is not running. It registers "app.custom" once, with a string
// parameter, then rebuilds the menubar and swaps it into every window.
Result<void> GtkBackend::install_menu(const menu::Menu& menu) {
  if (!app_) return fail("the application is not running", "gtk");
  startup_mark("menu install begin");
  GtkApplication* app = app_.get();
  if (!g_action_map_lookup_action(G_ACTION_MAP(app), "custom")) {
    Owned<GSimpleAction> custom(g_simple_action_new("custom", G_VARIANT_TYPE_STRING));
    g_signal_connect(custom.get(), "activate", G_CALLBACK(+[](GSimpleAction*, GVariant* param, gpointer self) {
                       static_cast<GtkBackend*>(self)->on_menu_action(g_variant_get_string(param, nullptr));
                     }),
                     this);
    g_action_map_add_action(G_ACTION_MAP(app), G_ACTION(custom.get()));
    menu_actions_.push_back(std::move(custom));
  }
  // Only a window about to show its first frame waits for the items; otherwise they go in now.
  const bool defer = !first_frame_shown_ && std::ranges::any_of(windows_, [](const auto& entry) {
    return gtk_widget_get_visible(GTK_WIDGET(entry.second.window));
  });
  // Placeholders left unfilled by an earlier install are discarded with their built menus.
  deferred_submenus_.clear();
  menubar_ = build_gmenu(*this, menu, menu_actions_, defer ? &deferred_submenus_ : nullptr);
  for (auto& [label, entry] : windows_) {
    // The previous menubar widget is removed before the new one goes at the top of the content
    // box, so a window never shows two.
    if (entry.menubar) gtk_box_remove(entry.content, entry.menubar);
    entry.menubar = gtk_popover_menu_bar_new_from_model(G_MENU_MODEL(menubar_.get()));
    gtk_box_prepend(entry.content, entry.menubar);
  }
  startup_mark("menu installed");
  return {};
}

}  // namespace platform::gtk
