#pragma once
// One environment scan: the embedded collector script run by Windows PowerShell.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "report/model.hpp"
#include "util/outcome.hpp"

namespace velmar::scan {

// What a run may be told; the defaults are the product's values.
struct RunnerConfig {
    std::chrono::milliseconds time_limit{20000};
    // How long the output readers may still run once PowerShell has ended: a process it left
    // behind outside its group can hold the pipes open.
    std::chrono::milliseconds pipe_grace{50};
    // Default: the user's temporary folder; for an elevated run the protected one.
    std::optional<std::string> temp_folder;
    std::optional<std::string_view> script;  // default: the embedded collector script
    std::optional<std::int64_t> wall_ns;     // default: the wall clock, for the run id
};

// Writes the script to a run folder of its own in the temporary folder, runs it hidden under the
// time limit, reads its result and removes the run folder. Answers the report or one message
// for the user.
Outcome<report::ScanResult> run_collector();
Outcome<report::ScanResult> run_collector(const RunnerConfig& config);

}  // namespace velmar::scan
