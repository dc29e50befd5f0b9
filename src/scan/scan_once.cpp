// One collector run, printed as the page's scan command answers it: the report in the compact
// writer's text on standard output, or the runner's message on standard error and exit code 1.
// dev/scan runs it with the fake Windows launcher on PATH.
#include <cstdio>
#include <string>

#include "report/writer.hpp"
#include "scan/runner.hpp"

int main() {
    auto outcome = velmar::scan::run_collector();
    if (!outcome.has_value()) {
        std::fprintf(stderr, "%s\n", outcome.error().c_str());
        return 1;
    }
    std::string text = velmar::report::write_report(outcome.value());
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    return 0;
}
