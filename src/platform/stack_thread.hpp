#pragma once
// Runs a task on a thread of its own with a stack of a given size and waits for it.
#include <cstddef>
#include <functional>

#include "util/outcome.hpp"

namespace velmar::platform {

// The stack is a reservation where the system makes that difference: pages are committed only as
// it grows. Fails with the system's error text ("message (os error N)") when the thread cannot
// be created; the task has not run then.
Outcome<Done> run_on_thread_with_stack(std::size_t stack_bytes, const std::function<void()>& task);

}  // namespace velmar::platform
