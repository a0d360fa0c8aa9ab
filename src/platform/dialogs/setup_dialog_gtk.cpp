// The set-up dialog, its message boxes and the host address prompt as GTK 3 windows. GTK is
// loaded (dlopen) and brought up only when a dialog is first needed, so programs that never show
// one do not pay for it and the many libraries it pulls in; the window lays its controls out in
// dialog units scaled by the dialog font.
//
// The type-checking casts of GObject would call into the library from every GTK_WINDOW(...)
// and the like; they are plain casts here, which the widgets this file makes always satisfy.
#define G_DISABLE_CAST_CHECKS
#include <gtk/gtk.h>

#include <cstdio>
#include <string>

#include "platform/dialogs/setup_dialog.h"
#include "platform/dialogs/text_1252.h"
#include "platform/system/shared_library.h"

namespace kx::platform::dialogs {
namespace {

// GTK is reached here through the pointers in gGtk, which loadGtk fills, so each public function
// passes through dialogsAvailable before it touches a widget. runSetupDialog makes one
// SetupWindow, whose run() builds the widgets, lets the logic initialise, copies its state in and
// waits in a main loop. Signal handlers hand user actions to SetupEvents and, apart from selection
// changes and name edits, then call sync(), which copies SetupControls into the widgets and quits
// the loop once the logic has ended. gOpen gives message boxes and the address prompt their parent
// window.
constexpr const char* kDialogFont = "MS Sans Serif 8";

// The dialog template: size, then each control's place and size in dialog units.
constexpr int kDialogWidth = 190, kDialogHeight = 199;
// Position and size are in dialog units, not pixels; SetupWindow::place converts them with unitsX
// and unitsY once the font has been measured.
struct Place {
  int x, y, w, h;
};
// The controls share a margin of 10 units: this button ends at 135 + 45 = 180 and the wide ones at
// 10 + 170 = 180, in a dialog 190 wide.
constexpr Place kCancel{135, 178, 45, 14};
constexpr Place kCreate{10, 178, 67, 14};
constexpr Place kName{10, 155, 170, 12};
constexpr Place kGames{10, 53, 170, 82};
constexpr Place kConnection{10, 22, 170, 12};  // the closed drop-down list's field
constexpr Place kConnectionLabel{10, 11, 170, 8};
constexpr Place kGamesLabel{10, 42, 170, 8};
constexpr Place kNameLabel{10, 144, 170, 8};

// Widgets drawn at the sizes the template gives, in the dialog font.
constexpr const char* kStyle =
    "#kx-setup, #kx-setup * { font: 8pt \"MS Sans Serif\"; }\n"
    "#kx-setup button { padding: 0 4px; min-height: 0; min-width: 0; }\n"
    "#kx-setup entry { padding: 0 3px; min-height: 0; }\n"
    "#kx-setup combobox button { padding: 0 4px; min-height: 0; }\n"
    "#kx-setup treeview { padding: 0 2px; }\n";

int gAvailable = -1;  // -1: not tried yet

// The functions the dialogs call, each found by name in GTK or in the libraries it pulls in
// (GDK, Pango, GObject, GLib).
// clang-format off
#define KX_GTK_FUNCTIONS(X)                      \
  X(gtk_box_new)                                 \
  X(gtk_box_pack_start)                          \
  X(gtk_box_set_spacing)                         \
  X(gtk_button_new_with_label)                   \
  X(gtk_cell_renderer_text_new)                  \
  X(gtk_combo_box_get_active)                    \
  X(gtk_combo_box_set_active)                    \
  X(gtk_combo_box_text_append_text)              \
  X(gtk_combo_box_text_new)                      \
  X(gtk_combo_box_text_remove_all)               \
  X(gtk_container_add)                           \
  X(gtk_container_set_border_width)              \
  X(gtk_css_provider_load_from_data)             \
  X(gtk_css_provider_new)                        \
  X(gtk_dialog_get_content_area)                 \
  X(gtk_dialog_new_with_buttons)                 \
  X(gtk_dialog_run)                              \
  X(gtk_dialog_set_default_response)             \
  X(gtk_disable_setlocale)                       \
  X(gtk_entry_get_text)                          \
  X(gtk_entry_new)                               \
  X(gtk_entry_set_activates_default)             \
  X(gtk_entry_set_max_length)                    \
  X(gtk_entry_set_text)                          \
  X(gtk_events_pending)                          \
  X(gtk_fixed_new)                               \
  X(gtk_fixed_put)                               \
  X(gtk_image_new_from_icon_name)                \
  X(gtk_init_check)                              \
  X(gtk_label_new)                               \
  X(gtk_label_set_line_wrap)                     \
  X(gtk_label_set_max_width_chars)               \
  X(gtk_label_set_xalign)                        \
  X(gtk_label_set_yalign)                        \
  X(gtk_list_store_append)                       \
  X(gtk_list_store_clear)                        \
  X(gtk_list_store_new)                          \
  X(gtk_list_store_set)                          \
  X(gtk_main_iteration)                          \
  X(gtk_scrolled_window_new)                     \
  X(gtk_scrolled_window_set_policy)              \
  X(gtk_scrolled_window_set_shadow_type)         \
  X(gtk_style_context_add_provider_for_screen)   \
  X(gtk_tree_model_get_path)                     \
  X(gtk_tree_path_free)                          \
  X(gtk_tree_path_get_indices)                   \
  X(gtk_tree_selection_get_selected)             \
  X(gtk_tree_selection_unselect_all)             \
  X(gtk_tree_view_get_selection)                 \
  X(gtk_tree_view_insert_column_with_attributes) \
  X(gtk_tree_view_new_with_model)                \
  X(gtk_tree_view_set_enable_search)             \
  X(gtk_tree_view_set_headers_visible)           \
  X(gtk_widget_destroy)                          \
  X(gtk_widget_get_pango_context)                \
  X(gtk_widget_set_name)                         \
  X(gtk_widget_set_sensitive)                    \
  X(gtk_widget_set_size_request)                 \
  X(gtk_widget_set_valign)                       \
  X(gtk_widget_show_all)                         \
  X(gtk_window_new)                              \
  X(gtk_window_present)                          \
  X(gtk_window_set_keep_above)                   \
  X(gtk_window_set_modal)                        \
  X(gtk_window_set_position)                     \
  X(gtk_window_set_resizable)                    \
  X(gtk_window_set_title)                        \
  X(gtk_window_set_type_hint)                    \
  X(gdk_screen_get_default)                      \
  X(pango_context_get_metrics)                   \
  X(pango_font_description_free)                 \
  X(pango_font_description_from_string)          \
  X(pango_font_metrics_get_ascent)               \
  X(pango_font_metrics_get_descent)              \
  X(pango_font_metrics_unref)                    \
  X(pango_layout_get_pixel_size)                 \
  X(pango_layout_new)                            \
  X(pango_layout_set_font_description)           \
  X(pango_layout_set_text)                       \
  X(g_main_loop_new)                             \
  X(g_main_loop_quit)                            \
  X(g_main_loop_run)                             \
  X(g_main_loop_unref)                           \
  X(g_object_unref)                              \
  X(g_signal_connect_data)                       \
  X(g_signal_handler_block)                      \
  X(g_signal_handler_unblock)                    \
  X(g_source_remove)                             \
  X(g_timeout_add)
// clang-format on

struct GtkApi {
// Each listed name becomes a member of the same name with the type of the function GTK's headers
// declare. decltype does not evaluate its operand, so no link-time reference to GTK arises. A
// function missing from the list has no member, and a call to it through gGtk does not compile.
#define KX_GTK_POINTER(name) decltype(&::name) name = nullptr;
  KX_GTK_FUNCTIONS(KX_GTK_POINTER)
#undef KX_GTK_POINTER
};

// The pointers are null until loadGtk has run, so nothing may be called through this before
// dialogsAvailable() has returned true.
GtkApi gGtk;

// Loads GTK on first call; false (said once on standard error) when it cannot be had, and then
// no dialog can be shown. The soname is the one Debian 12 ships for GTK 3.24.
bool loadGtk() {
  // The static local runs the lambda on the first call only and keeps its result for the life of
  // the process, so a failed load is not tried again.
  static const bool ready = [] {
    SharedLibraries libs("the dialog toolkit");
    void* lib = libs.open("libgtk-3.so.0");
    if (!lib) return false;
// The member's name doubles as the symbol's name, so the one list drives both the declarations and
// the lookups.
#define KX_GTK_LOOKUP(name) libs.find(lib, #name, gGtk.name);
    KX_GTK_FUNCTIONS(KX_GTK_LOOKUP)
#undef KX_GTK_LOOKUP
    return libs.keep();
  }();
  return ready;
}

// A signal handler, connected as GLib's g_signal_connect does.
gulong connectSignal(gpointer instance, const char* signal, GCallback handler, gpointer data) {
  return gGtk.g_signal_connect_data(instance, signal, handler, data, nullptr, GConnectFlags(0));
}

// The logic's strings are handled as Windows-1252 bytes while GTK takes UTF-8, so text is
// converted here on its way into a widget and by fromUtf8 on its way back.
std::string toUtf8(const std::string& bytes) {
  return windows1252ToUtf8(bytes);
}
std::string fromUtf8(const char* text) {
  return utf8ToWindows1252(text ? text : "");
}

// The average character width and the character height of the dialog font, in pixels, from
// which dialog units are converted: x = units * width / 4, y = units * height / 8.
struct BaseUnits {
  // These values stand when the font measurement in baseUnits gives nothing above zero.
  int x = 6, y = 13;
};

// Measures with kDialogFont itself rather than the widget's current font, so the result does not
// depend on the style sheet having been applied; the widget only supplies the Pango context.
BaseUnits baseUnits(GtkWidget* widget) {
  BaseUnits b;
  PangoFontDescription* desc = gGtk.pango_font_description_from_string(kDialogFont);
  PangoContext* ctx = gGtk.gtk_widget_get_pango_context(widget);
  PangoLayout* layout = gGtk.pango_layout_new(ctx);
  gGtk.pango_layout_set_font_description(layout, desc);
  gGtk.pango_layout_set_text(layout, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", -1);
  int w = 0, h = 0;
  gGtk.pango_layout_get_pixel_size(layout, &w, &h);
  // The sample has 52 letters, so w / 26 is twice the average width, and adding 1 before halving
  // rounds it to the nearest pixel. A width of 338 gives 13, then 14 / 2 = 7; a width of 312 gives
  // 12, then 13 / 2 = 6.
  if (w > 0) b.x = (w / 26 + 1) / 2;
  PangoFontMetrics* m = gGtk.pango_context_get_metrics(ctx, desc, nullptr);
  // Pango reports metrics in its own fine units; PANGO_PIXELS turns the sum of ascent and descent
  // into whole pixels, rounding once rather than for each part.
  int height =
      PANGO_PIXELS(gGtk.pango_font_metrics_get_ascent(m) + gGtk.pango_font_metrics_get_descent(m));
  if (height > 0) b.y = height;
  gGtk.pango_font_metrics_unref(m);
  gGtk.g_object_unref(layout);
  gGtk.pango_font_description_free(desc);
  return b;
}

// Adding half the divisor rounds to the nearest pixel. With the default width of 6, the dialog's
// 190 units become (1140 + 2) / 4 = 285 pixels.
int unitsX(const BaseUnits& b, int units) {
  return (units * b.x + 2) / 4;
}
// The vertical counterpart divides by 8. With the default height of 13, a 14-unit button becomes
// (182 + 4) / 8 = 23 pixels high.
int unitsY(const BaseUnits& b, int units) {
  return (units * b.y + 4) / 8;
}

class SetupWindow {
 public:
  // Only a reference is kept, so the events object has to outlive the window.
  explicit SetupWindow(SetupEvents& events) : events_(events) {}

  // The widgets are built before initialise() so that a message box the logic opens from there
  // already has a window to belong to. The first sync() then fills the controls before they are
  // shown.
  void run() {
    build();
    events_.initialise();
    sync();
    // The logic may end the dialog during initialise(). loop_ is still null then, so sync() had no
    // loop to quit, and starting one now would wait with nothing left to end it.
    if (events_.controls().ended) return;
    gGtk.gtk_widget_show_all(window_);
    gGtk.gtk_window_present(GTK_WINDOW(window_));
    loop_ = gGtk.g_main_loop_new(nullptr, FALSE);
    // Blocks here while the handlers run; sync() quits the loop when it finds ended set.
    gGtk.g_main_loop_run(loop_);
    gGtk.g_main_loop_unref(loop_);
    // sync() tests this pointer before quitting, so it must not keep pointing at a loop that has
    // been released.
    loop_ = nullptr;
  }

  // The timer goes first because its callback holds a raw pointer to this object. The events left
  // over are then worked off, so that the window leaves the screen even if the program runs no GTK
  // loop afterwards.
  ~SetupWindow() {
    stopTimer();
    if (window_) gGtk.gtk_widget_destroy(window_);
    while (gGtk.gtk_events_pending()) gGtk.gtk_main_iteration();
  }

  GtkWindow* window() const { return GTK_WINDOW(window_); }

 private:
  // Needs units_ and fixed_, so it can be called only after build() has set both.
  void place(GtkWidget* w, const Place& p) {
    gGtk.gtk_widget_set_size_request(w, unitsX(units_, p.w), unitsY(units_, p.h));
    gGtk.gtk_fixed_put(GTK_FIXED(fixed_), w, unitsX(units_, p.x), unitsY(units_, p.y));
  }

  GtkWidget* label(const char* text, const Place& p) {
    GtkWidget* l = gGtk.gtk_label_new(text);
    gGtk.gtk_label_set_xalign(GTK_LABEL(l), 0.0f);
    gGtk.gtk_label_set_yalign(GTK_LABEL(l), 0.0f);
    place(l, p);
    return l;
  }

  // The order matters: the window supplies the context for measuring the font, the units size the
  // fixed container, and the container must exist before place() puts controls in it. Signals are
  // connected last, and sync() relies on the handler ids stored there.
  void build() {
    GtkCssProvider* css = gGtk.gtk_css_provider_new();
    gGtk.gtk_css_provider_load_from_data(css, kStyle, -1, nullptr);
    gGtk.gtk_style_context_add_provider_for_screen(gGtk.gdk_screen_get_default(),
                                                   GTK_STYLE_PROVIDER(css),
                                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // The screen holds its own reference to the provider, so ours can be dropped.
    gGtk.g_object_unref(css);

    window_ = gGtk.gtk_window_new(GTK_WINDOW_TOPLEVEL);
    // The selectors in kStyle match this widget name, which keeps the small font and tight padding
    // away from the message boxes and the address prompt.
    gGtk.gtk_widget_set_name(window_, "kx-setup");
    gGtk.gtk_window_set_title(GTK_WINDOW(window_), "Start Multiplayer Game");
    gGtk.gtk_window_set_modal(GTK_WINDOW(window_), TRUE);
    gGtk.gtk_window_set_resizable(GTK_WINDOW(window_), FALSE);
    gGtk.gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER);
    gGtk.gtk_window_set_type_hint(GTK_WINDOW(window_), GDK_WINDOW_TYPE_HINT_DIALOG);
    // Owned by no window of the program, it stays in front of a full-screen display.
    gGtk.gtk_window_set_keep_above(GTK_WINDOW(window_), TRUE);
    units_ = baseUnits(window_);
    fixed_ = gGtk.gtk_fixed_new();
    gGtk.gtk_widget_set_size_request(fixed_, unitsX(units_, kDialogWidth),
                                     unitsY(units_, kDialogHeight));
    gGtk.gtk_container_add(GTK_CONTAINER(window_), fixed_);

    label("Connection", kConnectionLabel);
    label("Games in progress", kGamesLabel);
    label("Name for new game", kNameLabel);

    combo_ = gGtk.gtk_combo_box_text_new();
    place(combo_, kConnection);

    store_ = gGtk.gtk_list_store_new(1, G_TYPE_STRING);
    list_ = gGtk.gtk_tree_view_new_with_model(GTK_TREE_MODEL(store_));
    // The tree view holds its own reference to the store, so after this store_ is a borrowed
    // pointer that stays valid as long as list_ does.
    gGtk.g_object_unref(store_);
    gGtk.gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(list_), FALSE);
    gGtk.gtk_tree_view_set_enable_search(GTK_TREE_VIEW(list_), FALSE);
    // The -1 appends the column, and the renderer's "text" property is bound to column 0 of the
    // store, the only one it has.
    gGtk.gtk_tree_view_insert_column_with_attributes(
        GTK_TREE_VIEW(list_), -1, "", gGtk.gtk_cell_renderer_text_new(), "text", 0, nullptr);
    scroll_ = gGtk.gtk_scrolled_window_new(nullptr, nullptr);
    gGtk.gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scroll_), GTK_SHADOW_IN);
    gGtk.gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroll_), GTK_POLICY_NEVER,
                                        GTK_POLICY_ALWAYS);
    gGtk.gtk_container_add(GTK_CONTAINER(scroll_), list_);
    // The scrolled window is what gets placed; the list sits inside it and can grow past the
    // visible area.
    place(scroll_, kGames);

    name_ = gGtk.gtk_entry_new();
    place(name_, kName);
    create_ = gGtk.gtk_button_new_with_label("Create new game");
    place(create_, kCreate);
    cancel_ = gGtk.gtk_button_new_with_label("Cancel");
    place(cancel_, kCancel);

    // The ids of the combo, selection and name handlers are kept because sync() blocks these three
    // while it writes to their widgets. The signals connected without an id report actions that
    // sync() does not cause.
    comboHandler_ = connectSignal(combo_, "changed", G_CALLBACK(onComboChanged), this);
    selectionHandler_ = connectSignal(gGtk.gtk_tree_view_get_selection(GTK_TREE_VIEW(list_)),
                                      "changed", G_CALLBACK(onSelectionChanged), this);
    connectSignal(list_, "row-activated", G_CALLBACK(onRowActivated), this);
    nameHandler_ = connectSignal(name_, "changed", G_CALLBACK(onNameChanged), this);
    connectSignal(name_, "activate", G_CALLBACK(onCreate), this);
    connectSignal(create_, "clicked", G_CALLBACK(onCreate), this);
    connectSignal(cancel_, "clicked", G_CALLBACK(onCancel), this);
    connectSignal(window_, "delete-event", G_CALLBACK(onDelete), this);
    connectSignal(window_, "key-press-event", G_CALLBACK(onKey), this);
  }

  // Brings every control in line with the logic's state.
  void sync() {
    const SetupControls& c = events_.controls();
    // Changing the combo box from code emits "changed" just as a user's pick does. Without the
    // block, the logic would be told of a choice nobody made, and onComboChanged would enter
    // sync() again.
    gGtk.g_signal_handler_block(combo_, comboHandler_);
    // The entries are rebuilt only when they differ from those last shown, so a timer tick that
    // changes nothing leaves the combo box alone.
    if (c.connections != shownConnections_) {
      gGtk.gtk_combo_box_text_remove_all(GTK_COMBO_BOX_TEXT(combo_));
      for (const std::string& s : c.connections)
        gGtk.gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(combo_), toUtf8(s).c_str());
      shownConnections_ = c.connections;
    }
    // Emptying the combo box leaves it with no active entry (-1), so this also restores the
    // selection after a rebuild.
    if (gGtk.gtk_combo_box_get_active(GTK_COMBO_BOX(combo_)) != c.connection)
      gGtk.gtk_combo_box_set_active(GTK_COMBO_BOX(combo_), c.connection);
    gGtk.g_signal_handler_unblock(combo_, comboHandler_);

    GtkTreeSelection* sel = gGtk.gtk_tree_view_get_selection(GTK_TREE_VIEW(list_));
    gGtk.g_signal_handler_block(sel, selectionHandler_);
    // A counter is compared rather than the lines themselves, so a refill with identical text
    // still rebuilds the list. Clearing the store can alter the selection, which is why the
    // selection handler is blocked around it.
    if (c.gamesFilled != shownFill_) {
      gGtk.gtk_list_store_clear(store_);
      for (const std::string& s : c.games) {
        GtkTreeIter it;
        gGtk.gtk_list_store_append(store_, &it);
        // The store copies the string, so the temporary from toUtf8 may go at the end of the
        // statement. The final -1 closes the list of column and value pairs.
        gGtk.gtk_list_store_set(store_, &it, 0, toUtf8(s).c_str(), -1);
      }
      shownFill_ = c.gamesFilled;
    }
    if (c.game < 0) gGtk.gtk_tree_selection_unselect_all(sel);
    gGtk.g_signal_handler_unblock(sel, selectionHandler_);
    gGtk.gtk_widget_set_sensitive(list_, c.gamesEnabled);

    gGtk.g_signal_handler_block(name_, nameHandler_);
    // The text is written only when the logic has replaced it. Writing it on each sync would move
    // the caret and could overwrite what the user is typing whenever the timer ticks.
    if (c.nameSet != shownNameSet_) {
      gGtk.gtk_entry_set_text(GTK_ENTRY(name_), toUtf8(c.name).c_str());
      shownNameSet_ = c.nameSet;
    }
    gGtk.g_signal_handler_unblock(name_, nameHandler_);
    gGtk.gtk_widget_set_sensitive(name_, c.nameEnabled);
    gGtk.gtk_widget_set_sensitive(create_, c.createEnabled);

    // A non-zero timer_ means a source is already installed, so repeated syncs do not stack up
    // further timers.
    if (c.timerRunning && !timer_) timer_ = gGtk.g_timeout_add(1000, onTimer, this);
    if (!c.timerRunning) stopTimer();
    // Quitting only makes run() return; the window itself is destroyed later by the destructor.
    if (c.ended && loop_) gGtk.g_main_loop_quit(loop_);
  }

  void stopTimer() {
    // GLib source ids are never 0, so 0 can stand for no timer, and clearing the field makes a
    // second call do nothing.
    if (timer_) gGtk.g_source_remove(timer_);
    timer_ = 0;
  }

  static void onComboChanged(GtkComboBox* combo, gpointer self) {
    auto* w = static_cast<SetupWindow*>(self);
    w->events_.connectionChanged(gGtk.gtk_combo_box_get_active(combo));
    w->sync();
  }
  // Reports -1 when no row is selected. The list is flat, so a path holds a single index, the row
  // number counted from 0: the third row gives 2. This path is a copy that must be freed here,
  // unlike the one onRowActivated is lent.
  static void onSelectionChanged(GtkTreeSelection* sel, gpointer self) {
    auto* w = static_cast<SetupWindow*>(self);
    GtkTreeModel* model = nullptr;
    GtkTreeIter it;
    int index = -1;
    if (gGtk.gtk_tree_selection_get_selected(sel, &model, &it)) {
      GtkTreePath* path = gGtk.gtk_tree_model_get_path(model, &it);
      index = gGtk.gtk_tree_path_get_indices(path)[0];
      gGtk.gtk_tree_path_free(path);
    }
    w->events_.gameSelected(index);
  }
  // GTK also sends this signal for Return on a selected row. The row is reported as selected
  // before the activation, so the logic acts on the row that was activated.
  static void onRowActivated(GtkTreeView*, GtkTreePath* path, GtkTreeViewColumn*, gpointer self) {
    auto* w = static_cast<SetupWindow*>(self);
    w->events_.gameSelected(gGtk.gtk_tree_path_get_indices(path)[0]);
    w->events_.gameActivated();
    w->sync();
  }
  static void onNameChanged(GtkEditable* e, gpointer self) {
    auto* w = static_cast<SetupWindow*>(self);
    w->events_.nameEdited(fromUtf8(gGtk.gtk_entry_get_text(GTK_ENTRY(e))));
  }
  // Serves both the button's "clicked" and the name field's "activate", which pass their arguments
  // in the same form.
  static void onCreate(GtkWidget*, gpointer self) {
    auto* w = static_cast<SetupWindow*>(self);
    w->events_.createGame();
    w->sync();
  }
  // Does not close anything itself: the dialog goes away only if the logic answers by setting
  // ended, which sync() then sees.
  static void onCancel(GtkWidget*, gpointer self) {
    auto* w = static_cast<SetupWindow*>(self);
    w->events_.cancel();
    w->sync();
  }
  // Returning TRUE stops GTK's default handling, which would destroy the window while window_ and
  // the other widget pointers are still in use.
  static gboolean onDelete(GtkWidget*, GdkEvent*, gpointer self) {
    auto* w = static_cast<SetupWindow*>(self);
    w->events_.closeRequest();
    w->sync();
    return TRUE;  // the window goes when the logic has ended the dialog
  }
  static gboolean onKey(GtkWidget*, GdkEventKey* key, gpointer self) {
    // FALSE lets other keys travel on to the focused control, so typing in the name field works as
    // usual.
    if (key->keyval != GDK_KEY_Escape) return FALSE;
    onDelete(nullptr, nullptr, self);
    return TRUE;
  }
  static gboolean onTimer(gpointer self) {
    auto* w = static_cast<SetupWindow*>(self);
    w->events_.timer();
    // G_SOURCE_REMOVE makes GLib drop this source, so timer_ is cleared beforehand; otherwise
    // stopTimer(), called from sync(), would remove the same source first.
    if (!w->events_.controls().timerRunning) {
      w->timer_ = 0;
      w->sync();
      return G_SOURCE_REMOVE;
    }
    w->sync();
    return G_SOURCE_CONTINUE;
  }

  SetupEvents& events_;
  BaseUnits units_;
  // Non-null only while run() is inside its main loop.
  GMainLoop* loop_ = nullptr;
  GtkWidget* window_ = nullptr;
  GtkWidget* fixed_ = nullptr;
  GtkWidget* combo_ = nullptr;
  GtkWidget* list_ = nullptr;
  GtkWidget* scroll_ = nullptr;
  GtkWidget* name_ = nullptr;
  GtkWidget* create_ = nullptr;
  GtkWidget* cancel_ = nullptr;
  GtkListStore* store_ = nullptr;
  gulong comboHandler_ = 0, selectionHandler_ = 0, nameHandler_ = 0;
  guint timer_ = 0;
  // What the widgets last received, compared by sync() with the logic's current state to decide
  // what to rewrite.
  std::vector<std::string> shownConnections_;
  // Both counters start at the largest 64-bit value while the logic's start at 0, so the first
  // sync() sees a difference and fills the list and the name.
  uint64_t shownFill_ = ~uint64_t{0};
  uint64_t shownNameSet_ = ~uint64_t{0};
};

SetupWindow* gOpen = nullptr;  // the dialog that owns message boxes while it runs

}  // namespace

// The outcome of the first attempt is kept in gAvailable, so a display that appears later is not
// noticed.
bool dialogsAvailable() {
  if (gAvailable < 0) {
    if (!loadGtk()) {
      gAvailable = 0;
    } else {
      // The program's locale stays as it is: number formatting must not follow the desktop's.
      gGtk.gtk_disable_setlocale();
      // gtk_disable_setlocale has an effect only before this call. gtk_init_check returns false
      // when there is no display, where gtk_init would end the program.
      gAvailable = gGtk.gtk_init_check(nullptr, nullptr) ? 1 : 0;
    }
  }
  return gAvailable == 1;
}

// Also returns false while another set-up dialog is running, since gOpen can refer to only one.
bool runSetupDialog(SetupEvents& events) {
  if (gOpen || !dialogsAvailable()) return false;
  SetupWindow w(events);
  // Set before run() so that messages raised during initialise() find their owner, and cleared
  // before w is destroyed so that nothing can pick up a window on its way out.
  gOpen = &w;
  w.run();
  gOpen = nullptr;
  return true;
}

// Can be called from inside an event of the set-up dialog: gtk_dialog_run turns its own nested
// loop and returns once the box is answered or closed.
void showDialogMessage(const MessageSpec& message) {
  if (!dialogsAvailable()) {
    std::fprintf(stderr, "%s: %s\n", message.caption.c_str(), message.text.c_str());
    return;
  }
  GtkWindow* owner = gOpen ? gOpen->window() : nullptr;
  GtkWidget* box = gGtk.gtk_dialog_new_with_buttons(
      toUtf8(message.caption).c_str(), owner,
      GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), "_OK", GTK_RESPONSE_OK,
      nullptr);
  gGtk.gtk_window_set_resizable(GTK_WINDOW(box), FALSE);
  gGtk.gtk_window_set_type_hint(GTK_WINDOW(box), GDK_WINDOW_TYPE_HINT_DIALOG);
  gGtk.gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
  GtkWidget* area = gGtk.gtk_dialog_get_content_area(GTK_DIALOG(box));
  gGtk.gtk_container_set_border_width(GTK_CONTAINER(area), 12);
  GtkWidget* row = gGtk.gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
  const char* icon =
      message.icon == MessageIcon::Information ? "dialog-information" : "dialog-warning";
  GtkWidget* image = gGtk.gtk_image_new_from_icon_name(icon, GTK_ICON_SIZE_DIALOG);
  gGtk.gtk_widget_set_valign(image, GTK_ALIGN_START);
  GtkWidget* text = gGtk.gtk_label_new(toUtf8(message.text).c_str());
  gGtk.gtk_label_set_xalign(GTK_LABEL(text), 0.0f);
  gGtk.gtk_label_set_line_wrap(GTK_LABEL(text), TRUE);
  // A wrapping label needs a width limit to wrap at; without it a long message could ask for one
  // very wide line.
  gGtk.gtk_label_set_max_width_chars(GTK_LABEL(text), 60);
  gGtk.gtk_box_pack_start(GTK_BOX(row), image, FALSE, FALSE, 0);
  gGtk.gtk_box_pack_start(GTK_BOX(row), text, TRUE, TRUE, 0);
  gGtk.gtk_container_add(GTK_CONTAINER(area), row);
  if (message.topmost) gGtk.gtk_window_set_keep_above(GTK_WINDOW(box), TRUE);
  gGtk.gtk_widget_show_all(box);
  gGtk.gtk_window_present(GTK_WINDOW(box));
  gGtk.gtk_dialog_run(GTK_DIALOG(box));
  // gtk_dialog_run leaves the box in place, so it is destroyed here, and the pending events are
  // processed so that it disappears before the caller goes on.
  gGtk.gtk_widget_destroy(box);
  while (gGtk.gtk_events_pending()) gGtk.gtk_main_iteration();
}

// The address serves both ways: its current value fills the field at the start, and it is replaced
// only on OK, so cancelling leaves it as it was.
bool promptHostAddress(std::string& address) {
  if (!dialogsAvailable()) return false;
  GtkWindow* owner = gOpen ? gOpen->window() : nullptr;
  GtkWidget* box = gGtk.gtk_dialog_new_with_buttons(
      "TCP/IP Address", owner, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      "_Cancel", GTK_RESPONSE_CANCEL, "_OK", GTK_RESPONSE_OK, nullptr);
  gGtk.gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
  GtkWidget* area = gGtk.gtk_dialog_get_content_area(GTK_DIALOG(box));
  gGtk.gtk_container_set_border_width(GTK_CONTAINER(area), 10);
  gGtk.gtk_box_set_spacing(GTK_BOX(area), 6);
  GtkWidget* text = gGtk.gtk_label_new(
      "Address of the machine that hosts the games\n(leave empty to search the local network):");
  gGtk.gtk_label_set_xalign(GTK_LABEL(text), 0.0f);
  GtkWidget* entry = gGtk.gtk_entry_new();
  gGtk.gtk_entry_set_max_length(GTK_ENTRY(entry), 255);
  // Return in the field triggers the default response, set to OK above.
  gGtk.gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
  gGtk.gtk_entry_set_text(GTK_ENTRY(entry), toUtf8(address).c_str());
  gGtk.gtk_container_add(GTK_CONTAINER(area), text);
  gGtk.gtk_container_add(GTK_CONTAINER(area), entry);
  gGtk.gtk_widget_show_all(box);
  gGtk.gtk_window_present(GTK_WINDOW(box));
  // Closing the box by any other means gives a different response and so counts as cancelling.
  bool ok = gGtk.gtk_dialog_run(GTK_DIALOG(box)) == GTK_RESPONSE_OK;
  // The text belongs to the entry, so it has to be copied out before the box and its children are
  // destroyed.
  if (ok) address = fromUtf8(gGtk.gtk_entry_get_text(GTK_ENTRY(entry)));
  gGtk.gtk_widget_destroy(box);
  while (gGtk.gtk_events_pending()) gGtk.gtk_main_iteration();
  return ok;
}

}  // namespace kx::platform::dialogs
