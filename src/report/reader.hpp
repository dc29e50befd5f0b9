#pragma once
// Lenient reader of the collector's result: loose about value types, strict about structure.
#include <string_view>

#include "report/model.hpp"
#include "util/outcome.hpp"

namespace velmar::report {

// Reads the whole text in one pass. On failure the error is the reader's message followed by
// " at line L column C"; no partial report is returned.
Outcome<ScanResult> read_report(std::string_view text);

}  // namespace velmar::report
