#pragma once
// The file the page asks to have written (write_text_file), under the rule of elevated_over_user.
#include <optional>
#include <string>
#include <string_view>

namespace velmar::platform {

// What the shell's own save dialog returned: the path as it returned it, or nothing when it was
// cancelled or failed. A path stays the one a page's write may name until the next dialog ends
// or a write to it has been tried.
void note_save_dialog_path(std::optional<std::string_view> path);

// write_file_replacing for an instance whose page speaks for the user. Otherwise only the noted
// path, once, and written with the signed-in user's own rights; where this system gives no way
// to take them, a path through any link, junction or other reparse point is refused, no folder
// is made, and the file is written only where the user's rights, as the system answers for
// their token, allow adding it to its folder and replacing what is at its name. Any other path
// is refused with the cause. Empty on success.
std::optional<std::string> write_page_file(std::string_view path, std::string_view bytes);

}  // namespace velmar::platform
