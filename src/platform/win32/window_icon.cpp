// The window icon read from the executable's own icon resource.
#include <windows.h>

#include <cstdint>
#include <vector>

#include "platform/win32/icon_pixels.hpp"
#include "platform/window_icon.hpp"

namespace velmar::platform {
namespace {

// Reads a bitmap as 32-bit pixels, rows top to bottom, at the given size.
bool read_pixels(HDC dc, HBITMAP bitmap, int width, int height, std::vector<std::uint8_t>& out) {
    // Asks GetDIBits for a 32-bit top-down copy, whatever the bitmap's own format. Success means
    // every row was copied, so a partial read counts as a failure.
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // negative: top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    // Four bytes per pixel; e.g. a 32 by 32 icon needs 4096 bytes.
    out.assign(static_cast<std::size_t>(width) * height * 4, 0);
    return GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), out.data(), &info, DIB_RGB_COLORS) ==
           height;
}

}  // namespace

Outcome<RgbaImage> default_window_icon() {
    // The system's large-icon metrics, passed through icon_size_or_default, set the size requested
    // from the resource.
    const int want_w = win32::icon_size_or_default(GetSystemMetrics(SM_CXICON));
    const int want_h = win32::icon_size_or_default(GetSystemMetrics(SM_CYICON));

    HMODULE module = GetModuleHandleW(nullptr);
    if (module == nullptr) return Outcome<RgbaImage>::fail("the program's module is not available");
    // The icon handle belongs to this function from here on; after GetIconInfo succeeds, Release
    // destroys it.
    auto icon = static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(kAppIconId), IMAGE_ICON,
                                              want_w, want_h, LR_DEFAULTCOLOR));
    if (icon == nullptr) return Outcome<RgbaImage>::fail("the program has no icon 32512");

    ICONINFO info{};
    // GetIconInfo gives back bitmaps that the caller must delete; when it fails, only the icon
    // itself needs freeing.
    if (!GetIconInfo(icon, &info)) {
        DestroyIcon(icon);
        return Outcome<RgbaImage>::fail("the icon's bitmaps cannot be read");
    }
    // Everything below releases the bitmaps and the icon on every path.
    struct Release {
        HICON icon;
        ICONINFO& info;
        HDC dc = nullptr;
        ~Release() {
            if (dc != nullptr) ReleaseDC(nullptr, dc);
            if (info.hbmColor != nullptr) DeleteObject(info.hbmColor);
            if (info.hbmMask != nullptr) DeleteObject(info.hbmMask);
            DestroyIcon(icon);
        }
    } release{icon, info};

    // A monochrome icon keeps both of its halves stacked in the mask alone, and that layout is not
    // converted.
    if (info.hbmColor == nullptr)
        return Outcome<RgbaImage>::fail("monochrome icons are not supported");

    BITMAP bm{};
    // bm gives the real size of the loaded image, which may differ from the size requested.
    if (GetObjectW(info.hbmColor, sizeof bm, &bm) == 0 || bm.bmWidth < 1 || bm.bmHeight < 1)
        return Outcome<RgbaImage>::fail("the icon's colour bitmap cannot be read");
    release.dc = GetDC(nullptr);
    if (release.dc == nullptr) return Outcome<RgbaImage>::fail("no device context for the icon");

    std::vector<std::uint8_t> color, mask;
    if (!read_pixels(release.dc, info.hbmColor, bm.bmWidth, bm.bmHeight, color))
        return Outcome<RgbaImage>::fail("the icon's colour bitmap cannot be read");
    // A missing mask only matters for icons without alpha; those then stay opaque.
    if (info.hbmMask == nullptr ||
        !read_pixels(release.dc, info.hbmMask, bm.bmWidth, bm.bmHeight, mask))
        mask.clear();

    RgbaImage image;
    image.width = bm.bmWidth;
    image.height = bm.bmHeight;
    // The mask arrives empty when it is missing or could not be read.
    image.pixels = win32::icon_pixels_to_rgba(color, mask);
    return Outcome<RgbaImage>::ok(std::move(image));
}

}  // namespace velmar::platform
