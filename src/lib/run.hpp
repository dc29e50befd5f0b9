#pragma once
// Start-up: assembles the application from the shell and runs it for the rest of the process.

namespace velmar::lib {

// Never returns: the process ends inside, with the exit code of the application's end, or at
// once with a start-failure text on standard error.
[[noreturn]] void run();

}  // namespace velmar::lib
