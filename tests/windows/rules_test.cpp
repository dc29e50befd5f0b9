/*
 * Checks the pure Win32 helper rules by feeding fixed inputs and comparing the outputs: icon pixel
 * conversion, UTF-8 and UTF-16 conversion, environment block names, processor load and swap
 * figures from counters, network interface selection, the private folder's security descriptor,
 * the relaunch hand-over command line and where standard error goes. Most tests are table driven,
 * looping over cases and tagging each failure with its case. The descriptor test reads the built
 * descriptor back through the security API. The hand-over tests pass the built parameters through
 * the real Windows command line splitter, so both sides of the relaunch are exercised together.
 */
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which it builds on.
#include <shellapi.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "accounts.hpp"
#include "platform/win32/environment_block.hpp"
#include "platform/win32/figures_rules.hpp"
#include "platform/win32/folder_access.hpp"
#include "platform/win32/icon_pixels.hpp"
#include "platform/win32/relaunch_rules.hpp"
#include "platform/win32/wide.hpp"

namespace velmar::platform::win32 {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A metric of zero or below falls back to 32, while 1 is kept as is, so this is a fallback for
// unset values rather than a minimum size.
TEST(IconPixels, SizeMetricBelowOneMeansThirtyTwo) {
    EXPECT_EQ(icon_size_or_default(0), 32);
    EXPECT_EQ(icon_size_or_default(-4), 32);
    EXPECT_EQ(icon_size_or_default(1), 1);
    EXPECT_EQ(icon_size_or_default(48), 48);
}

TEST(IconPixels, SwapsBlueAndRedAndTakesAlphaFromTheMaskOnlyWhenNoneIsSet) {
    struct Case {
        const char* name;
        Bytes color;
        Bytes mask;
        Bytes rgba;
    };
    // Pixels are four bytes, blue, green, red, alpha going in and red, green, blue, alpha coming
    // out. In the first case the second pixel's alpha of 128 makes the first pixel keep alpha 0
    // despite its black mask, so one set alpha anywhere turns the mask off for the whole image.
    // Otherwise a mask pixel with any nonzero byte gives alpha 0, an all-zero one gives 255, and
    // pixels past the mask's end get 255.
    const Case cases[] = {
        {"own alpha wins, the mask is ignored",
         {1, 2, 3, 0, 4, 5, 6, 128},
         {0, 0, 0, 0, 255, 255, 255, 0},
         {3, 2, 1, 0, 6, 5, 4, 128}},
        {"no alpha: black mask pixel is opaque, a set one clear",
         {1, 2, 3, 0, 4, 5, 6, 0},
         {0, 0, 0, 0, 255, 255, 255, 0},
         {3, 2, 1, 255, 6, 5, 4, 0}},
        {"no alpha and a short mask: unmasked pixels stay opaque",
         {1, 2, 3, 0, 4, 5, 6, 0},
         {255, 255, 255, 0},
         {3, 2, 1, 0, 6, 5, 4, 255}},
        {"any set mask byte counts as set", {9, 8, 7, 0}, {0, 0, 0, 1}, {7, 8, 9, 0}},
        {"trailing bytes that make no pixel are dropped", {1, 2, 3, 255, 9, 9}, {}, {3, 2, 1, 255}},
        {"empty", {}, {}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(icon_pixels_to_rgba(c.color, c.mask), c.rgba) << c.name;
    }
}

TEST(Wide, Utf8AndUtf16BothWaysStrictAndFlaggingUnpairedSurrogates) {
    EXPECT_EQ(to_wide("O'Brien 临时 \U0001F600"), L"O'Brien \u4E34\u65F6 \xD83D\xDE00");
    EXPECT_EQ(to_wide(""), L"");
    // to_wide yields no value for bytes that are not strict UTF-8, including a surrogate code
    // point written as three bytes, while an empty string converts to an empty one.
    EXPECT_FALSE(to_wide("\xff").has_value());
    EXPECT_FALSE(to_wide("\xED\xA0\x80").has_value()) << "an encoded surrogate";

    bool faithful = false;
    EXPECT_EQ(to_utf8(L"\u4E34\xD83D\xDE00", &faithful), "临\U0001F600");
    EXPECT_TRUE(faithful);
    // Each unpaired surrogate becomes U+FFFD and clears the flag; in the third row the first high
    // surrogate is followed by another high one, so only the second pairs with the low surrogate
    // into U+10000.
    const struct {
        std::wstring text;
        std::string utf8;
    } unpaired[] = {
        {L"a\xD800", "a\uFFFD"},
        {L"\xDC00"
         L"b",
         "\uFFFDb"},
        {L"\xD800\xD800\xDC00", "\uFFFD\U00010000"},
    };
    for (const auto& c : unpaired) {
        // Reset before each call so the check below proves to_utf8 itself clears the flag, rather
        // than the flag being left over from an earlier call.
        faithful = true;
        EXPECT_EQ(to_utf8(c.text, &faithful), c.utf8);
        EXPECT_FALSE(faithful);
    }
}

TEST(EnvironmentBlock, EntriesNamedAndNamesComparedAsWindowsDoes) {
    // The name runs up to the first '=' after the first character, so a leading '=' belongs to the
    // name as in "=C:" and "A==b" names "A"; an entry that is empty, has no '=', or is only "="
    // has no name.
    const std::pair<std::wstring_view, std::optional<std::wstring_view>> entries[] = {
        {L"Path=C:\\x", L"Path"},
        {L"A==b", L"A"},
        {L"EMPTY=", L"EMPTY"},
        {L"=C:=C:\\x", L"=C:"},  // a drive's current folder
        {L"NOEQUALS", std::nullopt},
        {L"=", std::nullopt},
        {L"", std::nullopt},
    };
    for (const auto& [entry, name] : entries)
        EXPECT_EQ(variable_name(entry), name) << to_utf8(std::wstring(entry));

    // Names match ignoring case, non-ASCII letters included, and a name that is a prefix of
    // another does not match it.
    const std::tuple<std::wstring_view, std::wstring_view, bool> names[] = {
        {L"Path", L"PATH", true},
        {L"\u00e4rger_x", L"\u00c4RGER_X", true},  // beyond ASCII too
        {L"PATH", L"PATHEXT", false},
        {L"SystemRoot", L"SystemRoo", false},
        {L"", L"", true},
    };
    for (const auto& [a, b, same] : names)
        EXPECT_EQ(same_variable_name(a, b), same) << to_utf8(std::wstring(a));
    // Ignoring case, "path" is a prefix of "PATHEXT", so it sorts first in the CompareString
    // result form.
    EXPECT_EQ(compare_variable_names(L"path", L"PATHEXT"), CSTR_LESS_THAN);
}

// Each sample is idle, kernel and user time. From {10,10,10} to {10,60,60} kernel and user each
// grow by 50 while idle grows by 0, giving 100 percent; no elapsed time, or any counter that
// shrinks, gives no value.
TEST(ProcessorLoad, NonIdleShareOfKernelPlusUserTime) {
    // Kernel time includes idle time: 100 units passed, 25 of them idle.
    EXPECT_DOUBLE_EQ(*load_between({0, 0, 0}, {25, 60, 40}), 75.0);
    EXPECT_DOUBLE_EQ(*load_between({10, 10, 10}, {10, 60, 60}), 100.0);
    EXPECT_DOUBLE_EQ(*load_between({0, 0, 0}, {100, 100, 0}), 0.0);
    // Idle beyond the measured time (counters read at slightly different moments) is capped.
    EXPECT_DOUBLE_EQ(*load_between({0, 0, 0}, {120, 100, 0}), 0.0);
    EXPECT_FALSE(load_between({5, 5, 5}, {5, 5, 5}).has_value()) << "no time passed";
    EXPECT_FALSE(load_between({5, 50, 5}, {6, 40, 9}).has_value()) << "a counter went back";
}

TEST(Swap, CommitBeyondPhysicalMemoryFlooredAndSaturating) {
    // The second, third and fourth counts are multiplied by the first, and the fourth is taken
    // from the other two: (3000-2000)*4096 is the total and (2500-2000)*4096 is the amount used.
    const auto swap = swap_from_performance(4096, 3000, 2500, 2000);
    EXPECT_EQ(swap.total_bytes, 4096u * 1000);
    EXPECT_EQ(swap.used_bytes, 4096u * 500);

    // Counts below the fourth argument floor at zero instead of wrapping around.
    const auto below = swap_from_performance(4096, 1500, 1000, 2000);
    EXPECT_EQ(below.total_bytes, 0u);
    EXPECT_EQ(below.used_bytes, 0u);

    constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
    // (10-0)*(kMax/2) and (3-0)*(kMax/2) both overflow 64 bits, and each result saturates at the
    // maximum.
    const auto huge = swap_from_performance(kMax / 2, 10, 3, 0);
    EXPECT_EQ(huge.total_bytes, kMax);
    EXPECT_EQ(huge.used_bytes, kMax);
}

// Builds a row the filter keeps, with both speeds nonzero and a six-byte address, and with only
// the first two GUID fields varying. The octet counters scale with data1 so each kept row can be
// recognised, and the test below expects in_octets back as rx_bytes and out_octets as tx_bytes.
InterfaceRow row(const char* alias, std::uint32_t data1, std::uint16_t data2) {
    InterfaceRow r;
    r.alias = alias;
    r.guid = {data1, data2, 0x11d1, {0x80, 0xb4, 0, 0xc0, 0x4f, 0xd4, 0x30, 0xc8}};
    r.transmit_link_speed = 1000000000;
    r.receive_link_speed = 1000000000;
    r.physical_address_length = 6;
    r.in_octets = data1 * 10;
    r.out_octets = data1 * 20;
    return r;
}

// Rows without an address, disconnected rows, and rows with both speeds zero are dropped; one
// nonzero speed is enough. Among the rest, rows whose GUIDs agree past the first field are all
// dropped, not just one of them.
TEST(InterfaceFilter, KeepsConnectedAdaptersWithSpeedAndAddressButNoGuidTwins) {
    std::vector<InterfaceRow> rows;
    rows.push_back(row("以太网", 1, 0x100));
    auto loopback = row("Loopback Pseudo-Interface 1", 2, 0x200);
    loopback.physical_address_length = 0;
    rows.push_back(loopback);
    auto unplugged = row("Wi-Fi", 3, 0x300);
    unplugged.disconnected = true;
    rows.push_back(unplugged);
    auto no_speed = row("Tunnel", 4, 0x400);
    no_speed.transmit_link_speed = 0;
    no_speed.receive_link_speed = 0;
    rows.push_back(no_speed);
    auto receive_only = row("Receive only", 5, 0x500);
    receive_only.transmit_link_speed = 0;
    rows.push_back(receive_only);
    // Two filter layers of one adapter: GUIDs differ only in their first field. Both go.
    rows.push_back(row("Ethernet-WFP Native MAC Layer LightWeight Filter-0000", 6, 0x600));
    rows.push_back(row("Ethernet-QoS Packet Scheduler-0000", 7, 0x600));
    // A twin that is not a candidate itself (disconnected) does not remove anyone.
    auto twin_out = row("Bluetooth", 8, 0x800);
    rows.push_back(twin_out);
    auto gone_twin = row("Bluetooth twin", 9, 0x800);
    gone_twin.disconnected = true;
    rows.push_back(gone_twin);

    // Of the nine rows, the first, fifth and eighth survive, in their input order.
    const auto listed = select_interfaces(rows);
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0].alias, "以太网");
    EXPECT_EQ(listed[0].rx_bytes, 10u);
    EXPECT_EQ(listed[0].tx_bytes, 20u);
    EXPECT_EQ(listed[1].alias, "Receive only");
    EXPECT_EQ(listed[2].alias, "Bluetooth");
}

TEST(InterfaceFilter, GuidsAgreeingInTheFirstFieldOnlyAreNoGroup) {
    auto a = row("a", 1, 0x100);
    // Equal first fields with different second fields keep both rows, so the grouping looks at
    // what follows the first field.
    auto b = row("b", 1, 0x101);
    EXPECT_EQ(select_interfaces({a, b}).size(), 2u);
    EXPECT_TRUE(select_interfaces({}).empty());
}

// What a private folder is created with, read back from the descriptor (wine keeps no access
// lists of files, so the folder's own list is read on Windows only).
TEST(FolderDescriptor, OwnerAndAProtectedListOfFullControlForTheAllowedAlone) {
    struct Case {
        FolderAccess access;
        std::string owner;
        std::vector<std::string> allowed;
    };
    // Text form of the current user's SID, expected both as the owner and as the single allowed
    // account.
    const std::string user = own_user_sid();
    const Case cases[] = {
        {FolderAccess::current_user, user, {user}},
        {FolderAccess::administrators, kAdministrators, {kAdministrators, kSystem}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.owner);
        const auto descriptor = FolderDescriptor::make(c.access);
        ASSERT_NE(descriptor, nullptr);
        PSID owner = nullptr;
        // Starts TRUE so the check below shows that the call wrote FALSE.
        BOOL defaulted = TRUE;
        ASSERT_TRUE(GetSecurityDescriptorOwner(descriptor->get(), &owner, &defaulted));
        EXPECT_EQ(sid_text(owner), c.owner);
        EXPECT_FALSE(defaulted);
        SECURITY_DESCRIPTOR_CONTROL control = 0;
        DWORD revision = 0;
        ASSERT_TRUE(GetSecurityDescriptorControl(descriptor->get(), &control, &revision));
        EXPECT_TRUE(control & SE_DACL_PROTECTED) << "nothing inherited from the parent";
        BOOL present = FALSE;
        PACL acl = nullptr;
        ASSERT_TRUE(GetSecurityDescriptorDacl(descriptor->get(), &present, &acl, &defaulted));
        ASSERT_TRUE(present && acl != nullptr) << "no list would let everyone in";
        std::vector<std::string> allowed;
        // Entries are collected in list order, so the comparison below also checks their order:
        // the administrators before the system account.
        for (DWORD i = 0; i < acl->AceCount; ++i) {
            ACCESS_ALLOWED_ACE* ace = nullptr;
            ASSERT_TRUE(GetAce(acl, i, reinterpret_cast<void**>(&ace)));
            EXPECT_EQ(ace->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
            EXPECT_EQ(ace->Header.AceFlags, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE)
                << "passed on to the files and folders in it";
            EXPECT_EQ(ace->Mask, static_cast<DWORD>(FILE_ALL_ACCESS));
            allowed.push_back(sid_text(&ace->SidStart));
        }
        EXPECT_EQ(allowed, c.allowed);
    }
}

// What the restarted instance reads back of its command line, as Windows splits it.
std::vector<std::wstring> split(const std::wstring& parameters) {
    // A quoted program path goes first because CommandLineToArgvW parses the first token by its
    // own program-name rules; the returned vector keeps it as element zero.
    int count = 0;
    wchar_t** argv =
        CommandLineToArgvW((L"\"C:\\Apps\\velmar.exe\" " + parameters).c_str(), &count);
    // The strings are copied out before the array is freed on the next line.
    std::vector<std::wstring> out(argv, argv + count);
    LocalFree(argv);
    return out;
}

TEST(HandOver, TheDataFolderComesBackAsItWasHandedOver) {
    struct Case {
        const wchar_t* folder;
        const wchar_t* received;
    };
    // Trailing backslashes come back stripped, but a drive root such as "D:\" comes back whole;
    // folders with spaces, non-ASCII names and share paths come back unchanged.
    const Case cases[] = {
        {L"C:\\Users\\a\\AppData\\Local\\com.tarnwell.dovka", nullptr},
        {L"C:\\Users\\李 雷\\AppData\\Local\\com.tarnwell.dovka", nullptr},
        // A backslash before the closing quote would escape it.
        {L"D:\\data folder\\", L"D:\\data folder"},
        {L"D:\\data\\\\", L"D:\\data"},
        {L"D:\\", nullptr},
        {L"\\\\server\\share\\data", nullptr},
        {L"C:\\a \\\\b\\c", nullptr},
    };
    for (const Case& c : cases) {
        const auto parameters = hand_over_parameters(c.folder);
        ASSERT_TRUE(parameters) << to_utf8(c.folder);
        const auto arguments = split(*parameters);
        EXPECT_TRUE(is_hand_over(arguments)) << to_utf8(*parameters);
        // A null received means the folder must come back exactly as handed over.
        EXPECT_EQ(handed_over_folder(arguments), c.received ? c.received : c.folder)
            << to_utf8(*parameters);
    }
    // An empty folder, or one holding a double quote, gets no parameters at all.
    EXPECT_FALSE(hand_over_parameters(L""));
    EXPECT_FALSE(hand_over_parameters(L"C:\\a\"b"));
}

TEST(HandOver, OnlyTheExactFormWithAFullPathIsRead) {
    struct Case {
        const wchar_t* parameters;
        bool hand_over;
        std::optional<std::wstring> folder;
    };
    // A hand-over is exactly two arguments after the program: "--data-folder" in this case and one
    // value. The folder is read only when that value is a full drive or share path, so relative,
    // drive-relative, root-relative, empty, "\\?\" and "\\.\" forms give none.
    const Case cases[] = {
        {L"--data-folder \"C:\\d\"", true, L"C:\\d"},
        {L"--data-folder C:\\d", true, L"C:\\d"},
        {L"--data-folder d", true, std::nullopt},
        {L"--data-folder ..\\d", true, std::nullopt},
        {L"--data-folder C:d", true, std::nullopt},
        {L"--data-folder \\d", true, std::nullopt},
        {L"--data-folder \\\\?\\C:\\d", true, std::nullopt},
        {L"--data-folder \\\\.\\pipe\\d", true, std::nullopt},
        {L"--data-folder \"\"", true, std::nullopt},
        {L"--data-folder", false, std::nullopt},
        {L"--data-folder C:\\d -x", false, std::nullopt},
        {L"--DATA-FOLDER C:\\d", false, std::nullopt},
        {L"C:\\d", false, std::nullopt},
        {L"", false, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto arguments = split(c.parameters);
        EXPECT_EQ(is_hand_over(arguments), c.hand_over) << to_utf8(c.parameters);
        EXPECT_EQ(handed_over_folder(arguments), c.folder) << to_utf8(c.parameters);
    }
}

TEST(StartFailure, StandardErrorReachesSomeoneOnlyAsAFileAPipeOrAConsole) {
    struct Case {
        bool handle_set;
        unsigned long type;
        bool reaches;
    };
    // Only a set handle of disk, pipe or character type counts; an unset handle fails whatever
    // type it carries.
    const Case cases[] = {
        {true, FILE_TYPE_DISK, true},      {true, FILE_TYPE_PIPE, true},
        {true, FILE_TYPE_CHAR, true},      {true, FILE_TYPE_UNKNOWN, false},
        {true, FILE_TYPE_REMOTE, false},   {false, FILE_TYPE_DISK, false},
        {false, FILE_TYPE_UNKNOWN, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(error_output_reaches_someone(c.handle_set, c.type), c.reaches)
            << c.handle_set << " " << c.type;
    }
}

}  // namespace
}  // namespace velmar::platform::win32
