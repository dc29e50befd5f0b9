// A frameless X11 window has no edges of its own: these zones start the window manager's
// resize from the pointer press.
#include "shell/gtk/parts.hpp"

namespace velmar::shell::gtk {
namespace {

// In logical pixels.
constexpr int edge_thickness = 5;
// Corners cover 12 by 12 logical pixels, overlapping both adjoining 5-pixel edge strips.
constexpr int corner_size = 12;
// Keys under which each zone box stores its edge and cursor name for the shared handlers.
constexpr char edge_key[] = "velmar-edge";
constexpr char cursor_key[] = "velmar-cursor";

// One resize zone: the edge handed to the window manager, its alignment in the overlay, its size
// request and its cursor name.
struct Zone {
    GdkWindowEdge edge;
    GtkAlign h, v;
    int width, height;
    const char* cursor;
};

// Edges first, corners after them so the corners lie on top.
constexpr Zone zones[] = {
    {GDK_WINDOW_EDGE_NORTH, GTK_ALIGN_FILL, GTK_ALIGN_START, -1, edge_thickness, "n-resize"},
    {GDK_WINDOW_EDGE_SOUTH, GTK_ALIGN_FILL, GTK_ALIGN_END, -1, edge_thickness, "s-resize"},
    {GDK_WINDOW_EDGE_WEST, GTK_ALIGN_START, GTK_ALIGN_FILL, edge_thickness, -1, "w-resize"},
    {GDK_WINDOW_EDGE_EAST, GTK_ALIGN_END, GTK_ALIGN_FILL, edge_thickness, -1, "e-resize"},
    {GDK_WINDOW_EDGE_NORTH_WEST, GTK_ALIGN_START, GTK_ALIGN_START, corner_size, corner_size,
     "nw-resize"},
    {GDK_WINDOW_EDGE_NORTH_EAST, GTK_ALIGN_END, GTK_ALIGN_START, corner_size, corner_size,
     "ne-resize"},
    {GDK_WINDOW_EDGE_SOUTH_WEST, GTK_ALIGN_START, GTK_ALIGN_END, corner_size, corner_size,
     "sw-resize"},
    {GDK_WINDOW_EDGE_SOUTH_EAST, GTK_ALIGN_END, GTK_ALIGN_END, corner_size, corner_size,
     "se-resize"},
};

// Sets the zone's cursor on its event window when the pointer enters; a name the cursor theme
// lacks gives a NULL cursor, which falls back to the parent window's cursor.
gboolean on_enter(GtkWidget* w, GdkEventCrossing* e, gpointer) {
    auto* name = static_cast<const char*>(g_object_get_data(G_OBJECT(w), cursor_key));
    GdkCursor* cursor = gdk_cursor_new_from_name(gdk_window_get_display(e->window), name);
    gdk_window_set_cursor(e->window, cursor);
    if (cursor) g_object_unref(cursor);
    return FALSE;
}

gboolean on_press(GtkWidget* w, GdkEventButton* e, gpointer) {
    // Only a single primary press starts a resize; double clicks and other buttons pass on to the
    // view.
    if (e->button != GDK_BUTTON_PRIMARY || e->type != GDK_BUTTON_PRESS) return FALSE;
    auto edge =
        static_cast<GdkWindowEdge>(GPOINTER_TO_INT(g_object_get_data(G_OBJECT(w), edge_key)));
    // The resize goes to the toplevel window, with the press's root coordinates and time for the
    // window manager.
    gtk_window_begin_resize_drag(GTK_WINDOW(gtk_widget_get_toplevel(w)), edge,
                                 static_cast<gint>(e->button), static_cast<gint>(e->x_root),
                                 static_cast<gint>(e->y_root), e->time);
    // TRUE keeps the press from reaching the page underneath.
    return TRUE;
}

// A maximised window has no edges to drag.
gboolean on_state(GtkWidget*, GdkEventWindowState* e, gpointer overlay) {
    // Fullscreen hides the zones just as maximised does.
    const bool fixed =
        e->new_window_state & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN);
    GList* children = gtk_container_get_children(GTK_CONTAINER(overlay));
    for (GList* c = children; c; c = c->next) {
        auto* child = GTK_WIDGET(c->data);
        // Only children tagged with the edge key are zone boxes; the view has no tag and stays
        // visible.
        if (g_object_get_data(G_OBJECT(child), edge_key)) gtk_widget_set_visible(child, !fixed);
    }
    g_list_free(children);
    return FALSE;
}

}  // namespace

void add_edge_zones(GtkWidget* window, GtkOverlay* overlay) {
    for (const Zone& zone : zones) {
        GtkWidget* box = gtk_event_box_new();
        gtk_event_box_set_visible_window(GTK_EVENT_BOX(box), FALSE);
        // Above its child so the box receives the events; without a visible window it paints
        // nothing over the page.
        gtk_event_box_set_above_child(GTK_EVENT_BOX(box), TRUE);
        gtk_widget_set_halign(box, zone.h);
        gtk_widget_set_valign(box, zone.v);
        // -1 keeps the natural size on that axis, which FILL alignment stretches across the
        // window.
        gtk_widget_set_size_request(box, zone.width, zone.height);
        gtk_widget_add_events(box, GDK_BUTTON_PRESS_MASK | GDK_ENTER_NOTIFY_MASK);
        g_object_set_data(G_OBJECT(box), edge_key, GINT_TO_POINTER(zone.edge));
        g_object_set_data(G_OBJECT(box), cursor_key, const_cast<char*>(zone.cursor));
        g_signal_connect(box, "enter-notify-event", G_CALLBACK(&on_enter), nullptr);
        g_signal_connect(box, "button-press-event", G_CALLBACK(&on_press), nullptr);
        gtk_overlay_add_overlay(overlay, box);
    }
    // One handler per window shows or hides every zone of this overlay on each state change.
    g_signal_connect(window, "window-state-event", G_CALLBACK(&on_state), overlay);
}

}  // namespace velmar::shell::gtk
