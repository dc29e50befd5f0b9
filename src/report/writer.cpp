/*
 * Serializes a whole ScanResult through the generic record writer, reserving 4096 bytes first to
 * reduce regrowth.
 */
#include "report/writer.hpp"

#include "report/record_writer.hpp"

namespace velmar::report {

void append_report(std::string& out, const ScanResult& report) {
    append_record(out, report);
}

std::string write_report(const ScanResult& report) {
    std::string out;
    out.reserve(4096);
    append_report(out, report);
    return out;
}

}  // namespace velmar::report
