#pragma once
// Whether this process runs with administrator rights.

namespace velmar::platform {

// Windows: IsUserAnAdmin. POSIX: the effective user is root.
bool is_admin();

// Whether this instance holds rights that the signed-in user's own programs lack, so that a
// request of its page is not the user's word: the webview's processes run as that user, and any
// program of that user can drive them. Such an instance writes for its page only the file the
// user picked in the program's own save dialog, and starts no handler for it (page_file.hpp,
// opener.hpp). Windows: an elevated instance. POSIX, the development shell: never; its web
// processes run as the program's own user, and its tests run as root.
bool elevated_over_user();

}  // namespace velmar::platform
