// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "args.h"

#include "format_names.h"
#include "zoq_hox_records.h"
#include "zoqhox_extra.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace ctl {

namespace {

    // Turns command-line words into checked numbers, codes and small structs, and turns codes back
    // into text. Whole numbers go through digitsValue, which accepts bare digits only; each parser
    // then applies its own prefix, sign and range rules and throws UsageError with the offending
    // text. Names are looked up in fixed lists, where the position or a paired code is the value
    // handed on. The lists returned by reference are function-local statics, so they stay valid
    // for callers and need no set-up order.
    std::string lower(std::string s)
    {
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
        return s;
    }

    std::string hexText(unsigned v)
    {
        char buf[16];
        std::snprintf(buf, sizeof buf, "0x%02x", v);
        return buf;
    }

    // Digits only, no sign, no spaces: strtoul would take " -1" and wrap it.
    bool digitsValue(const std::string &digits, int base, unsigned long long &out)
    {
        // Ten digits at most keep the sum far below 64 bits, even in hexadecimal, so the loop
        // cannot overflow. Callers compare the result with their own limit before narrowing it.
        // Extra leading zeros count towards the ten.
        if (digits.empty() || digits.size() > 10)
            return false;
        unsigned long long v = 0;
        for (char c : digits) {
            int d;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (base == 16 && c >= 'a' && c <= 'f')
                d = c - 'a' + 10;
            else if (base == 16 && c >= 'A' && c <= 'F')
                d = c - 'A' + 10;
            else
                return false;
            // For "1f" in base 16 the value goes from 1 to 1 * 16 + 15 = 31.
            v = v * static_cast<unsigned>(base) + static_cast<unsigned>(d);
        }
        // Written only on success, so callers must test the result before they read the value.
        out = v;
        return true;
    }

    // Accepts a bare "0x" too; the empty rest is then refused by digitsValue.
    bool hasHexPrefix(const std::string &s)
    {
        return s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
    }

    // One row serves parseParity, parityName and parityNames, so a new parity needs adding here
    // and in the error text of parseParity.
    struct Parity {
        const char *name;
        char code;
    };
    const Parity parities[] = { { "none", 'N' }, { "odd", 'O' }, { "even", 'E' }, { "space", 'S' }, { "mark", 'M' } };

} // namespace

// Only the low byte is printed: 0x10a gives "0a".
std::string hexByte(unsigned v)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02x", v & 0xffu);
    return buf;
}

std::string statusName(int status)
{
    return ZOQHOX_StatusName(status);
}

// Builds the exception without throwing it; the caller throws. The status travels as a number too,
// so handlers need not parse the text.
Failure statusFailure(const std::string &what, int status)
{
    return Failure(what + ": " + statusName(status) + " (" + std::to_string(status) + ")", status);
}

// The base is 16 with or without the prefix, so "10" means 16 here but ten in parseCount.
unsigned parseHex(const std::string &text, unsigned max, const std::string &what)
{
    const std::string digits = hasHexPrefix(text) ? text.substr(2) : text;
    unsigned long long v;
    if (!digitsValue(digits, 16, v))
        throw UsageError(what + " '" + text + "' is not a hexadecimal number");
    if (v > max)
        throw UsageError(what + " " + text + " is over " + hexText(max));
    return static_cast<unsigned>(v);
}

unsigned parseCount(const std::string &text, unsigned min, unsigned max, const std::string &what)
{
    unsigned long long v;
    const bool ok = hasHexPrefix(text) ? digitsValue(text.substr(2), 16, v) : digitsValue(text, 10, v);
    if (!ok)
        throw UsageError(what + " '" + text + "' is not a number");
    if (v < min || v > max)
        throw UsageError(what + " " + text + " is outside " + std::to_string(min) + " to " + std::to_string(max));
    return static_cast<unsigned>(v);
}

int parseGpioLine(const std::string &text)
{
    unsigned long long v;
    // The order matters: v is unset when digitsValue fails, and the short circuit keeps it from
    // being read.
    if (!digitsValue(text, 10, v) || v >= ZOQ_GPIO_LINES)
        throw UsageError("GPIO line '" + text + "' is not one of 0 to " + std::to_string(ZOQ_GPIO_LINES - 1));
    return static_cast<int>(v);
}

// Compares the exact text, so "01" or "+1" is refused.
int parseLevel(const std::string &text)
{
    if (text == "0" || text == "1")
        return text[0] - '0';
    throw UsageError("GPIO level '" + text + "' is not 0 or 1");
}

std::vector<int> parseGpioLines(const std::vector<std::string> &words)
{
    std::vector<int> lines;
    for (const std::string &w : words)
        lines.push_back(parseGpioLine(w));
    return lines;
}

std::vector<GpioAssignment> parseGpioAssignments(const std::vector<std::string> &words)
{
    std::vector<GpioAssignment> out;
    // A single word with an equals sign selects the pair form for the whole list, so "0 1 2=0" is
    // refused at "0" instead of being read as a mixture.
    const bool pairs = std::any_of(
        words.begin(), words.end(), [](const std::string &w) { return w.find('=') != std::string::npos; });
    if (!pairs) {
        if (words.size() != 2)
            throw UsageError("give LINE LEVEL, or LINE=LEVEL for each line (for example 0=1 2=0)");
        out.push_back({ parseGpioLine(words[0]), parseLevel(words[1]) });
        return out;
    }
    for (const std::string &w : words) {
        const size_t eq = w.find('=');
        if (eq == std::string::npos)
            throw UsageError("'" + w + "' is not LINE=LEVEL");
        // Splits at the first equals sign; in "0=1=2" the level becomes "1=2", which parseLevel
        // refuses.
        const GpioAssignment a { parseGpioLine(w.substr(0, eq)), parseLevel(w.substr(eq + 1)) };
        // Compares parsed numbers, not text, so "0=1 00=0" is caught as the same line twice.
        for (const GpioAssignment &b : out)
            if (b.line == a.line)
                throw UsageError("GPIO line " + std::to_string(a.line) + " is given twice");
        out.push_back(a);
    }
    return out;
}

I2cRange parseI2cRange(const std::string &text)
{
    const size_t dash = text.find('-');
    if (dash == std::string::npos)
        throw UsageError("range '" + text + "' is not FIRST-LAST (for example 0x03-0x77)");
    // Each end is checked against the 7-bit limit before the two are compared. Equal ends pass, so
    // "0x50-0x50" names one address.
    const I2cRange r { parseHex(text.substr(0, dash), 0x7f, "first address"),
        parseHex(text.substr(dash + 1), 0x7f, "last address") };
    if (r.first > r.last)
        throw UsageError("range " + text + " ends before it starts");
    return r;
}

int32_t parseWhole(const std::string &text, const std::string &what)
{
    const bool negative = !text.empty() && text[0] == '-';
    unsigned long long v;
    // The negative side reaches one further than the positive, as in two's complement. A lone
    // minus sign leaves no digits and is refused.
    if (!digitsValue(negative ? text.substr(1) : text, 10, v) || v > (negative ? 2147483648ULL : 2147483647ULL))
        throw UsageError(what + " '" + text + "' is not a whole number from -2147483648 to 2147483647");
    // Negated as long long, because 2147483648 does not fit in int32_t until it has become
    // -2147483648.
    return negative ? static_cast<int32_t>(-static_cast<long long>(v)) : static_cast<int32_t>(v);
}

double parseSeconds(const std::string &text, const std::string &what)
{
    const std::string name = what.empty() ? "" : what + " ";
    // Decimal digits and a point, with an exponent at most: strtod alone would take "nan",
    // "inf", hexadecimal and leading spaces.
    const bool plain = !text.empty() && (std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '.')
        && text.find_first_not_of("0123456789.eE+-") == std::string::npos;
    char *end = nullptr;
    const double v = plain ? std::strtod(text.c_str(), &end) : 0;
    // strtod must consume the whole text: "1e" and "1-2" pass the character test but stop early.
    // When plain is false, end is still null and is not compared.
    if (!plain || end != text.c_str() + text.size())
        throw UsageError(name + "'" + text + "' is not a number of seconds");
    // An exponent too large, as in "1e999", comes back as infinity and is reported as over the
    // limit.
    if (!std::isfinite(v) || v > maxSeconds)
        throw UsageError(name + text + " is over " + std::to_string(static_cast<long>(maxSeconds)) + " s");
    // Also refuses a number so small that strtod rounds it to zero.
    if (!(v > 0))
        throw UsageError(name + text + " is not above 0");
    return v;
}

std::vector<uint8_t> parseHexBytes(const std::vector<std::string> &tokens)
{
    std::vector<uint8_t> out;
    for (const std::string &arg : tokens) {
        std::string token;
        // Empty tokens are skipped, so repeated separators such as ", " add no bytes.
        auto flush = [&] {
            if (!token.empty())
                out.push_back(static_cast<uint8_t>(parseHex(token, 0xff, "byte")));
            token.clear();
        };
        for (char c : arg) {
            if (c == ' ' || c == ',' || c == '\t' || c == '\n')
                flush();
            else
                token += c;
        }
        // The end of an argument also ends a byte: "0a,ff" "1" gives 0a, ff and 01, and a byte
        // cannot continue in the next argument.
        flush();
    }
    return out;
}

Resolution parseResolution(const std::string &text)
{
    const size_t x = text.find_first_of("xX");
    unsigned long long w, h;
    // Both numbers are parsed before either is compared. The limit is 0xFFFF because
    // resolutionCode packs each into 16 bits, and a second x makes the height fail.
    if (x == std::string::npos || !digitsValue(text.substr(0, x), 10, w) || !digitsValue(text.substr(x + 1), 10, h)
        || w == 0 || h == 0 || w > 0xFFFF || h > 0xFFFF)
        throw UsageError("resolution '" + text + "' is not WIDTHxHEIGHT (for example 640x480)");
    return Resolution { static_cast<unsigned>(w), static_cast<unsigned>(h) };
}

// The inverse of resolutionCode: 0x028001e0 gives "640x480".
std::string resolutionText(uint32_t code)
{
    return std::to_string((code >> 16) & 0xFFFFu) + "x" + std::to_string(code & 0xFFFFu);
}

uint32_t resolutionCode(const Resolution &r)
{
    return ((r.width & 0xFFFFu) << 16) | (r.height & 0xFFFFu);
}

int parseFormat(const std::string &text)
{
    const int format = zoq_format_code(text.c_str());
    if (format != ZOQ_FORMAT_NONE)
        return format;
    std::string known;
    for (const std::string &name : formatNames())
        known += (known.empty() ? "" : ", ") + name;
    throw UsageError("format '" + text + "' is not one of " + known);
}

std::string formatName(int code)
{
    const char *name = zoq_format_name(code);
    return name ? name : "unknown";
}

std::vector<std::string> formatNames()
{
    // The one cameras send most first.
    std::vector<std::string> names;
    for (int format : { ZOQ_FORMAT_MJPEG, ZOQ_FORMAT_YUYV, ZOQ_FORMAT_H264 })
        names.push_back(zoq_format_name(format));
    return names;
}

const std::vector<std::string> &controlNames()
{
    // The position is the control index passed to the library, so reordering the names would
    // address other controls.
    static const std::vector<std::string> names { "brightness", "contrast", "saturation", "hue", "white-balance",
        "gamma", "gain", "sharpness", "backlight", "exposure" };
    return names;
}

int parseControlName(const std::string &text)
{
    const auto &names = controlNames();
    // Only the input is lowered, so names in the list must stay in lower case.
    const auto it = std::find(names.begin(), names.end(), lower(text));
    if (it == names.end()) {
        std::string all;
        for (const auto &n : names)
            all += (all.empty() ? "" : ", ") + n;
        throw UsageError("control '" + text + "' is not one of " + all);
    }
    // "hue" gives 3, the fourth name.
    return static_cast<int>(it - names.begin());
}

const std::vector<int> &serialSpeeds()
{
    static const std::vector<int> speeds { 300, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400 };
    return speeds;
}

const std::vector<int> &serialDataBits()
{
    static const std::vector<int> bits { 5, 6, 7, 8 };
    return bits;
}

const std::vector<int> &serialStopBits()
{
    // A UART frame ends in one or two stop bits; there is no frame without one.
    static const std::vector<int> bits { 1, 2 };
    return bits;
}

const std::vector<std::string> &parityNames()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const Parity &p : parities)
            n.push_back(p.name);
        return n;
    }();
    return names;
}

int parseParity(const std::string &text)
{
    const std::string t = lower(text);
    // A single letter matches the row's code in either case, so "E" and "even" both return 'E'.
    for (const Parity &p : parities)
        if (t == p.name || (t.size() == 1 && t[0] == std::tolower(p.code)))
            return p.code;
    throw UsageError("parity '" + text + "' is not one of none, odd, even, space, mark");
}

std::string parityName(int code)
{
    for (const Parity &p : parities)
        if (code == p.code)
            return p.name;
    // A code outside the table is shown as its number, so display code always has some text.
    return std::to_string(code);
}

bool parseOnOff(const std::string &text)
{
    const std::string t = lower(text);
    if (t == "on" || t == "1" || t == "true")
        return true;
    if (t == "off" || t == "0" || t == "false")
        return false;
    throw UsageError("'" + text + "' is not on or off");
}

} // namespace ctl
