/*
 * Runs a task to completion on a new thread whose stack reservation the caller chooses, blocking
 * until the thread ends.
 */
#include "platform/stack_thread.hpp"

#include <windows.h>

#include "platform/system_error.hpp"

namespace velmar::platform {
namespace {

DWORD WINAPI trampoline(LPVOID arg) {
    (*static_cast<const std::function<void()>*>(arg))();
    return 0;
}

}  // namespace

Outcome<Done> run_on_thread_with_stack(std::size_t stack_bytes, const std::function<void()>& task) {
    // The task goes by address; the wait below keeps the caller's reference alive until the thread
    // has run it.
    void* arg = const_cast<std::function<void()>*>(&task);
    HANDLE thread = CreateThread(nullptr, stack_bytes, trampoline, arg,
                                 STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (!thread) return Outcome<Done>::fail(last_system_error_text());
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    return Outcome<Done>::ok({});
}

}  // namespace velmar::platform
