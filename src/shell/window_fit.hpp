#pragma once
// How big window main opens on the screen it opens on, for every backend: as configured wherever
// that fits, else as big as fits, so that no part of the page lies beyond the screen's edge.
namespace velmar::shell {

struct WindowSize {
    int width = 0, height = 0;
    bool operator==(const WindowSize&) const = default;
};

struct FittedSize {
    WindowSize size;     // the opening size
    WindowSize minimum;  // the least size the user may make it
    bool operator==(const FittedSize&) const = default;
};

// `wanted` and `minimum` on a work area of `area` (the screen without its taskbars), all in the
// same pixels: each side at most the area's. An area that is not known (a side of 0 or less)
// changes nothing.
FittedSize fit_window(WindowSize wanted, WindowSize minimum, WindowSize area);

}  // namespace velmar::shell
