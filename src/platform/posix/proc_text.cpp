/*
 * Parses /proc and /sys texts into processor, memory and network figures; a line that does not
 * parse is skipped, and sums and products saturate at the largest uint64 instead of wrapping.
 * Lines and words are views into the caller's text, split by for_each_line and next_word. Numbers
 * are read with from_chars, so only a whole word counts.
 */
#include "platform/posix/proc_text.hpp"

#include <charconv>
#include <cmath>
#include <limits>

namespace velmar::platform::proc {
namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

std::uint64_t add_sat(std::uint64_t a, std::uint64_t b) {
    // With a = kMax - 1 and b = 5, b exceeds kMax - a = 1, so the sum sticks at kMax.
    return b > kMax - a ? kMax : a + b;
}

std::uint64_t mul_sat(std::uint64_t a, std::uint64_t b) {
    // Dividing tests for overflow without causing it; a zero factor gives 0.
    if (a != 0 && b > kMax / a) return kMax;
    return a * b;
}

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// Newline counts as blank only here; next_word keeps it inside a word, but lines from
// for_each_line never contain one.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (is_blank(s.front()) || s.front() == '\n')) s.remove_prefix(1);
    while (!s.empty() && (is_blank(s.back()) || s.back() == '\n')) s.remove_suffix(1);
    return s;
}

// Calls `fn` with each line of `text`, without its line end.
template <class Fn>
void for_each_line(std::string_view text, Fn fn) {
    // A final line end yields no empty last line: "a\nb\n" gives "a" and "b", while "a\n\nb" gives
    // an empty middle line.
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        fn(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
}

// Splits off the next blank-separated word of `s`.
std::string_view next_word(std::string_view& s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    std::size_t n = 0;
    while (n < s.size() && !is_blank(s[n])) ++n;
    std::string_view word = s.substr(0, n);
    s.remove_prefix(n);
    return word;
}

std::optional<std::uint64_t> parse_u64(std::string_view word) {
    std::uint64_t v = 0;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
    // An unsigned from_chars rejects a sign, and a value past 2^64 - 1 fails as out of range;
    // trailing text such as "12kB" fails the end check.
    if (ec != std::errc() || end != word.data() + word.size() || word.empty()) return std::nullopt;
    return v;
}

std::optional<double> parse_double(std::string_view word) {
    double v = 0;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
    // Words such as "inf" or "nan" parse here too, so callers bound the value themselves.
    if (ec != std::errc() || end != word.data() + word.size() || word.empty()) return std::nullopt;
    return v;
}

// "user nice system idle iowait irq softirq steal ..." after the cpu label. Guest time is
// already inside user and nice, so only the first eight fields add up to the whole.
std::optional<CpuTimes> parse_cpu_fields(std::string_view rest) {
    std::uint64_t fields[8] = {};
    int count = 0;
    // Parsing stops after eight numbers, so later columns are never looked at, even if they would
    // not parse.
    while (count < 8) {
        std::string_view word = next_word(rest);
        if (word.empty()) break;
        auto v = parse_u64(word);
        if (!v) return std::nullopt;
        fields[count++] = *v;
    }
    if (count < 4) return std::nullopt;  // user, nice, system, idle at the least
    CpuTimes t;
    for (int i = 0; i < count; ++i) t.all = add_sat(t.all, fields[i]);
    // With only four fields, iowait is still 0 and idle is the idle column alone; "10 0 5 80 5 0 0
    // 0 3" gives all = 100 and idle = 85.
    t.idle = add_sat(fields[3], fields[4]);
    return t;
}

// Value of a "Key: 123 kB" line of /proc/meminfo, in bytes.
std::map<std::string_view, std::uint64_t> meminfo_bytes(std::string_view text) {
    std::map<std::string_view, std::uint64_t> out;
    for_each_line(text, [&](std::string_view line) {
        std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) return;
        // Keys are views into `text`, so the map is valid only while that text lives; emplace
        // keeps the first of a repeated key.
        std::string_view key = trim(line.substr(0, colon));
        std::string_view rest = line.substr(colon + 1);
        auto value = parse_u64(next_word(rest));
        if (!value) return;
        std::string_view unit = next_word(rest);
        std::uint64_t factor = 1;
        // A value with no unit is taken as is; any unit other than kB drops the line.
        if (unit == "kB")
            factor = 1024;
        else if (!unit.empty())
            return;
        out.emplace(key, mul_sat(*value, factor));
    });
    return out;
}

}  // namespace

ProcStat parse_stat(std::string_view text) {
    ProcStat out;
    for_each_line(text, [&](std::string_view line) {
        std::string_view rest = line;
        std::string_view label = next_word(rest);
        // Lines such as "intr" are passed over; a label like "cpux" passes this test but fails the
        // index parse below and is dropped.
        if (label.substr(0, 3) != "cpu") return;
        auto times = parse_cpu_fields(rest);
        if (!times) return;
        if (label == "cpu") {
            out.total = *times;
        } else if (auto index = parse_u64(label.substr(3))) {
            out.per_cpu[static_cast<std::size_t>(*index)] = *times;
        }
    });
    return out;
}

std::optional<double> load_between(const CpuTimes& before, const CpuTimes& after) {
    // after.all > before.all keeps the divisor positive: all going 1000 to 1100 and idle 800 to
    // 870 give 100 * (100 - 70) / 100 = 30.
    if (after.all <= before.all || after.idle < before.idle) return std::nullopt;
    const double all = static_cast<double>(after.all - before.all);
    const double idle = static_cast<double>(after.idle - before.idle);
    double load = 100.0 * (all - idle) / all;
    // An idle delta larger than the total delta would go negative, and NaN fails the comparison;
    // both become 0.
    if (!(load >= 0.0)) load = 0.0;
    if (load > 100.0) load = 100.0;
    return load;
}

std::map<std::size_t, std::uint64_t> parse_cpuinfo_mhz(std::string_view text) {
    std::map<std::size_t, std::uint64_t> out;
    std::optional<std::size_t> processor;
    for_each_line(text, [&](std::string_view line) {
        std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) return;
        std::string_view key = trim(line.substr(0, colon));
        std::string_view value = trim(line.substr(colon + 1));
        if (key == "processor") {
            auto v = parse_u64(value);
            // An unreadable processor number clears the current block, so its MHz lines are
            // ignored until the next valid processor line.
            processor = v ? std::optional<std::size_t>(static_cast<std::size_t>(*v)) : std::nullopt;
        } else if (key == "cpu MHz" && processor) {
            auto mhz = parse_double(value);
            // The bound rejects negatives, inf and nan before conversion; llround rounds half away
            // from zero, 2394.5 to 2395.
            if (mhz && *mhz >= 0 && *mhz < 1e12) {
                out[*processor] = static_cast<std::uint64_t>(std::llround(*mhz));
            }
        }
    });
    return out;
}

std::optional<std::uint64_t> parse_cpufreq_mhz(std::string_view text) {
    auto khz = parse_u64(trim(text));
    if (!khz) return std::nullopt;
    // Adding 500 rounds to the nearest MHz: 2394500 kHz gives 2395, and 2394499 gives 2394.
    return add_sat(*khz, 500) / 1000;
}

std::optional<MemoryFigures> parse_meminfo_memory(std::string_view text) {
    auto values = meminfo_bytes(text);
    auto total = values.find("MemTotal");
    if (total == values.end()) return std::nullopt;
    MemoryFigures m;
    m.total_bytes = total->second;
    // Without MemAvailable, MemFree is required, while Buffers and Cached are added only when
    // present.
    if (auto avail = values.find("MemAvailable"); avail != values.end()) {
        m.available_bytes = avail->second;
    } else {
        auto free = values.find("MemFree");
        if (free == values.end()) return std::nullopt;
        m.available_bytes = free->second;
        if (auto b = values.find("Buffers"); b != values.end())
            m.available_bytes = add_sat(m.available_bytes, b->second);
        if (auto c = values.find("Cached"); c != values.end())
            m.available_bytes = add_sat(m.available_bytes, c->second);
    }
    return m;
}

std::optional<SwapFigures> parse_meminfo_swap(std::string_view text) {
    auto values = meminfo_bytes(text);
    auto total = values.find("SwapTotal");
    auto free = values.find("SwapFree");
    if (total == values.end() || free == values.end()) return std::nullopt;
    SwapFigures s;
    s.total_bytes = total->second;
    // Free above total clamps used to 0 rather than wrapping.
    s.used_bytes = total->second > free->second ? total->second - free->second : 0;
    return s;
}

std::optional<std::vector<NetDevRow>> parse_net_dev(std::string_view text) {
    std::vector<NetDevRow> rows;
    bool any = false;
    for_each_line(text, [&](std::string_view line) {
        std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) return;
        std::string_view name = trim(line.substr(0, colon));
        if (name.empty() || name.find('|') != std::string_view::npos) return;
        std::string_view rest = line.substr(colon + 1);
        std::uint64_t fields[9] = {};
        // The first nine columns must all be numbers, or the row is dropped; column 0 is received
        // bytes and column 8 is sent bytes.
        for (auto& f : fields) {
            auto v = parse_u64(next_word(rest));
            if (!v) return;
            f = *v;
        }
        any = true;
        rows.push_back({std::string(name), fields[0], fields[8]});
    });
    // `any` is set exactly when a row was added, so no rows answer nullopt, never an empty vector.
    if (!any) return std::nullopt;
    return rows;
}

bool interface_counts(std::string_view flags, std::string_view address,
                      std::string_view operstate) {
    constexpr std::uint64_t kUp = 0x1;
    constexpr std::uint64_t kLoopback = 0x8;
    std::string_view f = trim(flags);
    if (f.substr(0, 2) == "0x" || f.substr(0, 2) == "0X") f.remove_prefix(2);
    std::uint64_t bits = 0;
    // Flags "0x1003" have bit 0x1 and lack 0x8, so they pass; "0x9" carries 0x8 and fails.
    auto [end, ec] = std::from_chars(f.data(), f.data() + f.size(), bits, 16);
    if (f.empty() || ec != std::errc() || end != f.data() + f.size()) return false;
    if (!(bits & kUp) || (bits & kLoopback)) return false;

    std::string_view state = trim(operstate);
    if (state != "up" && state != "unknown") return false;

    bool nonzero = false;
    // Any character besides '0' and ':' makes the address count, so "00:00:00:00:00:00" and an
    // empty address fail.
    for (char c : trim(address)) {
        if (c != '0' && c != ':') nonzero = true;
    }
    return nonzero;
}

}  // namespace velmar::platform::proc
