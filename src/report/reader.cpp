#include "report/reader.hpp"

namespace velmar::report {

Outcome<ScanResult> read_report(std::string_view) {
    return Outcome<ScanResult>::fail("not yet implemented at line 1 column 0");
}

}  // namespace velmar::report
