/*
 * Runs one task on a new thread with a chosen stack size and blocks until it finishes, so the
 * caller gets deep-stack work without the calling thread growing. The trampoline turns the OS
 * entry point's untyped argument back into the task and calls it. Failures are reported as the
 * system's error text, and the task does not run.
 */
#include "shell/stack_thread.hpp"

#include "platform/system_error.hpp"

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#endif

namespace velmar::shell {
namespace {

#ifdef _WIN32
DWORD WINAPI trampoline(LPVOID arg) {
    (*static_cast<const std::function<void()>*>(arg))();
    return 0;
}
#else
void* trampoline(void* arg) {
    (*static_cast<const std::function<void()>*>(arg))();
    return nullptr;
}
#endif

}  // namespace

Outcome<Done> run_on_thread_with_stack(std::size_t stack_bytes, const std::function<void()>& task) {
    // The OS entry point takes a non-const pointer, and the trampoline restores const; the task
    // outlives the thread because this function waits for it.
    void* arg = const_cast<std::function<void()>*>(&task);
#ifdef _WIN32
    // A reservation: the pages are committed only as the stack grows.
    HANDLE thread = CreateThread(nullptr, stack_bytes, trampoline, arg,
                                 STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (!thread) return Outcome<Done>::fail(platform::last_system_error_text());
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
#else
    pthread_attr_t attr;
    int rc = pthread_attr_init(&attr);
    if (rc != 0) return Outcome<Done>::fail(platform::system_error_text(rc));
    rc = pthread_attr_setstacksize(&attr, stack_bytes);
    pthread_t thread;
    // If setting the stack size failed, no thread is made and that code is reported; the
    // attributes are destroyed on both paths.
    if (rc == 0) rc = pthread_create(&thread, &attr, trampoline, arg);
    pthread_attr_destroy(&attr);
    if (rc != 0) return Outcome<Done>::fail(platform::system_error_text(rc));
    pthread_join(thread, nullptr);
#endif
    return Outcome<Done>::ok({});
}

}  // namespace velmar::shell
