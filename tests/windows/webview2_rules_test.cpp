// The WebView2 window's pure rules: edges and corners, sizes at a DPI, our page's origin, the
// web-message envelope of the bridge, the choice of the installed runtime and the webview's
// answers to its failures, to minimising and to the user's browser keys.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "shell/webview2/messages.hpp"
#include "shell/webview2/page_origin.hpp"
#include "shell/webview2/runtime_choice.hpp"
#include "shell/webview2/view_rules.hpp"
#include "shell/webview2/window_rules.hpp"

namespace velmar::shell::webview2 {
namespace {

TEST(HitTest, EdgesAndCornersScaleWithTheDpi) {
    const Rect w{100, 200, 1280, 1000};  // 1180 x 800
    struct Case {
        int x, y;
        unsigned dpi;
        Hit expected;
    };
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
    for (const Case& c : cases) {
        EXPECT_EQ(hit_test(w, c.x, c.y, c.dpi, false), c.expected)
            << c.x << "," << c.y << " at " << c.dpi;
    }
}

TEST(HitTest, AMaximisedWindowHasNoEdges) {
    const Rect w{0, 0, 1920, 1040};
    for (auto [x, y] : {std::pair{0, 0}, {0, 500}, {1919, 1039}, {960, 0}}) {
        EXPECT_EQ(hit_test(w, x, y, 96, true), Hit::client);
    }
}

TEST(WindowSizes, MinimumAndInitialSizesAreLogicalPixels) {
    struct Case {
        unsigned dpi;
        Size min, initial;
    };
    const Case cases[] = {
        {96, {980, 700}, {1180, 800}},     {120, {1225, 875}, {1475, 1000}},
        {144, {1470, 1050}, {1770, 1200}}, {192, {1960, 1400}, {2360, 1600}},
        {168, {1715, 1225}, {2065, 1400}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(min_track_size({980, 700}, c.dpi), c.min) << c.dpi;
        const Rect r = centred({0, 0, 4000, 3000}, {1180, 800}, c.dpi);
        EXPECT_EQ((Size{r.width(), r.height()}), c.initial) << c.dpi;
    }
}

TEST(WindowSizes, TheWindowOpensCentredOnTheWorkArea) {
    // A taskbar on the left: the work area starts at 48.
    EXPECT_EQ(centred({48, 0, 1968, 1040}, {1180, 800}, 96), (Rect{418, 120, 1598, 920}));
    EXPECT_EQ(centred({0, 0, 2560, 1400}, {1180, 800}, 144), (Rect{395, 100, 2165, 1300}));
    // A work area smaller than the window: its top left corner stays reachable.
    EXPECT_EQ(centred({0, 0, 1024, 728}, {1180, 800}, 96), (Rect{0, 0, 1180, 800}));
    EXPECT_EQ(centred({-1280, 0, 0, 720}, {1180, 800}, 96), (Rect{-1230, 0, -50, 800}));
}

TEST(WindowSizes, TheWebviewHasTheWholeClientAreaAndTheEdgesLieOverIt) {
    struct Case {
        Size client;
        unsigned dpi;
        bool maximized;
        Band band;
    };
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
    for (const Case& c : cases) {
        EXPECT_EQ(resize_band(c.client, c.dpi, c.maximized), c.band)
            << c.client.width << "x" << c.client.height << " at " << c.dpi;
    }
}

TEST(WindowSizes, TheWindowShowsThePagesBackgroundUntilThePagePaints) {
    // The cream of the page's theme, which its body shows under everything.
    std::ifstream theme(VELMAR_PAGE_THEME);
    const std::string css{std::istreambuf_iterator<char>(theme), std::istreambuf_iterator<char>()};
    char expected[32];
    std::snprintf(expected, sizeof expected, "--color-cream: #%02x%02x%02x;", page_background.red,
                  page_background.green, page_background.blue);
    EXPECT_NE(css.find(expected), std::string::npos) << expected;
    EXPECT_EQ(opaque_hex(page_background), "FFFDF6F0");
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
    for (const Case& c : cases) EXPECT_EQ(asset_key_for(c.uri), c.key) << c.uri;
    EXPECT_EQ(start_address("index.html"), "velmar://localhost/index.html");
}

TEST(PageOrigin, AnswersCarryTheFilesContentType) {
    EXPECT_EQ(response_headers("text/javascript"),
              "Content-Type: text/javascript\r\nCache-Control: no-store");
    EXPECT_EQ(response_headers(""), "Content-Type: text/plain\r\nCache-Control: no-store");
}

TEST(MessageEnvelope, ReadsOnlyOurCalls) {
    struct Case {
        const char* json;
        std::optional<std::uint64_t> seq;
        const char* text;
    };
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
        ASSERT_EQ(e.has_value(), c.seq.has_value()) << c.json;
        if (!e) continue;
        EXPECT_EQ(e->seq, *c.seq) << c.json;
        EXPECT_EQ(e->text, c.text) << c.json;
    }
}

TEST(MessageEnvelope, AnswersAreJsonTextsOfTheCall) {
    EXPECT_EQ(answer_message(7, Reply{true, R"({"name":"Velmar · 环境检测"})"}),
              R"({"seq":7,"ok":true,"text":"{\"name\":\"Velmar · 环境检测\"}"})");
    EXPECT_EQ(answer_message(8, Reply{false, "写入文件失败：\"x\"\n"}),
              R"({"seq":8,"ok":false,"text":"写入文件失败：\"x\"\n"})");
    EXPECT_EQ(answer_message(0, Reply{true, "null"}), R"({"seq":0,"ok":true,"text":"null"})");
}

TEST(MessageEnvelope, ThePageScriptRunsOnlyInOurTopDocument) {
    const std::string wrapped = top_frame_only("SCRIPT();");
    EXPECT_EQ(wrapped.find("if (window === window.top && "
                           "window.location.href.startsWith(\"velmar://localhost/\")"),
              0u);
    EXPECT_NE(wrapped.find("{\nSCRIPT();\n}"), std::string::npos);
}

TEST(RuntimeChoice, TheNewestRecordedRuntimeWins) {
    const RuntimeRecord machine{L"120.0.2210.91",
                                L"C:\\Program Files (x86)\\Microsoft\\EdgeWebView\\Application"};
    const RuntimeRecord user{
        L"121.0.2277.83", L"C:\\Users\\a\\AppData\\Local\\Microsoft\\EdgeWebView\\Application\\"};
    const RuntimeRecord removed{L"0.0.0.0", L"C:\\x"};
    const RuntimeRecord nowhere{L"130.0.1.1", L""};
    const RuntimeRecord bad{L"130.0.x.1", L"C:\\x"};
    const RuntimeRecord short_version{L"130.0.1", L"C:\\x"};
    const RuntimeRecord empty{};

    EXPECT_EQ(choose_runtime({machine, empty, user})->version, user.version);
    EXPECT_EQ(choose_runtime({user, machine})->version, user.version);
    // 120.0.2210.91 is newer than 120.0.999.1: numbers, not texts, are compared.
    EXPECT_EQ(choose_runtime({{L"120.0.999.1", L"C:\\a"}, machine})->version, machine.version);
    EXPECT_EQ(choose_runtime({removed, machine})->version, machine.version);
    EXPECT_FALSE(choose_runtime({removed, nowhere, bad, short_version, empty}));
    EXPECT_FALSE(choose_runtime({}));

    EXPECT_EQ(client_library_path(machine),
              L"C:\\Program Files (x86)\\Microsoft\\EdgeWebView\\Application\\120.0.2210.91"
              L"\\EBWebView\\x64\\EmbeddedBrowserWebView.dll");
    EXPECT_EQ(client_library_path(user),
              L"C:\\Users\\a\\AppData\\Local\\Microsoft\\EdgeWebView\\Application\\121.0.2277.83"
              L"\\EBWebView\\x64\\EmbeddedBrowserWebView.dll");
}

TEST(ViewRules, OnlyALostPageIsReloadedAndALostBrowserClosesTheWindow) {
    struct Case {
        int kind;
        FailureResponse response;
    };
    const Case cases[] = {
        {0, FailureResponse::close_window},  // browser process
        {1, FailureResponse::reload_page},   // the page's render process
        {2, FailureResponse::none},          // unresponsive: raised again while busy
        {3, FailureResponse::none},          // a frame's render process
        {4, FailureResponse::none},          // utility
        {5, FailureResponse::none},          // sandbox helper
        {6, FailureResponse::none},          // GPU
        {7, FailureResponse::none},         {8, FailureResponse::none},
        {9, FailureResponse::none},   // unknown
        {42, FailureResponse::none},  // a kind of a later runtime
    };
    for (const Case& c : cases)
        EXPECT_EQ(response_to(static_cast<FailedProcess>(c.kind)), c.response) << c.kind;
    EXPECT_EQ(failure_reason_text(3), "crashed");
    EXPECT_EQ(failure_reason_text(5), "ran out of memory");
    EXPECT_EQ(failure_reason_text(99), "ended");
}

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

TEST(ViewRules, AReleaseBuildIsAToolsWindowWithTheEditingMenuInTextFields) {
    const ViewSettings release = view_settings(true);
    EXPECT_FALSE(release.dev_tools);
    EXPECT_FALSE(release.browser_keys);
    EXPECT_FALSE(release.zoom);
    EXPECT_TRUE(shows_context_menu(release, true));
    EXPECT_FALSE(shows_context_menu(release, false));
    const ViewSettings development = view_settings(false);
    EXPECT_TRUE(development.dev_tools && development.browser_keys && development.zoom);
    EXPECT_TRUE(shows_context_menu(development, false));
}

}  // namespace
}  // namespace velmar::shell::webview2
