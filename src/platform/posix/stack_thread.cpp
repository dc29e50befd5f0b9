/*
 * Runs a task on a new thread with a caller-chosen stack size and blocks until that thread
 * finishes.
 */
#include "platform/stack_thread.hpp"

#include <pthread.h>

#include "platform/system_error.hpp"

namespace velmar::platform {
namespace {

void* trampoline(void* arg) {
    (*static_cast<const std::function<void()>*>(arg))();
    return nullptr;
}

}  // namespace

Outcome<Done> run_on_thread_with_stack(std::size_t stack_bytes, const std::function<void()>& task) {
    // The task is passed by address, not copied: it outlives the thread because this call joins
    // before returning.
    void* arg = const_cast<std::function<void()>*>(&task);
    pthread_attr_t attr;
    int rc = pthread_attr_init(&attr);
    if (rc != 0) return Outcome<Done>::fail(system_error_text(rc));
    rc = pthread_attr_setstacksize(&attr, stack_bytes);
    pthread_t thread;
    // A refused stack size skips thread creation, and its code becomes the error.
    if (rc == 0) rc = pthread_create(&thread, &attr, trampoline, arg);
    pthread_attr_destroy(&attr);
    if (rc != 0) return Outcome<Done>::fail(system_error_text(rc));
    pthread_join(thread, nullptr);
    return Outcome<Done>::ok({});
}

}  // namespace velmar::platform
