#pragma once
// The frameless window's geometry, apart from the window system: which part of the window a
// point is on, its minimum and initial sizes at a DPI, and the band of its edges over the webview.
// Sizes in these rules are logical pixels (96 per inch) unless a DPI turns them into physical ones.
#include <optional>
#include <string>

#include "shell/window_fit.hpp"

namespace velmar::shell::webview2 {

struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool operator==(const Rect&) const = default;
};

using Size = WindowSize;

// The band along the window's edges that resizes it, and the length of a corner along each edge;
// the same as the GTK window's edge zones.
inline constexpr int edge_thickness = 5;
inline constexpr int corner_size = 12;

enum class Hit { client, left, right, top, bottom, top_left, top_right, bottom_left, bottom_right };

// Logical pixels at `dpi`, rounded to the nearest physical pixel (96 means one to one).
int to_physical(int logical, unsigned dpi);

// What the point (screen coordinates) of a window with the rectangle `window` (screen, physical)
// touches. A maximised window has no edges to drag.
Hit hit_test(const Rect& window, int x, int y, unsigned dpi, bool maximized);

// The smallest outer size the window may be dragged to on a monitor with the work area
// `work_area`: the configured one at `dpi`, at most the work area.
Size min_track_size(Size min_logical, unsigned dpi, const Rect& work_area);

// The window's rectangle when it opens: `size` at `dpi`, or as much of it as fits the work area,
// centred on the work area.
Rect centred(const Rect& work_area, Size logical, unsigned dpi);

// The window's rectangle after its DPI changed (it was dragged onto another monitor, or the
// monitor's scale changed): the system's `suggested` one where that fits `work_area` (of the
// monitor it lands on), else as much of it as fits, by the rule it opened with; moved onto the
// work area as far as it reaches past an edge.
Rect fitted_after_dpi_change(const Rect& suggested, const Rect& work_area);

// Where a monitor's taskbar hides itself until the pointer reaches that edge.
enum class ScreenEdge { left, top, right, bottom };

// The client area of a maximised window, `client`, on `monitor` whose taskbar hides itself at
// `hidden_taskbar`: 2 pixels short of that edge, as the system leaves them, so that the pointer
// can still reach the edge and reveal the taskbar.
Rect maximised_client(const Rect& client, const Rect& monitor,
                      std::optional<ScreenEdge> hidden_taskbar);

// The band along the edges of a client area of `client` physical pixels where the window takes
// the pointer to resize itself: `outer` without `inner`. The webview covers the whole client
// area; the band lies over it. A maximised window has no band (both rectangles empty).
struct Band {
    Rect outer, inner;
    bool operator==(const Band&) const = default;
};
Band resize_band(Size client, unsigned dpi, bool maximized);

// The page's background (its cream), which the window and the webview show until the page has
// painted: no white flash at start.
struct Colour {
    unsigned char red, green, blue;
};
inline constexpr Colour page_background{0xfd, 0xf6, 0xf0};

// The colour as the runtime reads it from WEBVIEW2_DEFAULT_BACKGROUND_COLOR: opaque, hex AARRGGBB.
std::string opaque_hex(Colour colour);

}  // namespace velmar::shell::webview2
