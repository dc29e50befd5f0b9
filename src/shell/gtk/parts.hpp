#pragma once
// The jobs of the GTK backend, one file each; backend.cpp assembles them into window main.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "shell/assets.hpp"
#include "shell/bridge.hpp"
#include "shell/config.hpp"
#include "shell/host.hpp"

namespace velmar::shell::gtk {

// Serves the page files from memory on our scheme; everything else is 404.
void serve_page_files(WebKitWebContext* context, const AssetTable& assets);

// A content manager that injects the bridge's page scripts into our top frame and hands the
// page's messages to `bridge`. `view` is read when a message arrives (the page's address).
WebKitUserContentManager* bridge_content(Bridge& bridge, WebKitWebView* const& view);

// Runs `source` at document start in our page's top frame, before the page's own scripts.
void add_page_script(WebKitUserContentManager* content, const char* source);

// Keeps the view a desktop tool's: no navigation off our page, no new windows, no default
// context menu outside text fields, no reading of the system clipboard by the page.
void guard_view(WebKitWebView* view);

// The page's copy fallback (execCommand after an awaited call) may write the clipboard; its
// scripts may never read it.
void allow_copy_only(WebKitSettings* settings);

// True when the machine has a GPU render node (/dev/dri/renderD*); without one every GL is a
// software renderer.
bool has_gpu_render_node();

// Marks our page's root element with the class "unaccelerated" before its first paint: drawn
// without acceleration, WebKit paints no backdrop filter, and the page's glass turns opaque.
void tell_page_unaccelerated(WebKitUserContentManager* content);

// Reloads the page when its web process ends; a second end within a minute calls `give_up`
// with a description of what happened.
void recover_web_process(WebKitWebView* view, std::function<void(const std::string&)> give_up);

// Resize zones along the edges and corners of a frameless window, hidden while maximised.
void add_edge_zones(GtkWidget* window, GtkOverlay* overlay);

void show_save_dialog(GtkWindow* parent, const SaveDialogOptions& options,
                      WindowHost::SaveAnswer answer);
void show_message_dialog(GtkWindow* parent, const MessageOptions& options,
                         std::function<void(bool)> answer);

#ifdef VELMAR_AUTOMATION
// Lets WebKitWebDriver drive `view` when it started this process; true when it did.
bool allow_automation(WebKitWebContext* context, const std::string& name,
                      WebKitWebView* const& view);
#endif

}  // namespace velmar::shell::gtk
