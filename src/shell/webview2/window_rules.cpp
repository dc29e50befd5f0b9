/*
 * Pure geometry for the frameless window. to_physical turns logical sizes into physical pixels,
 * and the other rules build on it: hit tests, minimum and opening sizes, placement after a DPI
 * change, the maximised client and the edge band. Sizes are kept inside a work area through
 * fit_window's caps.
 */
#include "shell/webview2/window_rules.hpp"

#include <algorithm>
#include <cstdio>

namespace velmar::shell::webview2 {

int to_physical(int logical, unsigned dpi) {
    const long long scaled = static_cast<long long>(logical) * dpi;
    // Rounds half away from zero: 5 logical at 144 DPI is 720, plus 48 is 768, over 96 gives 8.
    return static_cast<int>((scaled + (scaled >= 0 ? 48 : -48)) / 96);
}

Hit hit_test(const Rect& window, int x, int y, unsigned dpi, bool maximized) {
    if (maximized || x < window.left || x >= window.right || y < window.top || y >= window.bottom)
        return Hit::client;
    // The band stays at least one pixel wide, and a corner is never shorter than the band, even at
    // a very low DPI.
    const int edge = std::max(1, to_physical(edge_thickness, dpi));
    const int corner = std::max(edge, to_physical(corner_size, dpi));
    const int dx_left = x - window.left, dx_right = window.right - 1 - x;
    const int dy_top = y - window.top, dy_bottom = window.bottom - 1 - y;
    const bool left = dx_left < edge, right = dx_right < edge;
    const bool top = dy_top < edge, bottom = dy_bottom < edge;
    // Near a corner along either edge counts as the corner, as the GTK zones do.
    const bool near_left = dx_left < corner, near_right = dx_right < corner;
    const bool near_top = dy_top < corner, near_bottom = dy_bottom < corner;
    // Corners are tested before plain edges: at 96 DPI, a point 3 pixels below the top and 10 from
    // the left is top_left.
    if ((top && near_left) || (left && near_top)) return Hit::top_left;
    if ((top && near_right) || (right && near_top)) return Hit::top_right;
    if ((bottom && near_left) || (left && near_bottom)) return Hit::bottom_left;
    if ((bottom && near_right) || (right && near_bottom)) return Hit::bottom_right;
    if (left) return Hit::left;
    if (right) return Hit::right;
    if (top) return Hit::top;
    if (bottom) return Hit::bottom;
    return Hit::client;
}

namespace {

Size physical(Size logical, unsigned dpi) {
    return {to_physical(logical.width, dpi), to_physical(logical.height, dpi)};
}

Size extent(const Rect& r) {
    return {r.width(), r.height()};
}

}  // namespace

Size min_track_size(Size min_logical, unsigned dpi, const Rect& work_area) {
    return fit_window({}, physical(min_logical, dpi), extent(work_area)).minimum;
}

Rect centred(const Rect& work_area, Size logical, unsigned dpi) {
    const Size size = fit_window(physical(logical, dpi), {}, extent(work_area)).size;
    const int left =
        std::max(work_area.left, work_area.left + (work_area.width() - size.width) / 2);
    // The size is already capped to the work area, so the max only matters when a work area side
    // is zero or less; there the window starts at the work area's corner. A window 1000 wide on
    // 0..1920 starts at 460.
    const int top = std::max(work_area.top, work_area.top + (work_area.height() - size.height) / 2);
    return {left, top, left + size.width, top + size.height};
}

Rect fitted_after_dpi_change(const Rect& suggested, const Rect& work_area) {
    const Size size = fit_window(extent(suggested), {}, extent(work_area)).size;
    // An unknown work area (no side) leaves the place as suggested.
    auto place = [](int at, int side, int from, int room) {
        if (room <= 0) return at;
        // A known room is never smaller than the capped side, so the clamp's bounds stay ordered:
        // 1000 wide at 1500 in 0..1920 moves to 920.
        return std::clamp(at, from, from + room - side);
    };
    const int left = place(suggested.left, size.width, work_area.left, work_area.width());
    const int top = place(suggested.top, size.height, work_area.top, work_area.height());
    return {left, top, left + size.width, top + size.height};
}

Rect maximised_client(const Rect& client, const Rect& monitor,
                      std::optional<ScreenEdge> hidden_taskbar) {
    constexpr int gap = 2;
    Rect out = client;
    // Without a hidden taskbar the client is kept as given. Otherwise only that one side is pulled
    // in: a bottom at 1080 on a monitor ending at 1080 becomes 1078.
    if (!hidden_taskbar) return out;
    switch (*hidden_taskbar) {
        case ScreenEdge::left:
            out.left = std::max(out.left, monitor.left + gap);
            break;
        case ScreenEdge::top:
            out.top = std::max(out.top, monitor.top + gap);
            break;
        case ScreenEdge::right:
            out.right = std::min(out.right, monitor.right - gap);
            break;
        case ScreenEdge::bottom:
            out.bottom = std::min(out.bottom, monitor.bottom - gap);
            break;
    }
    return out;
}

Band resize_band(Size client, unsigned dpi, bool maximized) {
    // An empty band has zero width, which layout takes as the sign to hide the edge window.
    if (maximized || client.width <= 0 || client.height <= 0) return {};
    const int edge = std::max(1, to_physical(edge_thickness, dpi));
    const Rect outer{0, 0, client.width, client.height};
    // A client area narrower than two bands is all band: the inner rectangle is empty then.
    return {
        outer,
        {edge, edge, std::max(edge, client.width - edge), std::max(edge, client.height - edge)}};
}

std::string opaque_hex(Colour colour) {
    char text[9];
    // Nine bytes hold the eight hex digits and the terminator; {1, 2, 3} gives FF010203.
    std::snprintf(text, sizeof text, "FF%02X%02X%02X", colour.red, colour.green, colour.blue);
    return text;
}

}  // namespace velmar::shell::webview2
