// The WebView2 window's pure rules: edges and corners, sizes at a DPI, our page's origin, the
// web-message envelope of the bridge, the choice of the runtime and the overrides of its options,
// and the webview's answers to its failures, to minimising and to the user's browser keys.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <tuple>
#include <vector>

#include "platform/win32/wide.hpp"

#include "shell/webview2/messages.hpp"
#include "shell/webview2/page_origin.hpp"
#include "shell/webview2/runtime_choice.hpp"
#include "shell/webview2/runtime_overrides.hpp"
#include "shell/webview2/view_rules.hpp"
#include "shell/webview2/window_rules.hpp"

namespace velmar::shell::webview2 {
namespace {

// The edge band is 5 pixels wide and a corner reaches 12 pixels along each side at 96 DPI, both
// scaled by dpi / 96 and rounded. For example 104 is still left (100 + 5 − 1) and 105 is client,
// and 111 is top_left while 112 is plain top. The rectangle's right and bottom are exclusive, so
// the last column counted as right is 1279.
TEST(HitTest, EdgesAndCornersScaleWithTheDpi) {
    const Rect w{100, 200, 1280, 1000};  // 1180 x 800
    // Each case is one point in screen coordinates, the DPI it is tested at, and the part of the
    // window hit_test must report there.
    struct Case {
        int x, y;
        unsigned dpi;
        Hit expected;
    };
    // The cases probe each side just inside and just outside its band. The 192 rows double the
    // band to 10 and the corner to 24, and the 144 rows check that 7.5 rounds up to 8.
    const Case cases[] = {
        {600, 600, 96, Hit::client},
        {100, 600, 96, Hit::left},
        {104, 600, 96, Hit::left},
        {105, 600, 96, Hit::client},
        {1279, 600, 96, Hit::right},
        {1275, 600, 96, Hit::right},
        {1274, 600, 96, Hit::client},
        {600, 200, 96, Hit::top},
        {600, 999, 96, Hit::bottom},
        {100, 200, 96, Hit::top_left},
        {111, 200, 96, Hit::top_left},  // along the top, within the corner's length
        {112, 200, 96, Hit::top},
        {100, 211, 96, Hit::top_left},  // along the left edge
        {1279, 200, 96, Hit::top_right},
        {100, 999, 96, Hit::bottom_left},
        {1279, 999, 96, Hit::bottom_right},
        {1268, 999, 96, Hit::bottom_right},
        // 200 %: the band is 10 pixels, the corner 24.
        {109, 600, 192, Hit::left},
        {110, 600, 192, Hit::client},
        {123, 200, 192, Hit::top_left},
        {124, 200, 192, Hit::top},
        // 150 %: 7.5 rounds to 8.
        {107, 600, 144, Hit::left},
        {108, 600, 144, Hit::client},
        // Outside the rectangle nothing is the window's edge.
        {99, 600, 96, Hit::client},
        {1280, 600, 96, Hit::client},
    };
    // Every case is tested against the same rectangle with maximized false; only the point and the
    // DPI change.
    for (const Case& c : cases) {
        // The streamed point and DPI name the failing case in gtest's output.
        EXPECT_EQ(hit_test(w, c.x, c.y, c.dpi, false), c.expected)
            << c.x << "," << c.y << " at " << c.dpi;
    }
}

// With maximized true, even the screen's corners and the top-centre point stay client, so a
// maximised window cannot be resized from its border.
TEST(HitTest, AMaximisedWindowHasNoEdges) {
    const Rect w{0, 0, 1920, 1040};
    for (auto [x, y] : {std::pair{0, 0}, {0, 500}, {1919, 1039}, {960, 0}}) {
        EXPECT_EQ(hit_test(w, x, y, 96, true), Hit::client);
    }
}

// Both sizes are logical pixels scaled by dpi / 96. At 120 DPI 980 × 700 becomes 1225 × 875, and
// at 168 DPI 980 becomes 1715.
TEST(WindowSizes, MinimumAndInitialSizesAreLogicalPixels) {
    struct Case {
        unsigned dpi;
        Size min, initial;
    };
    // The DPI list covers 100, 125, 150, 175 and 200 per cent; each min and initial pair is the
    // logical size times that factor.
    const Case cases[] = {
        {96, {980, 700}, {1180, 800}},     {120, {1225, 875}, {1475, 1000}},
        {144, {1470, 1050}, {1770, 1200}}, {192, {1960, 1400}, {2360, 1600}},
        {168, {1715, 1225}, {2065, 1400}},
    };
    // The work area is large enough at every DPI tested that neither size is cut down to fit it.
    const Rect roomy{0, 0, 4000, 3000};
    for (const Case& c : cases) {
        EXPECT_EQ(min_track_size({980, 700}, c.dpi, roomy), c.min) << c.dpi;
        // centred answers a rectangle, so only its width and height are compared here; its
        // position is checked in the next test.
        const Rect r = centred(roomy, {1180, 800}, c.dpi);
        EXPECT_EQ((Size{r.width(), r.height()}), c.initial) << c.dpi;
    }
}

// The opened rectangle is the scaled size, cut to the work area where it is larger and centred in
// what is left. The least size is also cut to the work area, so the minimum never exceeds the
// screen.
TEST(WindowSizes, TheWindowOpensCentredOnTheWorkAreaAndFitsIt) {
    struct Case {
        const char* name;
        Rect work_area;
        unsigned dpi;
        Rect opened;
        Size least;
    };
    // Worked example for the first row: (1920 − 1180) / 2 = 370, and 48 + 370 = 418 on the left.
    // Vertically, (1040 − 800) / 2 = 120 gives the top.
    const Case cases[] = {
        // A taskbar on the left: the work area starts at 48.
        {"room to spare", {48, 0, 1968, 1040}, 96, {418, 120, 1598, 920}, {980, 700}},
        {"room to spare at 150 %", {0, 0, 2560, 1400}, 144, {395, 100, 2165, 1300}, {1470, 1050}},
        // A 14-inch laptop at its default 150 %: too low for 800 logical pixels.
        {"1920 x 1080 at 150 %", {0, 0, 1920, 1032}, 144, {75, 0, 1845, 1032}, {1470, 1032}},
        {"1366 x 768", {0, 0, 1366, 728}, 96, {93, 0, 1273, 728}, {980, 700}},
        {"1366 x 768 at 125 %", {0, 0, 1366, 728}, 120, {0, 0, 1366, 728}, {1225, 728}},
        {"narrower than the least size", {0, 0, 800, 560}, 96, {0, 0, 800, 560}, {800, 560}},
        {"a monitor left of the primary", {-1280, 0, 0, 720}, 96, {-1230, 0, -50, 720}, {980, 700}},
        {"a taskbar on top", {0, 40, 1280, 800}, 96, {50, 40, 1230, 800}, {980, 700}},
    };
    // The same logical sizes, 1180 × 800 opened and 980 × 700 least, are used in every row; only
    // the work area and the DPI change.
    for (const Case& c : cases) {
        EXPECT_EQ(centred(c.work_area, {1180, 800}, c.dpi), c.opened) << c.name;
        // On the 1920 × 1032 screen at 150 %, the least height of 1050 is cut to 1032, giving
        // {1470, 1032}.
        EXPECT_EQ(min_track_size({980, 700}, c.dpi, c.work_area), c.least) << c.name;
    }
}

// Windows' suggested rectangle is kept at its size where it fits, cut to the work area where it is
// larger, and moved back inside past an edge. A zero work area leaves the suggestion unchanged.
TEST(WindowSizes, AfterAChangeOfDpiTheWindowFitsTheWorkAreaItLandsOn) {
    struct Case {
        const char* name;
        Rect suggested, work_area, fitted;
    };
    // In the laptop row, 1770 × 1200 is cut to the height of 1008, top 0. It keeps its width of
    // 1770 but is moved from 300..2070 to 150..1920.
    const Case cases[] = {
        {"room to spare", {100, 50, 1870, 1250}, {0, 0, 2560, 1400}, {100, 50, 1870, 1250}},
        // 1180 x 800 dragged from a 100 % monitor onto a 150 % laptop screen.
        {"too big for the laptop", {300, 20, 2070, 1220}, {0, 0, 1920, 1008}, {150, 0, 1920, 1008}},
        {"past the right edge", {1500, 100, 2680, 900}, {0, 0, 1920, 1040}, {740, 100, 1920, 900}},
        {"a monitor left of the primary",
         {-1300, -30, -120, 770},
         {-1280, 0, 0, 720},
         {-1280, 0, -100, 720}},
        {"a taskbar on top", {0, 0, 1180, 800}, {0, 40, 1280, 800}, {0, 40, 1180, 800}},
        {"no work area known", {10, 10, 1190, 810}, {0, 0, 0, 0}, {10, 10, 1190, 810}},
    };
    // fitted_after_dpi_change receives only the two rectangles; neither the DPI nor the old size
    // enters it.
    for (const Case& c : cases)
        EXPECT_EQ(fitted_after_dpi_change(c.suggested, c.work_area), c.fitted) << c.name;
}

// A maximised client that reaches the monitor's edge where an auto-hidden taskbar sits is pulled
// in by 2 pixels on that edge only. With no hidden taskbar, or with a client already short of that
// edge, the client is returned as it is.
TEST(WindowSizes, AMaximisedWindowLeavesAHiddenTaskbarItsEdge) {
    const Rect monitor{0, 0, 1920, 1080};
    // The second monitor lies right of the first with a negative top, so the top-edge case checks
    // that −200 becomes −198 rather than an absolute 2.
    const Rect second{1920, -200, 3840, 880};
    struct Case {
        Rect client, monitor;
        std::optional<ScreenEdge> hidden;
        Rect out;
    };
    const Case cases[] = {
        {monitor, monitor, std::nullopt, monitor},
        {monitor, monitor, ScreenEdge::bottom, {0, 0, 1920, 1078}},
        {monitor, monitor, ScreenEdge::top, {0, 2, 1920, 1080}},
        {monitor, monitor, ScreenEdge::left, {2, 0, 1920, 1080}},
        {monitor, monitor, ScreenEdge::right, {0, 0, 1918, 1080}},
        {second, second, ScreenEdge::top, {1920, -198, 3840, 880}},
        // A work area that already stops short of the edge stays as it is.
        {{0, 0, 1920, 1040}, monitor, ScreenEdge::bottom, {0, 0, 1920, 1040}},
    };
    // The streamed value is the edge's enumerator as an int, or −1 when no taskbar is hidden.
    for (const Case& c : cases) {
        EXPECT_EQ(maximised_client(c.client, c.monitor, c.hidden), c.out)
            << (c.hidden ? static_cast<int>(*c.hidden) : -1);
    }
}

// A Band holds the webview's rectangle, which is the whole client area, and the inner rectangle
// left after the 5-logical-pixel edges. A maximised or empty client answers an empty Band.
TEST(WindowSizes, TheWebviewHasTheWholeClientAreaAndTheEdgesLieOverIt) {
    struct Case {
        Size client;
        unsigned dpi;
        bool maximized;
        Band band;
    };
    // At 144 DPI the band is 7.5 rounded to 8, so 1470 × 1050 leaves 8..1462 by 8..1042.
    const Case cases[] = {
        // The page gets 1180 x 800 at start; the window's edges take 5 logical pixels of it.
        {{1180, 800}, 96, false, {{0, 0, 1180, 800}, {5, 5, 1175, 795}}},
        {{2360, 1600}, 192, false, {{0, 0, 2360, 1600}, {10, 10, 2350, 1590}}},
        {{1470, 1050}, 144, false, {{0, 0, 1470, 1050}, {8, 8, 1462, 1042}}},
        {{1920, 1040}, 96, true, {}},
        // A minimised window's client area is empty: no band at all.
        {{0, 0}, 96, false, {}},
        // Narrower than two bands: all of it is band.
        {{8, 600}, 96, false, {{0, 0, 8, 600}, {5, 5, 5, 595}}},
    };
    // resize_band takes only the client size, so both rectangles start at 0, 0.
    for (const Case& c : cases) {
        EXPECT_EQ(resize_band(c.client, c.dpi, c.maximized), c.band)
            << c.client.width << "x" << c.client.height << " at " << c.dpi;
    }
}

// The window's fill colour must match the --color-cream value of the page's own CSS, so no other
// colour flashes before the first paint.
TEST(WindowSizes, TheWindowShowsThePagesBackgroundUntilThePagePaints) {
    // The cream of the page's theme, which its body shows under everything.
    std::ifstream theme(VELMAR_PAGE_THEME);
    // VELMAR_PAGE_THEME is a path the build supplies. If the file cannot be opened, css stays
    // empty and the find below fails.
    const std::string css{std::istreambuf_iterator<char>(theme), std::istreambuf_iterator<char>()};
    char expected[32];
    // Lower-case two-digit hex is what the CSS must contain; the 32-byte buffer holds the 23
    // characters of that declaration.
    std::snprintf(expected, sizeof expected, "--color-cream: #%02x%02x%02x;", page_background.red,
                  page_background.green, page_background.blue);
    EXPECT_NE(css.find(expected), std::string::npos) << expected;
    // opaque_hex writes alpha FF first, then red, green and blue as upper-case, zero-padded pairs.
    EXPECT_EQ(opaque_hex(page_background), "FFFDF6F0");
    // {0, 10, 255} gives 00, 0A and FF after the alpha, which fixes both the channel order and the
    // padding.
    EXPECT_EQ(opaque_hex({0, 10, 255}), "FF000AFF");
}

TEST(PageOrigin, OnlyOurOriginMapsToPageFiles) {
    struct Case {
        const char* uri;
        std::optional<std::string> key;
    };
    const Case cases[] = {
        {"velmar://localhost/index.html", "/index.html"},
        {"velmar://localhost/", "/"},
        {"velmar://localhost/assets/index-CQgGzSmz.js", "/assets/index-CQgGzSmz.js"},
        {"velmar://localhost/assets/a.css?v=2#top", "/assets/a.css"},
        {"velmar://localhost/index.html#/compat", "/index.html"},
        {"velmar://localhost", std::nullopt},
        {"velmar://localhost.example/index.html", std::nullopt},
        {"velmar://localhost:8080/index.html", std::nullopt},
        {"velmar://localhost@example.com/index.html", std::nullopt},
        {"velmar://user@localhost/index.html", std::nullopt},
        {"https://localhost/index.html", std::nullopt},
        {"file:///C:/Windows/win.ini", std::nullopt},
        {"about:blank", std::nullopt},
        {"", std::nullopt},
    };
    // asset_key_for answers the path as the key, starting at its slash.
    for (const Case& c : cases) EXPECT_EQ(asset_key_for(c.uri), c.key) << c.uri;
    // start_address builds the same origin that asset_key_for accepts, so the first page loaded
    // maps back to a file.
    EXPECT_EQ(start_address("index.html"), "velmar://localhost/index.html");
}

// Every answer is marked no-store. An empty content type is sent as text/plain.
TEST(PageOrigin, AnswersCarryTheFilesContentType) {
    EXPECT_EQ(response_headers("text/javascript"),
              "Content-Type: text/javascript\r\nCache-Control: no-store");
    EXPECT_EQ(response_headers(""), "Content-Type: text/plain\r\nCache-Control: no-store");
}

// An envelope needs an object with a whole, non-negative seq and a string text, in either key
// order. 2^53 itself is accepted but 2^53 + 2 is not. A fractional, negative or quoted seq, an
// object as text, a missing text, a non-object top level, or broken JSON all answer nothing.
TEST(MessageEnvelope, ReadsOnlyOurCalls) {
    struct Case {
        const char* json;
        std::optional<std::uint64_t> seq;
        const char* text;
    };
    // A row with seq nullopt expects read_envelope to answer nothing; its text is then unused.
    const Case cases[] = {
        {R"({"seq":1,"text":"{\"key\":\"k\"}"})", 1, "{\"key\":\"k\"}"},
        {R"({"text":"","seq":0})", 0, ""},
        {R"({"seq":9007199254740992,"text":"x"})", 9007199254740992ull, "x"},
        {R"({"seq":9007199254740994,"text":"x"})", std::nullopt, ""},
        {R"({"seq":1.5,"text":"x"})", std::nullopt, ""},
        {R"({"seq":-1,"text":"x"})", std::nullopt, ""},
        {R"({"seq":"1","text":"x"})", std::nullopt, ""},
        {R"({"seq":1,"text":{"key":"k"}})", std::nullopt, ""},
        {R"({"seq":1})", std::nullopt, ""},
        {R"("{\"seq\":1,\"text\":\"x\"}")", std::nullopt, ""},
        {R"([1,"x"])", std::nullopt, ""},
        {"null", std::nullopt, ""},
        {"{", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        const auto e = read_envelope(c.json);
        // ASSERT stops this case's checks when presence differs, so e is only dereferenced when it
        // is there.
        ASSERT_EQ(e.has_value(), c.seq.has_value()) << c.json;
        if (!e) continue;
        EXPECT_EQ(e->seq, *c.seq) << c.json;
        EXPECT_EQ(e->text, c.text) << c.json;
    }
}

// An answer is a JSON object of seq, ok and text, in that order. text holds the reply as a JSON
// string with its quotes and line feed escaped, and non-ASCII left as UTF-8.
TEST(MessageEnvelope, AnswersAreJsonTextsOfTheCall) {
    EXPECT_EQ(answer_message(7, Reply{true, R"({"name":"Velmar · 环境检测"})"}),
              R"({"seq":7,"ok":true,"text":"{\"name\":\"Velmar · 环境检测\"}"})");
    EXPECT_EQ(answer_message(8, Reply{false, "写入文件失败：\"x\"\n"}),
              R"({"seq":8,"ok":false,"text":"写入文件失败：\"x\"\n"})");
    // A text of null is still sent as the string "null", not as a JSON null.
    EXPECT_EQ(answer_message(0, Reply{true, "null"}), R"({"seq":0,"ok":true,"text":"null"})");
}

// The wrapped script must start with the guard for the top window at our origin, and hold the
// script in a block on lines of its own.
TEST(MessageEnvelope, ThePageScriptRunsOnlyInOurTopDocument) {
    const std::string wrapped = top_frame_only("SCRIPT();");
    // find must answer 0: the guard comes first, with nothing before it.
    EXPECT_EQ(wrapped.find("if (window === window.top && "
                           "window.location.href.startsWith(\"velmar://localhost/\")"),
              0u);
    EXPECT_NE(wrapped.find("{\nSCRIPT();\n}"), std::string::npos);
}

// The program folders and the user's local application data folder that every runtime-choice test
// resolves paths against.
const Folders folders{L"C:\\Program Files", L"C:\\Program Files (x86)",
                      L"C:\\Users\\a\\AppData\\Local"};
// The standard folders for machine-wide and per-user runtimes under these Folders; library_in adds
// a version and the client library's path below it.
const std::wstring machine_runtimes =
    L"C:\\Program Files (x86)\\Microsoft\\EdgeWebView\\Application";
const std::wstring user_runtimes =
    L"C:\\Users\\a\\AppData\\Local\\Microsoft\\EdgeWebView\\Application";

// The client library a runtime of version `version` has in `folder`, as the choice looks for it.
std::wstring library_in(const std::wstring& folder, const std::wstring& version) {
    return folder + L"\\" + version + L"\\EBWebView\\x64\\EmbeddedBrowserWebView.dll";
}

// Arguments follow the test's reading order (scope, pv, location, ClientState folder, channel),
// and are reordered into RuntimeRecord's own field order.
RuntimeRecord record(bool per_user, std::wstring version, std::wstring location = L"",
                     std::wstring version_folder = L"", Channel channel = Channel::runtime) {
    return {channel, per_user, std::move(version_folder), std::move(version), std::move(location)};
}

// Each case gives the registry records and the set of client libraries that exist. It checks the
// library chosen or, when none is, the reason for the refusal.
TEST(RuntimeChoice, FindsTheRuntimeAsTheLoaderDoes) {
    const std::wstring in_machine = library_in(machine_runtimes, L"130.0.2849.80");
    const std::wstring in_user = library_in(user_runtimes, L"131.0.2903.40");
    struct Case {
        const char* name;
        std::vector<RuntimeRecord> records;
        std::vector<std::wstring> libraries;  // the client libraries that exist
        std::wstring chosen;                  // empty: refused
        Refusal refusal = Refusal::none_installed;
        bool elevated = false;
        bool least_stable_first = false;
    };
    const Case cases[] = {
        {"ClientState only",
         {record(false, L"", L"", machine_runtimes + L"\\130.0.2849.80")},
         {in_machine},
         in_machine},
        {"its folder written with an end separator",
         {record(false, L"", L"", machine_runtimes + L"\\130.0.2849.80\\")},
         {in_machine},
         in_machine},
        {"pv only: the standard folder",
         {record(false, L"130.0.2849.80")},
         {in_machine},
         in_machine},
        {"pv with a location",
         {record(false, L"130.0.2849.80", L"D:\\rt\\")},
         {library_in(L"D:\\rt", L"130.0.2849.80"), in_machine},
         library_in(L"D:\\rt", L"130.0.2849.80")},
        {"a location without the version: the standard folder",
         {record(false, L"130.0.2849.80", L"D:\\rt")},
         {in_machine},
         in_machine},
        {"ClientState before pv",
         {record(false, L"130.0.2849.80", L"", L"D:\\v\\132.0.1.1")},
         {library_in(L"D:", L"v\\132.0.1.1"), in_machine},
         library_in(L"D:", L"v\\132.0.1.1")},
        {"a stale ClientState value: pv",
         {record(false, L"130.0.2849.80", L"", L"D:\\v\\132.0.1.1")},
         {in_machine},
         in_machine},
        {"per user, standard folder", {record(true, L"131.0.2903.40")}, {in_user}, in_user},
        {"per user before per machine",
         {record(true, L"131.0.2903.40"), record(false, L"130.0.2849.80")},
         {in_user, in_machine},
         in_user},
        {"a stale newest record: the next",
         {record(true, L"131.0.2903.40"), record(false, L"130.0.2849.80")},
         {in_machine},
         in_machine},
        {"every record stale",
         {record(true, L"131.0.2903.40"), record(false, L"130.0.2849.80")},
         {},
         L""},
        {"what an uninstall leaves",
         {record(false, L"0.0.0.0", L"D:\\rt")},
         {library_in(L"D:\\rt", L"0.0.0.0"), library_in(machine_runtimes, L"0.0.0.0")},
         L""},
        {"no versions",
         {record(false, L"130.0.x.1"), record(false, L"130.0.1"), record(false, L"")},
         {library_in(machine_runtimes, L"130.0.x.1"), library_in(machine_runtimes, L"130.0.1")},
         L""},
        {"a version folder not named by a version",
         {record(false, L"", L"", L"D:\\rt\\current")},
         {L"D:\\rt\\current\\EBWebView\\x64\\EmbeddedBrowserWebView.dll"},
         L""},
        {"too old",
         {record(false, L"109.0.1518.140"), record(true, L"110.0.999.100")},
         {library_in(machine_runtimes, L"109.0.1518.140"),
          library_in(user_runtimes, L"110.0.999.100")},
         L"",
         Refusal::too_old},
        {"the oldest that registers schemes",
         {record(false, L"110.0.1587.40")},
         {library_in(machine_runtimes, L"110.0.1587.40")},
         library_in(machine_runtimes, L"110.0.1587.40")},
        {"a too old record before a good one",
         {record(true, L"109.0.1518.140"), record(false, L"130.0.2849.80")},
         {library_in(user_runtimes, L"109.0.1518.140"), in_machine},
         in_machine},
        {"the Runtime before a preview channel",
         {record(false, L"132.0.1.1", L"", L"", Channel::beta), record(false, L"130.0.2849.80")},
         {library_in(L"C:\\Program Files (x86)\\Microsoft\\Edge Beta\\Application", L"132.0.1.1"),
          in_machine},
         in_machine},
        {"the least stable channel first",
         {record(false, L"130.0.2849.80"), record(true, L"133.0.1.1", L"", L"", Channel::canary),
          record(false, L"132.0.1.1", L"", L"", Channel::beta)},
         {library_in(L"C:\\Program Files (x86)\\Microsoft\\Edge Beta\\Application", L"132.0.1.1"),
          library_in(L"C:\\Users\\a\\AppData\\Local\\Microsoft\\Edge SxS\\Application",
                     L"133.0.1.1"),
          in_machine},
         library_in(L"C:\\Users\\a\\AppData\\Local\\Microsoft\\Edge SxS\\Application",
                    L"133.0.1.1"),
         Refusal::none_installed,
         false,
         true},
        // Elevated: nothing the signed-in user can write.
        {"elevated: a per-user runtime only",
         {record(true, L"131.0.2903.40")},
         {in_user},
         L"",
         Refusal::only_for_user,
         true},
        {"elevated: the machine's, though the user's is newer",
         {record(true, L"999.0.0.0", L"C:\\Users\\Public\\userrt"),
          record(false, L"130.0.2849.80")},
         {library_in(L"C:\\Users\\Public\\userrt", L"999.0.0.0"), in_machine},
         in_machine,
         Refusal::none_installed,
         true},
        {"elevated: a machine record naming a user's folder",
         {record(false, L"999.0.0.0", L"C:\\Users\\Public\\userrt")},
         {library_in(L"C:\\Users\\Public\\userrt", L"999.0.0.0")},
         L"",
         Refusal::outside_program_files,
         true},
        {"elevated: a way out of Program Files",
         {record(false, L"", L"", L"C:\\Program Files (x86)\\..\\Users\\Public\\130.0.2849.80")},
         {L"C:\\Program Files (x86)\\..\\Users\\Public\\130.0.2849.80\\EBWebView\\x64\\"
          L"EmbeddedBrowserWebView.dll"},
         L"",
         Refusal::outside_program_files,
         true},
        {"elevated: a too old machine runtime beats a user's",
         {record(true, L"131.0.2903.40"), record(false, L"109.0.1518.140")},
         {in_user, library_in(machine_runtimes, L"109.0.1518.140")},
         L"",
         Refusal::too_old,
         true},
        {"elevated: the machine's in Program Files",
         {record(false, L"130.0.2849.80")},
         {in_machine},
         in_machine,
         Refusal::none_installed,
         true},
    };
    // The Folders are the same for every case; the records, the channel order and the elevation
    // come from the case.
    for (const Case& c : cases) {
        InstalledSearch search{c.records, folders, c.least_stable_first, c.elevated};
        // Existence is answered from the case's list by exact string match, so a path differing
        // only in separators or case counts as absent.
        const InstalledChoice choice = choose_installed_runtime(search, [&](const std::wstring& p) {
            return std::find(c.libraries.begin(), c.libraries.end(), p) != c.libraries.end();
        });
        EXPECT_EQ(choice.library, c.chosen) << c.name;
        // The refusal is only compared when nothing was chosen, since it may keep any value once a
        // library is found.
        if (c.chosen.empty()) {
            EXPECT_EQ(choice.refusal, c.refusal) << c.name;
        }
        // records_stale is checked for this one case only: records existed but every folder they
        // named lacked the library.
        if (std::string_view(c.name) == "every record stale") {
            EXPECT_TRUE(choice.records_stale);
        }
    }
}

TEST(RuntimeChoice, RefusalsSayWhyInChinese) {
    // A default InstalledChoice gives the none-installed text, saying no records were found for
    // the machine or the user.
    InstalledChoice choice;
    EXPECT_EQ(
        refusal_text(choice),
        "未安装 WebView2 运行时（本机和当前用户均无 Microsoft Edge WebView2 Runtime 的记录）");
    // With records_stale set, the same refusal gives the text saying the recorded folders lack the
    // runtime.
    choice.records_stale = true;
    EXPECT_EQ(
        refusal_text(choice),
        "未安装 WebView2 运行时（Microsoft Edge WebView2 Runtime 的记录所指的文件夹中没有它）");
    choice.refusal = Refusal::too_old;
    // The too-old text prints newest_too_old as four dotted numbers and names 110.0.1587.40 as the
    // least version.
    choice.newest_too_old = {109, 0, 1518, 140};
    EXPECT_EQ(refusal_text(choice),
              "WebView2 运行时 109.0.1518.140 版本过旧：需要 110.0.1587.40 或更新的版本（请更新 "
              "Microsoft Edge WebView2 Runtime）");
    choice.refusal = Refusal::only_for_user;
    EXPECT_TRUE(refusal_text(choice).starts_with("WebView2 运行时只为当前用户安装，"));
    choice.refusal = Refusal::outside_program_files;
    EXPECT_TRUE(refusal_text(choice).starts_with("本机的 WebView2 运行时位于 Program Files"));
}

// A version is exactly four dot-separated decimal numbers: no missing or extra part, no empty
// part, no letters or blanks, and no part as large as 1234567890.
TEST(RuntimeChoice, VersionsAreFourNumbers) {
    EXPECT_EQ(read_version(L"120.0.2210.91"), (Version{120, 0, 2210, 91}));
    EXPECT_EQ(read_version(L"0.0.0.0"), (Version{}));
    for (const wchar_t* bad :
         {L"", L"120.0.2210", L"120.0.2210.91.1", L"120..2210.91", L"120.0.2210.", L"a.0.2210.91",
          L" 120.0.2210.91", L"1234567890.0.0.0"}) {
        EXPECT_FALSE(read_version(bad)) << platform::win32::to_utf8(bad);
    }
    // Numbers, not texts, are compared.
    EXPECT_LT(*read_version(L"110.0.999.1"), *read_version(L"110.0.1587.40"));
}

TEST(RuntimeChoice, ProgramFilesMeansTheSystemsFolderWrittenPlainly) {
    struct Case {
        const wchar_t* path;
        bool under;
    };
    // Lower-case c:\program files passes, so the comparison ignores case, while C:\PROGRA~1 fails
    // because short names are not expanded.
    const Case cases[] = {
        {L"C:\\Program Files (x86)\\Microsoft\\EdgeWebView\\Application\\1.0.0.1\\x.dll", true},
        {L"c:\\program files\\WebView2\\x.dll", true},
        {L"C:\\Program Files (x86)", false},
        {L"C:\\Program Files (x86)\\", false},
        {L"C:\\Program Files (x86)Evil\\x.dll", false},
        {L"C:\\Program Files\\..\\Users\\a\\x.dll", false},
        {L"C:\\Program Files\\.\\x.dll", false},
        {L"C:\\Program Files\\a\\\\x.dll", false},
        {L"C:\\Program Files\\a/../../Users/x.dll", false},
        {L"C:\\PROGRA~1\\a\\x.dll", false},
        {L"C:\\Program Files\\WEBVIE~1\\x.dll", false},
        {L"C:\\Program Files\\a\\x.dll:stream", false},
        {L"\\\\?\\C:\\Program Files\\a\\x.dll", false},
        {L"\\\\server\\c$\\Program Files\\a\\x.dll", false},
        {L"C:\\Users\\a\\AppData\\Local\\x.dll", false},
        {L"D:\\Program Files\\a\\x.dll", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(under_program_files(c.path, folders), c.under)
            << platform::win32::to_utf8(c.path);
    }
    // With empty Folders, no path is under Program Files.
    EXPECT_FALSE(under_program_files(L"C:\\x.dll", Folders{}));
}

// An absolute folder, whether drive-rooted with either slash or UNC, is kept as written. A
// relative one is joined to the program's folder with a single separator, and .. is left
// unresolved.
TEST(RuntimeChoice, FoldersAnAppNamesAreTakenBesideTheProgram) {
    const std::wstring program = L"C:\\Users\\a\\Downloads";
    EXPECT_EQ(beside_program(L"D:\\rt", program), L"D:\\rt");
    EXPECT_EQ(beside_program(L"d:/rt", program), L"d:/rt");
    EXPECT_EQ(beside_program(L"\\\\server\\rt", program), L"\\\\server\\rt");
    EXPECT_EQ(beside_program(L"rt\\fixed", program), L"C:\\Users\\a\\Downloads\\rt\\fixed");
    // The program folder here ends with a separator and the result still has only one between the
    // parts.
    EXPECT_EQ(beside_program(L"..\\rt", program + L"\\"), L"C:\\Users\\a\\Downloads\\..\\rt");
    // client_library drops the folder's end separator before adding
    // EBWebView\x64\EmbeddedBrowserWebView.dll.
    EXPECT_EQ(client_library(L"D:\\rt\\"), L"D:\\rt\\EBWebView\\x64\\EmbeddedBrowserWebView.dll");
}

// resource_file_version reads the fixed file info at offset 40 of a version resource, and answers
// nothing when the value opening that block differs or the buffer is too short for it.
TEST(RuntimeChoice, AFixedRuntimesVersionIsItsLibrarysFileVersion) {
    // VS_VERSIONINFO with its key, then VS_FIXEDFILEINFO at 40: 131.0.2903.40.
    std::string resource(92, '\0');
    // put writes v in the machine's byte order at offset `at`, as the resource holds its 32-bit
    // fields.
    auto put = [&](std::size_t at, std::uint32_t v) { std::memcpy(resource.data() + at, &v, 4); };
    put(40, 0xFEEF04BD);
    // High half 131, low half 0 give the first two numbers, 131.0.
    put(48, (131u << 16) | 0u);
    // High half 2903, low half 40 give the last two numbers, 2903.40.
    put(52, (2903u << 16) | 40u);
    EXPECT_EQ(resource_file_version(resource), (Version{131, 0, 2903, 40}));
    put(40, 0);
    EXPECT_FALSE(resource_file_version(resource));
    // 50 bytes hold the opening value but not the version fields at 48..55, so the short buffer is
    // refused.
    EXPECT_FALSE(resource_file_version(resource.substr(0, 50)));
    EXPECT_FALSE(resource_file_version(""));
}

// For a standard run, the order is the variable, then the machine policy for us and for all
// programs, then the user policy. An elevated run reads only the machine policy. An empty variable
// counts as unset.
TEST(RuntimeOverrides, TheEnvironmentThenTheMachineThenTheUser) {
    // Builds sources in which only `setting` has values, so the other settings resolve to nothing.
    auto sources_with = [](Setting setting, SettingSources s) {
        OverrideSources all;
        all[static_cast<std::size_t>(setting)] = std::move(s);
        return all;
    };
    // A PolicyValues with neither our program's value nor the all-programs value.
    const PolicyValues none;
    struct Case {
        const char* name;
        SettingSources sources;
        std::optional<std::wstring> standard, elevated;
    };
    // SettingSources reads {variable, machine policy, user policy}, and each policy reads {ours,
    // all programs'}.
    const Case cases[] = {
        {"nothing set", {}, std::nullopt, std::nullopt},
        {"the variable", {L"E:\\env", none, none}, L"E:\\env", std::nullopt},
        {"an empty variable is unset", {L"", {L"M:\\m", {}}, none}, L"M:\\m", L"M:\\m"},
        {"the variable before policies",
         {L"E:\\env", {L"M:\\m", {}}, {L"U:\\u", {}}},
         L"E:\\env",
         L"M:\\m"},
        {"the machine before the user", {{}, {L"M:\\m", {}}, {L"U:\\u", {}}}, L"M:\\m", L"M:\\m"},
        {"the user's policy", {{}, none, {L"U:\\u", {}}}, L"U:\\u", std::nullopt},
        {"ours before all programs'", {{}, {L"M:\\m", L"M:\\all"}, none}, L"M:\\m", L"M:\\m"},
        {"all programs'", {{}, {{}, L"M:\\all"}, none}, L"M:\\all", L"M:\\all"},
        {"the machine's for all before the user's for us",
         {{}, {{}, L"M:\\all"}, {L"U:\\u", {}}},
         L"M:\\all",
         L"M:\\all"},
    };
    for (const Case& c : cases) {
        // Each case is resolved both ways, standard against c.standard and elevated against
        // c.elevated.
        for (bool elevated : {false, true}) {
            const Overrides o =
                resolve_overrides(sources_with(Setting::browser_folder, c.sources), elevated);
            EXPECT_EQ(o.browser_folder, elevated ? c.elevated : c.standard)
                << c.name << (elevated ? " (elevated)" : "");
        }
    }
    // browser_folder_source names where the value came from: the policy's name for a machine
    // policy, the variable's name for the environment.
    const Overrides named =
        resolve_overrides(sources_with(Setting::browser_folder, {{}, {L"M:\\m", {}}, none}), false);
    EXPECT_EQ(named.browser_folder_source, L"策略 BrowserExecutableFolder");
    EXPECT_EQ(
        resolve_overrides(sources_with(Setting::browser_folder, {L"E:\\e", none, none}), false)
            .browser_folder_source,
        L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER");
}

// The same sources resolve each setting separately. The data folder ignores any all-programs
// value, arguments fall back to machine policy when elevated, and the channel preference sets
// least_stable_first.
TEST(RuntimeOverrides, EachSettingReadsItsOwnSources) {
    OverrideSources s;
    // at gives a reference into s, so later assignments change what resolve_overrides reads.
    auto at = [&](Setting setting) -> SettingSources& {
        return s[static_cast<std::size_t>(setting)];
    };
    // The machine policy holds only an all-programs value, and the user policy holds our own.
    at(Setting::user_data_folder) = {{}, {{}, L"M:\\all"}, {L"U:\\data", {}}};
    at(Setting::arguments) = {L"--lang=de", {L"--from-policy", {}}, {}};
    at(Setting::channel_preference) = {L"1", {}, {}};
    // Standard run: the variable wins for arguments, and the variable's 1 sets least_stable_first.
    Overrides o = resolve_overrides(s, false);
    EXPECT_FALSE(o.browser_folder);
    // A data folder for all programs is not taken: it is one app's own.
    EXPECT_EQ(o.user_data_folder, L"U:\\data");
    EXPECT_EQ(o.arguments, L"--lang=de");
    EXPECT_TRUE(o.least_stable_first);
    // Elevated run: the user-only data folder and the variables are dropped, so arguments come
    // from the machine policy and least_stable_first is false.
    o = resolve_overrides(s, true);
    EXPECT_FALSE(o.user_data_folder);
    EXPECT_EQ(o.arguments, L"--from-policy");
    EXPECT_FALSE(o.least_stable_first);

    // A machine-policy preference of 0 or 2 wins over the variable kind of 1. With no preference,
    // a kind of 1 turns least-stable-first on; nothing set leaves it off.
    for (auto [preference, kind, least] : {std::tuple{L"0", L"1", false},
                                           {L"", L"1", true},
                                           {L"2", L"", false},
                                           {L"", L"", false}}) {
        // This replaces the earlier channel_preference sources, so the variable's 1 no longer
        // takes part.
        at(Setting::channel_preference) = {{}, {preference, {}}, {}};
        at(Setting::channel_search_kind) = {kind, {}, {}};
        EXPECT_EQ(resolve_overrides(s, false).least_stable_first, least)
            << platform::win32::to_utf8(preference) << "/" << platform::win32::to_utf8(kind);
    }
}

// Only a lost browser process asks for a new webview and only the page's render process for a
// reload. Every other kind, including values beyond the named ones, is left alone.
TEST(ViewRules, OnlyALostPageIsReloadedAndALostBrowserMakesANewWebview) {
    struct Case {
        int kind;
        FailureResponse response;
    };
    const Case cases[] = {
        {0, FailureResponse::new_webview},  // browser process
        {1, FailureResponse::reload_page},  // the page's render process
        {2, FailureResponse::none},         // unresponsive: raised again while busy
        {3, FailureResponse::none},         // a frame's render process
        {4, FailureResponse::none},         // utility
        {5, FailureResponse::none},         // sandbox helper
        {6, FailureResponse::none},         // GPU
        {7, FailureResponse::none},        {8, FailureResponse::none},
        {9, FailureResponse::none},   // unknown
        {42, FailureResponse::none},  // a kind of a later runtime
    };
    // The int is cast to FailedProcess, so 42 tests a value that no enumerator names.
    for (const Case& c : cases)
        EXPECT_EQ(response_to(static_cast<FailedProcess>(c.kind)), c.response) << c.kind;
    // Reason 3 and reason 5 have texts of their own, and an unknown reason such as 99 falls back
    // to the general ended text.
    EXPECT_EQ(failure_reason_text(3), "崩溃");
    EXPECT_EQ(failure_reason_text(5), "内存不足");
    EXPECT_EQ(failure_reason_text(99), "已结束");
}

// Restoring or maximising shows the page and minimising hides it. SIZE_MAXSHOW and SIZE_MAXHIDE,
// which report other windows' sizes, leave visibility unchanged.
TEST(ViewRules, ThePageIsHiddenWhileTheWindowIsMinimised) {
    struct Case {
        unsigned size_kind;
        std::optional<bool> visible;
    };
    const Case cases[] = {{SIZE_RESTORED, true},
                          {SIZE_MINIMIZED, false},
                          {SIZE_MAXIMIZED, true},
                          {SIZE_MAXSHOW, std::nullopt},
                          {SIZE_MAXHIDE, std::nullopt}};
    for (const Case& c : cases)
        EXPECT_EQ(page_visible_after(c.size_kind), c.visible) << c.size_kind;
}

// A release build turns off dev tools, browser keys and both kinds of zoom, and shows the context
// menu only where the second argument is true. A development build keeps them all and shows the
// menu everywhere.
TEST(ViewRules, AReleaseBuildIsAToolsWindowWithTheEditingMenuInTextFields) {
    const ViewSettings release = view_settings(true);
    EXPECT_FALSE(release.dev_tools);
    EXPECT_FALSE(release.browser_keys);
    EXPECT_FALSE(release.zoom);
    EXPECT_FALSE(release.pinch_zoom);
    EXPECT_TRUE(shows_context_menu(release, true));
    EXPECT_FALSE(shows_context_menu(release, false));
    const ViewSettings development = view_settings(false);
    EXPECT_TRUE(development.dev_tools && development.browser_keys && development.zoom &&
                development.pinch_zoom);
    EXPECT_TRUE(shows_context_menu(development, false));
}

TEST(RuntimeOverrides, AnElevatedRunDropsEveryVariableTheRuntimeReads) {
    // Any name starting with WEBVIEW2_, in any case, counts, the bare prefix included.
    for (const wchar_t* name :
         {L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", L"WEBVIEW2_USER_DATA_FOLDER",
          L"webview2_browser_executable_folder", L"WebView2_Anything", L"WEBVIEW2_"}) {
        EXPECT_TRUE(is_runtime_variable(name)) << platform::win32::to_utf8(name);
    }
    // Without the underscore, with other characters inside the prefix, or with anything before it,
    // a name is not the runtime's.
    for (const wchar_t* name : {L"WEBVIEW2", L"WEBVIEW_2_X", L"XWEBVIEW2_ARGS", L"PATH", L""}) {
        EXPECT_FALSE(is_runtime_variable(name)) << platform::win32::to_utf8(name);
    }
}

// Every failure is retried from a new environment except invalid state, the answer of a browser
// process already running with other options.
TEST(ViewRules, AFailedWebviewIsTriedOnceMoreUnlessABrowserProcessHoldsOtherSettings) {
    EXPECT_TRUE(retry_from_new_environment(E_FAIL));
    EXPECT_TRUE(retry_from_new_environment(E_ABORT));
    EXPECT_TRUE(retry_from_new_environment(HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)));
    EXPECT_FALSE(retry_from_new_environment(HRESULT_FROM_WIN32(ERROR_INVALID_STATE)));
}

// The tries at the webview at start and after a lost one, on a clock of the test's own: what the
// runtime answers each try, and whether the instance may wait for the browser of the one before.
TEST(ViewRules, AFailedWebviewIsTriedAgainAsTheRulesSay) {
    constexpr long invalid = static_cast<long>(0x8007139FL), aborted = static_cast<long>(E_ABORT);
    struct Case {
        const char* name;
        // Beyond the listed answers, every further try answers nothing, meaning the webview
        // opened.
        std::vector<std::optional<long>> answers;  // each try's; nothing: open
        bool after_restart;
        std::size_t tries;
        std::optional<long> result;
        int waited_ms;
    };
    // An invalid answer ends at once unless after_restart, then it is retried every 250 ms. 750 ms
    // is three waits before the fourth try opens, and 33 tries give 32 waits of 250 ms, which is
    // 8000 ms before giving up. Another failure is tried just once more, without waiting.
    const Case cases[] = {
        {"opens at once", {std::nullopt}, false, 1, std::nullopt, 0},
        {"fails once", {aborted, std::nullopt}, false, 2, std::nullopt, 0},
        {"fails twice", {aborted, aborted, std::nullopt}, false, 2, aborted, 0},
        {"other options, started by the user", {invalid, std::nullopt}, false, 1, invalid, 0},
        {"other options until the browser before ends",
         {invalid, invalid, invalid, std::nullopt},
         true,
         4,
         std::nullopt,
         750},
        {"then another failure, tried once more",
         {invalid, aborted, aborted, std::nullopt},
         true,
         3,
         aborted,
         250},
        {"other options for good", std::vector<std::optional<long>>(100, invalid), true, 33,
         invalid, 8000},
    };
    for (const Case& c : cases) {
        std::size_t tries = 0;
        // Only the difference from start is checked, so the clock's starting point is arbitrary.
        auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
        const auto start = now;
        // The wait advances `now` instead of sleeping, so the waits are counted without passing
        // real time.
        const TryClock clock{[&] { return now; }, [&](std::chrono::milliseconds d) { now += d; }};
        const auto result = create_with_retries(
            [&] { return tries < c.answers.size() ? c.answers[tries++] : std::nullopt; },
            c.after_restart, clock);
        // tries counts the calls made, which shows where create_with_retries stopped.
        EXPECT_EQ(tries, c.tries) << c.name;
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count(),
                  c.waited_ms)
            << c.name;
    }
}

}  // namespace
}  // namespace velmar::shell::webview2
