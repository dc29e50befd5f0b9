// Reads and writes a generated report of about 1 MB and compares with nlohmann::json's parse and
// dump of the same text. Prints MB/s and the ratios (targets: 3x for both).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "report/reader.hpp"
#include "report/writer.hpp"

namespace {

using namespace velmar::report;

// Builds the benchmark's input: 40 warnings, 24 disks with 3 volumes each, 3400 software items and
// 17 compatibility items, so the software list makes up most of the text.
ScanResult make_report() {
    ScanResult r;
    r.meta.collectorVersion = "1.2.0";
    r.meta.generatedAt = "2024-05-01T10:20:30+08:00";
    for (int i = 0; i < 40; ++i) {
        // Each warning mixes non-ASCII text with an embedded double quote, so the writer must
        // escape and the reader must unescape on every one.
        r.meta.warnings.push_back("采集超时：Get-CimInstance Win32_PnPEntity \"slow\" #" +
                                  std::to_string(i));
    }
    r.system.caption = "Windows 11 专业版";
    r.system.uptimeSec = 123456;
    r.cpu.brand = "AMD Ryzen 9 7950X 16-Core Processor";
    r.cpu.instructions = {"SSE4.2", "AVX", "AVX2", "AVX512F", "AES", "SHA"};
    for (int i = 0; i < 24; ++i) {
        DiskInfo d;
        d.model = "Samsung SSD 990 PRO 2TB #" + std::to_string(i);
        d.serial = "S6Z2NF0W" + std::to_string(100000 + i);
        d.interfaceType = "NVMe";
        d.mediaType = "SSD";
        d.totalBytes = 2000398934016.0 + i;
        d.health = "healthy";
        d.healthPct = 97;
        d.temperatureC = 38.5;
        d.powerOnHours = 4211;
        for (int v = 0; v < 3; ++v) {
            // Drive letters come from 'C' + v, giving "C:", "D:" and "E:" for each disk.
            d.volumes.push_back({std::string(1, static_cast<char>('C' + v)) + ":", "数据", "NTFS",
                                 666799644672.0, 123456789012.0 + v});
        }
        r.disks.push_back(d);
    }
    for (int i = 0; i < 3400; ++i) {
        SoftwareItem s;
        s.name = "Microsoft Visual C++ 2015-2022 Redistributable (x64) 组件 " + std::to_string(i);
        s.version = "14.38." + std::to_string(33135 + i);
        s.path = "C:\\Program Files\\Vendor\\Product " + std::to_string(i) + "\\bin\\app.exe";
        // A nonzero remainder means "common", so items 0, 3, 6 and so on are "devTool": one in
        // three.
        s.category = i % 3 ? "common" : "devTool";
        s.source = "registry";
        // Set only on every fourth item and true only on every eighth: item 0 is true, item 4
        // false, item 1 untouched.
        if (i % 4 == 0) s.running = i % 8 == 0;
        if (i % 5 == 0) s.detail = "port " + std::to_string(8000 + i);
        r.runtime.software.push_back(std::move(s));
    }
    for (int i = 0; i < 17; ++i) {
        // The last string carries a tab and a newline, which JSON text must write as escapes.
        r.compat.items.push_back({"c.req." + std::to_string(i), "要求 " + std::to_string(i), "pass",
                                  "已满足", "必须满足", std::nullopt, "说明\t第二行\n"});
    }
    r.score.total = 87.25;
    return r;
}

// Function-local statics are built once, on first use, so building and writing the report stays
// out of every timed loop.
const ScanResult& report() {
    static const ScanResult r = make_report();
    return r;
}
const std::string& text() {
    static const std::string t = write_report(report());
    return t;
}
const std::string& indented_text() {
    // The same content re-written by nlohmann with two-space indentation, so the reader also pays
    // for whitespace between tokens.
    static const std::string t = nlohmann::json::parse(text()).dump(2);
    return t;
}

void BM_ReadReport(benchmark::State& state) {
    for (auto _ : state) {
        auto r = read_report(text());
        benchmark::DoNotOptimize(r);
    }
    // Feeds the bytes_per_second counter that SummaryReporter collects; with 200 iterations over a
    // 1,000,000-byte text, 200,000,000 bytes are counted.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text().size()));
}
BENCHMARK(BM_ReadReport)->Unit(benchmark::kMillisecond);

void BM_ReadReportIndented(benchmark::State& state) {
    for (auto _ : state) {
        auto r = read_report(indented_text());
        benchmark::DoNotOptimize(r);
    }
    // Counted against the indented size, so this rate is not directly comparable with the compact
    // read.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * indented_text().size()));
}
BENCHMARK(BM_ReadReportIndented)->Unit(benchmark::kMillisecond);

void BM_NlohmannParse(benchmark::State& state) {
    for (auto _ : state) {
        auto j = nlohmann::json::parse(text());
        benchmark::DoNotOptimize(j);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text().size()));
}
BENCHMARK(BM_NlohmannParse)->Unit(benchmark::kMillisecond);

void BM_WriteReport(benchmark::State& state) {
    std::size_t size = 0;
    for (auto _ : state) {
        std::string t = write_report(report());
        size = t.size();
        benchmark::DoNotOptimize(t);
    }
    // The size comes from the last iteration; every iteration writes the same unchanged report.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}
BENCHMARK(BM_WriteReport)->Unit(benchmark::kMillisecond);

void BM_NlohmannDump(benchmark::State& state) {
    // Parsed once outside the loop, so only dump is timed.
    const nlohmann::json j = nlohmann::json::parse(text());
    std::size_t size = 0;
    for (auto _ : state) {
        std::string t = j.dump();
        size = t.size();
        benchmark::DoNotOptimize(t);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}
BENCHMARK(BM_NlohmannDump)->Unit(benchmark::kMillisecond);

// Keeps each benchmark's throughput for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // Keeps the normal console output, then stores the rate by function name; a later run with
        // the same name overwrites the earlier one.
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            auto it = run.counters.find("bytes_per_second");
            if (it != run.counters.end()) rates[run.run_name.function_name] = it->second;
        }
    }
    std::map<std::string, double> rates;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Calling text() and indented_text() here builds both statics before any benchmark starts
    // timing.
    std::printf("report text: %zu bytes compact, %zu bytes indented\n", text().size(),
                indented_text().size());
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // operator[] yields 0 for an absent name, which is why line checks both names with count
    // first.
    auto mbps = [&](const char* name) { return reporter.rates[name] / 1e6; };
    auto line = [&](const char* label, const char* ours, const char* theirs) {
        // Skips the line when a filter left out either benchmark; for example, 300 MB/s against
        // 100 MB/s prints a ratio of 3.00x.
        if (!reporter.rates.count(ours) || !reporter.rates.count(theirs)) return;
        std::printf("%-7s %8.1f MB/s   nlohmann %8.1f MB/s   ratio %.2fx (target 3x)\n", label,
                    mbps(ours), mbps(theirs), mbps(ours) / mbps(theirs));
    };
    line("read", "BM_ReadReport", "BM_NlohmannParse");
    line("write", "BM_WriteReport", "BM_NlohmannDump");
    if (reporter.rates.count("BM_ReadReportIndented")) {
        std::printf("read of the indented text: %.1f MB/s\n", mbps("BM_ReadReportIndented"));
    }
    return 0;
}
