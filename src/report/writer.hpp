#pragma once
// Compact JSON of a report: every field in declaration order, absent values and non-finite
// numbers as null, no white space.
#include <string>

#include "report/model.hpp"

namespace velmar::report {

std::string write_report(const ScanResult& report);
void append_report(std::string& out, const ScanResult& report);

}  // namespace velmar::report
