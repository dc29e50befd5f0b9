#pragma once
// Starting this program again with administrator rights.
#include <cstdint>
#include <optional>
#include <string>

// The refusal follows runs_elevated, the one answer to whether this process is elevated.
#include "platform/elevation.hpp"
#include "util/outcome.hpp"

namespace velmar::platform {

// Full path of the running executable, UTF-8; or the system's description of the failure
// ("message (os error N)").
Outcome<std::string> current_executable_path();

// Why this instance offers no elevated restart: this system has none (Linux), or this instance
// runs with administrator rights already, and another one would start, without any prompt,
// whatever file now sits at the program's path. Nothing when it may ask for one.
std::optional<std::string> elevated_restart_refusal();

// Starts `executable` (UTF-8 path) elevated, in a normal window, with no working folder and no
// arguments but the hand-over of the data folder (below); returns once the user has answered the
// elevation prompt, which belongs to the window `owner` (a native window handle; 0 for none). The
// new instance may take the foreground from this one. The result is the code ShellExecuteW would
// give: 33 or more means the new instance was started; below that, 0 (out of resources), 2 (file
// not found), 3 (path not found), 5 (refused or cancelled), 31 (nothing on this system can do it),
// or another failure code; 31 on Linux, which has no elevated restart (and refuses to offer one
// before, elevated_restart_refusal).
std::int64_t start_elevated(const std::string& executable, std::uintptr_t owner);

// The webview's data folder (UTF-8), which an elevated restart hands to the new instance on its
// command line. Restarted with another account's credentials, that instance would otherwise use
// a folder in that account's profile, which the signed-in user's browser processes of the
// runtime cannot reach; the folder in use here both can.
void hand_over_data_folder(const std::string& folder);

// What the instance that restarted this one handed over. The program reads no other command
// line: `restarted` only when the command line is exactly the hand-over, `data_folder` only when
// it also names an existing folder (no link to elsewhere).
struct HandOver {
    bool restarted = false;
    std::optional<std::string> data_folder;
};
const HandOver& received_hand_over();

// A start failure is shown to the user in a message box as well where its text on standard error
// would reach no one: in a restarted instance (which has no console, and whose starter has
// ended) and wherever standard error leads nowhere (a double-click on the program). Nothing
// where standard error goes to a file, a pipe or a console.
void show_start_failure(const std::string& title, const std::string& text);

}  // namespace velmar::platform
