#include "scan/active_runs.hpp"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "platform/files.hpp"

namespace velmar::scan {
namespace {

struct Registry {
    std::mutex lock;
    std::condition_variable run_ended;
    bool ending = false;
    int runs = 0;
    std::vector<std::string> folders;
    std::vector<platform::ChildProcess*> children;
};

// Never destroyed: the end may come from any thread while a scan thread still runs.
Registry& registry() {
    static auto* r = new Registry();
    return *r;
}

template <class T>
void remove_one(std::vector<T>& list, const T& item) {
    const auto found = std::find(list.begin(), list.end(), item);
    if (found != list.end()) list.erase(found);
}

}  // namespace

ActiveRun::ActiveRun() {
    Registry& r = registry();
    const std::lock_guard hold(r.lock);
    if (r.ending) return;
    admitted_ = true;
    ++r.runs;
}

ActiveRun::~ActiveRun() {
    if (!admitted_) return;
    Registry& r = registry();
    {
        const std::lock_guard hold(r.lock);
        if (!folder_.empty()) remove_one(r.folders, folder_);
        --r.runs;
    }
    r.run_ended.notify_all();
}

bool ActiveRun::ending() const {
    Registry& r = registry();
    const std::lock_guard hold(r.lock);
    return r.ending;
}

void ActiveRun::note_folder(const std::string& path) {
    if (!admitted_) return;
    Registry& r = registry();
    const std::lock_guard hold(r.lock);
    folder_ = path;
    r.folders.push_back(path);
}

ActiveRun::Watch::Watch(platform::ChildProcess& child) : child_(child) {
    Registry& r = registry();
    const std::lock_guard hold(r.lock);
    // Started just as the end began: it goes at once, and the run ends as after a kill.
    if (r.ending) child_.kill();
    r.children.push_back(&child_);
}

ActiveRun::Watch::~Watch() {
    Registry& r = registry();
    const std::lock_guard hold(r.lock);
    remove_one(r.children, &child_);
}

void end_active_runs(std::chrono::milliseconds limit) {
    Registry& r = registry();
    std::vector<std::string> left;
    {
        std::unique_lock hold(r.lock);
        r.ending = true;
        // Under the lock: a watched child is not destroyed before its watch has let it go.
        for (platform::ChildProcess* child : r.children) child->kill();
        // The run's own removal, on its thread, once the killed collector has ended.
        r.run_ended.wait_for(hold, limit, [&] { return r.runs == 0; });
        left = r.folders;
    }
    for (const std::string& folder : left) (void)platform::remove_tree(folder);
}

}  // namespace velmar::scan
