#include "common/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <system_error>

namespace {

/// Removes trailing "0" characters of a text with a decimal separator while at least two
/// characters remain; the separator itself stays.
void StripTrailingZeros(std::string& out, std::size_t start) {
    if (out.find('.', start) == std::string::npos) return;
    while (out.size() - start >= 2 && out.back() == '0')
        out.pop_back();
}

/// |value| >= 1e15: the shortest digits, padded with zeros up to the decimal separator.
void AppendLarge(std::string& out, double value) {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string_view sci(buf, std::size_t(res.ptr - buf)); // [-]d[.ddd]e+XX
    const std::size_t e = sci.find('e');
    int exponent = 0;
    std::from_chars(sci.data() + e + 1 + (sci[e + 1] == '+' ? 1 : 0), sci.data() + sci.size(),
                    exponent);
    std::string_view mantissa = sci.substr(0, e);
    if (!mantissa.empty() && mantissa[0] == '-') {
        out += '-';
        mantissa.remove_prefix(1);
    }
    std::string digits;
    for (char c : mantissa)
        if (c != '.') digits += c;
    // The digits d1 d2 ... dn stand for d1.d2...dn * 10^exponent (exponent >= 15, n <= 17):
    // an integer part, padded with zeros, and the decimals left over.
    const std::size_t whole = std::size_t(exponent) + 1;
    if (digits.size() <= whole) {
        out += digits;
        out.append(whole - digits.size(), '0');
        out += '.';
    } else {
        out.append(digits, 0, whole);
        out += '.';
        out.append(digits, whole);
    }
}

} // namespace

void AppendNumber(std::string& out, double value) {
    if (std::isnan(value)) {
        out += "NAN";
        return;
    }
    if (std::isinf(value)) {
        out += value < 0 ? "-INF" : "INF";
        return;
    }
    if (value == 0) { // also -0
        out += '0';
        return;
    }
    const double a = std::fabs(value);
    char buf[64];
    if (a >= 1e-5 && a < 1e15) {
        auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
        out.append(buf, res.ptr);
        return;
    }
    if (a >= 1e15) {
        AppendLarge(out, value);
        return;
    }
    const std::size_t start = out.size();
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 20);
    // Below the last of the 20 decimals: written as zero is, not as "0." or "-0.".
    if (std::string_view(buf, std::size_t(res.ptr - buf)).find_first_of("123456789") ==
        std::string_view::npos) {
        out += '0';
        return;
    }
    out.append(buf, res.ptr);
    StripTrailingZeros(out, start);
}

std::string FormatNumber(double value) {
    std::string s;
    AppendNumber(s, value);
    return s;
}

bool ReadNumber(std::string_view text, double& value) {
    std::size_t b = 0, e = text.size();
    while (b < e && text[b] == ' ')
        ++b;
    while (e > b && text[e - 1] == ' ')
        --e;
    std::size_t p = b;
    bool negative = false;
    if (p < e && (text[p] == '+' || text[p] == '-')) {
        negative = text[p] == '-';
        ++p;
    }
    // Digits with at most one point. Up to 15 digits (and so at most 15 decimals) the value
    // is mantissa / 10^decimals: one correctly rounded division of two exact numbers.
    std::uint64_t mantissa = 0; // wraps harmlessly beyond 19 digits: then unused
    int digits = 0, decimals = 0;
    bool point = false;
    for (std::size_t i = p; i < e; ++i) {
        const unsigned d = static_cast<unsigned char>(text[i]) - unsigned('0');
        if (d < 10) {
            mantissa = mantissa * 10 + d;
            ++digits;
            decimals += point;
        } else if (text[i] == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    if (digits == 0) return false;
    double v = 0;
    if (digits <= 15) {
        static constexpr double powers[16] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        v = double(mantissa) / powers[decimals];
    } else {
        auto res = std::from_chars(text.data() + p, text.data() + e, v, std::chars_format::fixed);
        if (res.ec != std::errc() || res.ptr != text.data() + e) return false;
    }
    value = negative ? -v : v;
    return true;
}

void AppendDxfNumber(std::string& out, double value) {
    if (!std::isfinite(value) || value == 0) {
        out += '0';
        return;
    }
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    std::string_view text(buf, std::size_t(res.ptr - buf));
    if (text.find('e') == std::string_view::npos) {
        out += text;
        return;
    }
    res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 20);
    if (res.ec != std::errc()) { // larger than the buffer: only values beyond 1e40 or so
        std::string big(400, '\0');
        res =
            std::to_chars(big.data(), big.data() + big.size(), value, std::chars_format::fixed, 20);
        out.append(big.data(), res.ptr);
        return;
    }
    out.append(buf, res.ptr);
}

std::string FormatDxfNumber(double value) {
    std::string s;
    AppendDxfNumber(s, value);
    return s;
}

bool ReadUserNumber(std::string_view text, double& value) {
    if (text.find(',') == std::string_view::npos) return ReadDxfReal(text, value);
    std::string t(text);
    for (char& c : t)
        if (c == ',') c = '.';
    // "1,5" and "1.5" read; "1,000.5" (two separators) does not.
    return ReadDxfReal(t, value);
}

bool ReadDxfReal(std::string_view text, double& value) {
    std::size_t b = 0, e = text.size();
    while (b < e && (text[b] == ' ' || text[b] == '\t' || text[b] == '\r'))
        ++b;
    while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t' || text[e - 1] == '\r'))
        --e;
    if (b < e && text[b] == '+') ++b;
    if (b == e) return false;
    // from_chars would take "inf" and "nan": only digits, a point and an exponent count here.
    const char c0 = text[b] == '-' && b + 1 < e ? text[b + 1] : text[b];
    if (!((c0 >= '0' && c0 <= '9') || c0 == '.')) return false;
    double v = 0;
    auto res = std::from_chars(text.data() + b, text.data() + e, v, std::chars_format::general);
    if (res.ec != std::errc() || res.ptr != text.data() + e || !std::isfinite(v)) return false;
    value = v;
    return true;
}
