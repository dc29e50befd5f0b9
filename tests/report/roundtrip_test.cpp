/*
 * Generates random ScanResult values by walking each record's field table, then checks that
 * writing, reading and writing again reproduce both the value and the exact text. Seeds 1 to 300
 * keep every failure reproducible. A second test shows that an infinity in a required number and a
 * NaN in an optional one come back as 0.0 and as empty.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>
#include <type_traits>

#include "report/fields.hpp"
#include "report/reader.hpp"
#include "report/writer.hpp"

namespace velmar::report {
namespace {

template <class T>
constexpr bool is_optional = false;
template <class T>
constexpr bool is_optional<std::optional<T>> = true;
template <class T>
constexpr bool is_vector = false;
template <class T>
constexpr bool is_vector<std::vector<T>> = true;

// Fills any record with random values by walking its field table.
class RandomReport {
  public:
    explicit RandomReport(std::uint32_t seed) : rng_(seed) {}

    template <class T>
    void fill(T& v) {
        if constexpr (std::is_same_v<T, std::string>) {
            v = text();
        } else if constexpr (std::is_same_v<T, double>) {
            v = number();
        } else if constexpr (std::is_same_v<T, bool>) {
            v = pick(2) == 1;
        } else if constexpr (std::is_same_v<T, std::uint64_t>) {
            // One case in three uses the 64-bit maximum so the top of the range is exercised.
            v = pick(3) == 0 ? std::numeric_limits<std::uint64_t>::max() : rng_();
        } else if constexpr (is_optional<T>) {
            if (pick(3) == 0) {
                v.reset();
            } else {
                fill(v.emplace());
            }
        } else if constexpr (is_vector<T>) {
            // Lists get zero to two elements.
            v.resize(pick(3));
            for (auto& e : v) fill(e);
        } else {
            // Any other type is treated as a record and filled field by field through its table.
            for_each_field<T>([&](const auto& f) { fill(v.*(f.member)); });
        }
    }

  private:
    std::size_t pick(std::size_t n) { return static_cast<std::size_t>(rng_() % n); }

    std::string text() {
        // Pieces include quotes, backslashes, control bytes, DEL, a line separator, a no-break
        // space and texts that look like null or a number, so escaping and the reader's coercions
        // both meet them.
        static const char* const pieces[] = {"a",  "Z",      " ",    "\"",   "\\", "/",  "\n",
                                             "\t", "\x01",   "\x1f", "\x7f", "中", "。", "\u2028",
                                             "😀",  "\u00a0", "null", "1.5",  "é"};
        std::string s;
        // Up to five pieces, possibly none.
        for (std::size_t n = pick(6); n > 0; --n) s += pieces[pick(std::size(pieces))];
        return s;
    }

    double number() {
        switch (pick(4)) {
            case 0:
                // Shifting a random signed 64-bit value right by 0 to 59 bits gives integers of
                // widely varied size, some beyond what a double holds exactly.
                return static_cast<double>(static_cast<std::int64_t>(rng_()) >> pick(60));
            case 1:
                // Multiples of 1/8 below 125, all exact in binary.
                return static_cast<double>(pick(1000)) / 8;
            default: {
                double d;
                do {
                    // Arbitrary bit patterns cover extreme exponents; non-finite ones are drawn
                    // again.
                    d = std::bit_cast<double>(rng_());
                } while (!std::isfinite(d));
                return d;
            }
        }
    }

    std::mt19937_64 rng_;
};

TEST(RoundTrip, RandomFiniteReportsSurviveWriteReadWrite) {
    for (std::uint32_t seed = 1; seed <= 300; ++seed) {
        ScanResult original;
        RandomReport(seed).fill(original);
        const std::string text = write_report(original);
        auto back = read_report(text);
        ASSERT_TRUE(back) << "seed " << seed << ": " << back.error();
        EXPECT_EQ(back.value(), original) << "seed " << seed;
        // Beyond equal values, the second write must match the first byte for byte.
        EXPECT_EQ(write_report(back.value()), text) << "seed " << seed;
    }
}

TEST(RoundTrip, NonFiniteNumbersComeBackAsDefaults) {
    ScanResult r;
    r.memory.usedPct = std::numeric_limits<double>::infinity();
    r.system.refreshHz = std::numeric_limits<double>::quiet_NaN();
    auto back = read_report(write_report(r));
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(back.value().memory.usedPct, 0.0);
    EXPECT_FALSE(back.value().system.refreshHz);
}

}  // namespace
}  // namespace velmar::report
