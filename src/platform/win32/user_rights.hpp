#pragma once
// What the signed-in user's own rights allow in a folder an elevated instance writes to for them.
#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace velmar::platform::win32 {

// Nothing when the security descriptor `folder` grants `user` (a token of the signed-in user's;
// one at identification level serves) adding a file, and, for an entry at the file's name
// (`entry`, null for none), replacing it: deleting it (by its own access list or the folder's
// right to delete what it holds) and writing it. Otherwise the cause.
std::optional<std::string> refusal_by_access(HANDLE user, PSECURITY_DESCRIPTOR folder,
                                             PSECURITY_DESCRIPTOR entry);

// refusal_by_access for the folder `folder` holds (opened with READ_CONTROL) and the entry
// `name` in it, as the system gives their access lists now.
std::optional<std::string> refusal_without_user_rights(HANDLE user, HANDLE folder,
                                                       std::wstring_view name);

}  // namespace velmar::platform::win32
