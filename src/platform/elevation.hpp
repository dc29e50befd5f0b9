#pragma once
// Whether this process runs with administrator rights: the report's fact, and the one answer
// every trust rule follows.

namespace velmar::platform {

// The report's fact (meta.isAdmin). Windows: IsUserAnAdmin. POSIX: the effective user is root.
bool is_admin();

// Whether this process holds administrator rights, the one answer every trust rule follows: the
// run folder, environment and program rules of a scan (and the collector's, which it hands
// over), the page's requests, the refused restart. Windows: the token is elevated (an unreadable
// token counts as elevated), or it holds the Administrators group as IsUserAnAdmin asks. Not
// is_admin alone: UAC also splits the tokens of Backup Operators and of accounts with backup,
// restore, debug, take-ownership or load-driver rights, whose elevated token is an
// administrator's in all but the group. POSIX: the effective user is root.
bool runs_elevated();

// Whether this instance holds rights that the signed-in user's own programs lack, so that a
// request of its page is not the user's word: the webview's processes run as that user, and any
// program of that user can drive them. Such an instance writes for its page only the file the
// user picked in the program's own save dialog, and starts no handler for it (page_file.hpp,
// opener.hpp). Windows: runs_elevated. POSIX, the development shell: never; its web processes
// run as the program's own user, and its tests run as root.
bool elevated_over_user();

}  // namespace velmar::platform
