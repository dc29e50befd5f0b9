// This test program carries the executable's resources: it reads them back as Windows would.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/files.hpp"
#include "platform/window_icon.hpp"

namespace velmar::platform {
namespace {

// Looks up a resource of this executable (a null module means the running program) and returns its
// bytes in place; a missing or unloadable resource gives an empty view, which the callers' size
// checks then reject.
std::string_view resource_bytes(LPCWSTR type, int id) {
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(id), type);
    if (found == nullptr) return {};
    HGLOBAL loaded = LoadResource(nullptr, found);
    if (loaded == nullptr) return {};
    // The view points into the loaded module image, so it stays valid while the program runs and
    // needs no freeing.
    return {static_cast<const char*>(LockResource(loaded)), SizeofResource(nullptr, found)};
}

// Little-endian read with no bounds check: bytes 0x34 then 0x12 give 0x1234. Callers must check
// the view is long enough first.
std::uint16_t u16(std::string_view b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(b[at]) |
                                      static_cast<std::uint8_t>(b[at + 1]) << 8);
}
// Builds on u16, putting the second 16-bit word in the high half.
std::uint32_t u32(std::string_view b, std::size_t at) {
    return u16(b, at) | static_cast<std::uint32_t>(u16(b, at + 2)) << 16;
}

// Reads the icon group as a 6-byte header whose image count sits at offset 4, followed by one
// 14-byte entry per image.
TEST(Resources, IconGroupHoldsSixSizesOfThirtyTwoBits) {
    const auto group = resource_bytes(RT_GROUP_ICON, kAppIconId);
    ASSERT_GE(group.size(), 6u);
    const std::size_t count = u16(group, 4);
    // With six images the group must be exactly 6 + 6 * 14 = 90 bytes; anything else means a
    // different layout or extra data.
    ASSERT_EQ(group.size(), 6 + count * 14);
    std::set<int> sizes;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t e = 6 + i * 14;
        const int width = static_cast<std::uint8_t>(group[e]);
        const int height = static_cast<std::uint8_t>(group[e + 1]);
        EXPECT_EQ(width, height);
        // Each entry stores its bit count as a 16-bit word at offset 6, after the width, height,
        // colour-count, reserved and planes fields.
        EXPECT_EQ(u16(group, e + 6), 32) << "bits per pixel of image " << i;
        // A stored width of 0 means 256, since one byte cannot hold 256.
        sizes.insert(width == 0 ? 256 : width);
    }
    EXPECT_EQ(sizes, (std::set<int>{16, 24, 32, 48, 64, 256}));
}

std::wstring query_string(const std::vector<char>& block, const wchar_t* name) {
    void* value = nullptr;
    UINT length = 0;
    // The block name joins language 0000 with code page 04b0, the same pair the Translation check
    // below expects.
    const std::wstring key = std::wstring(L"\\StringFileInfo\\000004b0\\") + name;
    // A missing key gives an empty string, so each comparison then fails and shows which name is
    // absent.
    if (!VerQueryValueW(block.data(), key.c_str(), &value, &length) || value == nullptr) return {};
    return static_cast<const wchar_t*>(value);
}

TEST(Resources, VersionBlockNamesTheProductInLanguageNeutralUnicode) {
    wchar_t self[MAX_PATH];
    ASSERT_GT(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
    DWORD ignored = 0;
    // The size call reads the version data from the file on disk; zero means the program carries
    // no version resource.
    const DWORD size = GetFileVersionInfoSizeW(self, &ignored);
    ASSERT_GT(size, 0u);
    std::vector<char> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(self, 0, size, block.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    // The high word holds the major version and the low word the minor, so 0x00010002 is 1.2; the
    // low dword holds the last two parts, both 0, matching the "1.2.0" strings.
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010002u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00010002u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0u);

    WORD* translation = nullptr;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation",
                               reinterpret_cast<void**>(&translation), &length));
    // One translation is two WORDs: a language and a code page.
    ASSERT_EQ(length, 4u);
    EXPECT_EQ(translation[0], 0x0000);
    EXPECT_EQ(translation[1], 0x04b0);

    const std::wstring product = L"Velmar \u00b7 \u73af\u5883\u68c0\u6d4b";
    EXPECT_EQ(query_string(block, L"CompanyName"), L"Tarnwell");
    EXPECT_EQ(query_string(block, L"FileDescription"), product);
    EXPECT_EQ(query_string(block, L"ProductName"), product);
    EXPECT_EQ(query_string(block, L"FileVersion"), L"1.2.0");
    EXPECT_EQ(query_string(block, L"ProductVersion"), L"1.2.0");
}

TEST(Resources, ManifestAsksForCommonControlsSixAndNoElevation) {
    // Id 1 is the manifest Windows reads when it creates the process. Copying into a string allows
    // find to be used; a missing manifest gives an empty string, so every find expectation fails
    // except the last.
    const std::string manifest(resource_bytes(RT_MANIFEST, 1));
    EXPECT_NE(manifest.find("name=\"Microsoft.Windows.Common-Controls\""), std::string::npos);
    EXPECT_NE(manifest.find("version=\"6.0.0.0\""), std::string::npos);
    EXPECT_NE(manifest.find("processorArchitecture=\"*\""), std::string::npos);
    EXPECT_NE(manifest.find("language=\"*\""), std::string::npos);
    // The test requires this element to be absent from the manifest text.
    EXPECT_EQ(manifest.find("requestedExecutionLevel"), std::string::npos);
}

// What the loader made of the manifest: the settings and supported systems of this program's
// default activation context, as Windows reads them at start (a manifest it cannot parse gives
// none).
std::wstring manifest_setting(const wchar_t* space, const wchar_t* name) {
    // A 64-character buffer that starts zeroed; a failed query returns an empty string, so the
    // expected values must fit in it.
    wchar_t value[64] = {};
    SIZE_T written = 0;
    if (!QueryActCtxSettingsW(0, nullptr, space, name, value, 64, &written)) return {};
    return value;
}

// The compatibility information: its element count and the raw block. The element's layout
// differs between SDK versions (newer ones add the highest version tested), so the test looks
// for the identifier's bytes instead of reading the elements.
std::pair<DWORD, std::string> compatibility_block() {
    SIZE_T bytes = 0;
    // The first call has no buffer and only reports the size it needs; its failure is expected and
    // ignored.
    QueryActCtxW(0, nullptr, nullptr, CompatibilityInformationInActivationContext, nullptr, 0,
                 &bytes);
    std::string block(bytes, '\0');
    // Fewer bytes than one DWORD would leave no element count to read, so this case and a failed
    // second call both give a count of 0 and an empty block.
    if (bytes < sizeof(DWORD) ||
        !QueryActCtxW(0, nullptr, nullptr, CompatibilityInformationInActivationContext,
                      block.data(), bytes, &bytes))
        return {0, {}};
    // The block begins with the element count as a DWORD.
    return {u32(block, 0), block};
}

TEST(Resources, ManifestDeclaresWindows10PerMonitorV2AndLongPaths) {
    constexpr wchar_t settings2016[] = L"http://schemas.microsoft.com/SMI/2016/WindowsSettings";
    constexpr wchar_t settings2005[] = L"http://schemas.microsoft.com/SMI/2005/WindowsSettings";
    // Each value is compared as the loader stored it, so any change to the manifest text must be
    // matched here.
    EXPECT_EQ(manifest_setting(settings2016, L"dpiAwareness"), L"PerMonitorV2, PerMonitor");
    EXPECT_EQ(manifest_setting(settings2005, L"dpiAware"), L"true/pm");
    EXPECT_EQ(manifest_setting(settings2016, L"longPathAware"), L"true");
    // Windows 11 shares the identifier of Windows 10.
    constexpr GUID windows10{
        0x8e0f7a12, 0xbfb3, 0x4fe8, {0xb9, 0xa5, 0x48, 0xfd, 0x50, 0xa1, 0x5a, 0x9a}};
    const auto [count, block] = compatibility_block();
    EXPECT_EQ(count, 1u);
    // Searches the raw block for the identifier's 16 bytes in their in-memory order.
    EXPECT_NE(block.find(std::string(reinterpret_cast<const char*>(&windows10), sizeof windows10)),
              std::string::npos);
}

// The 32-pixel image of the icon file as RGBA rows top to bottom; empty when it is not stored
// as a bitmap.
std::vector<std::uint8_t> file_image_rgba(std::string_view ico, int size) {
    // An icon file's header matches a group's up to the count, but each directory entry is 16
    // bytes, holding the image size at offset 8 and its file offset at offset 12.
    const std::size_t count = u16(ico, 4);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t e = 6 + i * 16;
        if (static_cast<std::uint8_t>(ico[e]) != size) continue;
        const std::string_view image = ico.substr(u32(ico, e + 12), u32(ico, e + 8));
        // Only an image with a 40-byte bitmap info header and 32 bits per pixel is converted;
        // anything else returns empty.
        if (u32(image, 0) != 40 || u16(image, 14) != 32) return {};
        std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size) * size * 4);
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const std::size_t src =
                    40 + (static_cast<std::size_t>(size - 1 - y) * size + x) * 4;
                const std::size_t dst = (static_cast<std::size_t>(y) * size + x) * 4;
                // Stored pixels are blue, green, red, alpha, so the first and third bytes swap.
                rgba[dst + 0] = static_cast<std::uint8_t>(image[src + 2]);
                rgba[dst + 1] = static_cast<std::uint8_t>(image[src + 1]);
                rgba[dst + 2] = static_cast<std::uint8_t>(image[src + 0]);
                rgba[dst + 3] = static_cast<std::uint8_t>(image[src + 3]);
            }
        }
        return rgba;
    }
    return {};
}

TEST(WindowIcon, LoadsIcon32512AtTheLargeIconSizeAsRgba) {
    const auto icon = default_window_icon();
    ASSERT_TRUE(icon.has_value()) << icon.error();
    // Falls back to 32 when the metric reports less than 1.
    const int size = GetSystemMetrics(SM_CXICON) < 1 ? 32 : GetSystemMetrics(SM_CXICON);
    EXPECT_EQ(icon.value().width, size);
    EXPECT_EQ(icon.value().height, size);
    ASSERT_EQ(icon.value().pixels.size(), static_cast<std::size_t>(size) * size * 4);

    const auto ico = read_file(VELMAR_ICON_FILE);
    ASSERT_TRUE(ico.has_value()) << ico.error();
    const auto expected = file_image_rgba(ico.value(), size);
    // A size with no entry, or one that is not a plain 32-bit bitmap, leaves nothing to compare,
    // so the test skips rather than fails.
    if (expected.empty()) GTEST_SKIP() << "the icon file keeps this size compressed";
    EXPECT_EQ(icon.value().pixels, expected);
}

}  // namespace
}  // namespace velmar::platform
