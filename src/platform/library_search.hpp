#pragma once
// Where the libraries the program loads after its start are looked for.

namespace velmar::platform {

// On Windows, only in the system folder: never in the program's own folder or the current one,
// where a portable tool's neighbours (the rest of a Downloads folder) may be anything. Called
// first thing at start. Elsewhere nothing changes.
void restrict_library_search();

}  // namespace velmar::platform
