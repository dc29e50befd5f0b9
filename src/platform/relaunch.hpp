#pragma once
// Starting this program again with administrator rights.
#include <cstdint>
#include <optional>
#include <string>

#include "util/outcome.hpp"

namespace velmar::platform {

// Full path of the running executable, UTF-8; or the system's description of the failure
// ("message (os error N)").
Outcome<std::string> current_executable_path();

// Starts `executable` (UTF-8 path) elevated, in a normal window, with no working folder and no
// arguments but the hand-over of the data folder (below); returns once the user has answered the
// elevation prompt. The result is the code ShellExecuteW would give: 33 or more means the new
// instance was started; below that, 0 (out of resources), 2 (file not found), 3 (path not found), 5
// (refused or cancelled), 31 (nothing on this system can do it), or another failure code. Error:
// why this system offers no elevated restart at all (Linux).
Outcome<std::int64_t> start_elevated(const std::string& executable);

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

// A restarted instance has no console, and the instance that started it has ended: a start
// failure is shown to the user in a message box as well. Nothing for other instances.
void show_start_failure_if_restarted(const std::string& title, const std::string& text);

}  // namespace velmar::platform
