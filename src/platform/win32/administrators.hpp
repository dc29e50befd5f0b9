#pragma once
// Whether this process's token holds the Administrators group.

namespace velmar::platform::win32 {

// What IsUserAnAdmin asks: the group held enabled, not for denying only. A failed question
// counts as holding it.
bool holds_administrators();

}  // namespace velmar::platform::win32
