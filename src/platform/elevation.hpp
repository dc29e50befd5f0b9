#pragma once
// Whether this process runs with administrator rights.

namespace velmar::platform {

// Windows: IsUserAnAdmin. POSIX: the effective user is root.
bool is_admin();

}  // namespace velmar::platform
