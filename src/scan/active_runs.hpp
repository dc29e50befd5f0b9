#pragma once
// The collector runs under way, known to the program's end: the process ends with `_Exit` while
// a scan thread may still wait for PowerShell, which would leave the collector running (POSIX)
// and its run folder with the script in the temporary folder. The end kills them and waits for
// each run to remove its folder.
#include <chrono>
#include <string>

#include "platform/process.hpp"

namespace velmar::scan {

// Held by one collector run from before it makes its run folder until that folder is removed.
class ActiveRun {
  public:
    // Counts the run in; when the program is already ending, it is not admitted.
    ActiveRun();
    ActiveRun(const ActiveRun&) = delete;
    ActiveRun& operator=(const ActiveRun&) = delete;
    ~ActiveRun();

    bool admitted() const { return admitted_; }
    // Whether the program's end has begun since: the run then makes nothing more.
    bool ending() const;
    // The run folder, for the end to remove should the run not finish removing it in time.
    void note_folder(const std::string& path);

    // Held while `child` runs: the program's end kills its whole group (at once, when the end
    // has begun already). Let go before the child is destroyed.
    class Watch {
      public:
        Watch(const Watch&) = delete;
        Watch& operator=(const Watch&) = delete;
        ~Watch();

      private:
        friend class ActiveRun;
        explicit Watch(platform::ChildProcess& child);
        platform::ChildProcess& child_;
    };
    Watch watch(platform::ChildProcess& child) { return Watch(child); }

  private:
    bool admitted_ = false;
    std::string folder_;
};

// From the program's exit path, on any thread: no collector starts from now on; each one
// running is killed with everything it started, and each run gets up to `limit` to remove its
// run folder; a folder still there then is removed from here.
void end_active_runs(std::chrono::milliseconds limit);

}  // namespace velmar::scan
