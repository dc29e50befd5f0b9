/*
 * Formats doubles as JSON number text without any locale dependence. It takes the shortest
 * round-trip digits from std::to_chars and lays them out as a plain decimal for exponents -5 to
 * 15, and as d.ddde±X otherwise. Integral values keep a ".0" suffix, non-finite values become
 * null, and format_number wraps the appending form.
 */
#include <charconv>
#include <cmath>
#include <cstring>

#include "report/json.hpp"

namespace velmar::report {

void append_number(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    // Zero is handled apart because the digit loop needs a nonzero scientific form; the sign of
    // -0.0 is kept.
    if (value == 0) {
        out += std::signbit(value) ? "-0.0" : "0.0";
        return;
    }
    // Scientific form gives the shortest round-trip digits without locale: "-d.ddde+XX".
    char sci[40];
    auto res = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific);
    const char* p = sci;
    const char* end = res.ptr;
    if (*p == '-') {
        out += '-';
        ++p;
    }
    char digits[24];
    int ndigits = 0;
    for (; p < end && *p != 'e'; ++p) {
        if (*p != '.') digits[ndigits++] = *p;
    }
    int exponent = 0;
    bool negative_exponent = false;
    ++p;  // 'e'
    if (*p == '-') negative_exponent = true;
    ++p;  // sign
    for (; p < end; ++p) exponent = exponent * 10 + (*p - '0');
    if (negative_exponent) exponent = -exponent;

    // Example 1234.5: "1.2345e+03" gives digits 12345 and exponent 3, so four digits, a point and
    // "5"; 0.00012 gives "0.", three zeros and "12".
    if (exponent >= -5 && exponent <= 15) {
        if (exponent < 0) {
            out += "0.";
            out.append(static_cast<std::size_t>(-exponent - 1), '0');
            out.append(digits, static_cast<std::size_t>(ndigits));
        } else if (ndigits > exponent + 1) {
            out.append(digits, static_cast<std::size_t>(exponent + 1));
            out += '.';
            out.append(digits + exponent + 1, static_cast<std::size_t>(ndigits - exponent - 1));
        } else {
            out.append(digits, static_cast<std::size_t>(ndigits));
            out.append(static_cast<std::size_t>(exponent + 1 - ndigits), '0');
            out += ".0";
        }
        return;
    }
    // Example: 1e20 writes "1e+20" and 1.5e-7 writes "1.5e-7", because the exponent is re-printed
    // without the leading zeros that to_chars adds.
    out += digits[0];
    if (ndigits > 1) {
        out += '.';
        out.append(digits + 1, static_cast<std::size_t>(ndigits - 1));
    }
    out += negative_exponent ? "e-" : "e+";
    char exp_text[8];
    auto er = std::to_chars(exp_text, exp_text + sizeof exp_text,
                            negative_exponent ? -exponent : exponent);
    out.append(exp_text, er.ptr);
}

std::string format_number(double value) {
    std::string out;
    append_number(out, value);
    return out;
}

}  // namespace velmar::report
