// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "options.h"

#include <CLI/CLI.hpp>
#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>

#ifndef ZOQHOX_EMU_VERSION
// Fallback for builds that pass no version: -V then prints "zoqhox-emu 0". A definition from the
// compiler's command line wins because of the guard.
#define ZOQHOX_EMU_VERSION "0"
#endif

namespace emu {

namespace {

    // Whole decimal numbers only: no sign, no blanks, no hexadecimal or octal.
    bool parseUnsigned(const std::string &text, uint64_t max, uint64_t &out)
    {
        // isdigit is undefined for negative values, hence the unsigned char parameter: a byte
        // above 127 in a plain char could be negative. Leading zeros are accepted and stay
        // decimal, so "010" is 10. `out` is left alone on failure.
        if (text.empty() || !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); }))
            return false;
        // strtoull reports overflow through errno and does not clear an old value. Without both
        // steps 18446744073709551616 would come back as the largest 64-bit number and pass a `max`
        // of UINT64_MAX.
        errno = 0;
        const unsigned long long v = std::strtoull(text.c_str(), nullptr, 10);
        if (errno || v > max)
            return false;
        out = v;
        return true;
    }

    std::string upper(std::string s)
    {
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::toupper(c)); });
        return s;
    }

    using Setter = std::function<bool(const std::string &)>;

    // One option with a value: `set` takes the text and refuses what does not fit.
    CLI::Option *valued(
        CLI::App &app, const std::string &name, const std::string &value, const std::string &help, Setter set)
    {
        // The lambda copies `name` and `set` because it runs during app.parse, long after this
        // function has returned. ValidationError derives from CLI::ParseError, so a refused value
        // reaches the last catch clause of parseOptions and becomes its message.
        auto *o = app.add_option_function<std::string>(
            name,
            [name, set](const std::string &v) {
                if (!set(v))
                    throw CLI::ValidationError("bad value for " + name + ": " + v);
            },
            help);
        o->option_text(value);
        return o;
    }

    // Makes a setter for min..max, both inclusive. It keeps a reference, so `field` must outlive
    // the parse. The cast to T is unchecked: choose `max` to fit the field's type, as --port does
    // with 65535, where 65536 is refused instead of wrapping to 0.
    template <typename T> Setter number(T &field, uint64_t min, uint64_t max)
    {
        return [&field, min, max](const std::string &v) {
            uint64_t n;
            if (!parseUnsigned(v, max, n) || n < min)
                return false;
            field = static_cast<T>(n);
            return true;
        };
    }

    // A fault switch that "off" turns back to `off`.
    template <typename T> Setter orOff(T &field, T off, Setter set)
    {
        // "off" is compared before `set` sees the text, so the off value may lie outside the range
        // `set` accepts: --burst-ms takes 10 to 2000, yet "off" stores 0. The comparison is
        // case-sensitive; "OFF" goes on to `set`, and a number setter refuses it.
        return [&field, off, set](const std::string &v) {
            if (v != "off")
                return set(v);
            field = off;
            return true;
        };
    }

    Setter seconds(uint32_t &ms)
    {
        return [&ms](const std::string &v) { return parseSeconds(v, ms); };
    }

    Setter text(std::string &field, std::function<bool(const std::string &)> valid)
    {
        // The field is written before the check, so a refused text stays in it. parseOptions copes
        // with that by working on a local Options that it drops on error.
        return [&field, valid](const std::string &v) {
            field = v;
            return valid(v);
        };
    }

    bool notEmpty(const std::string &v)
    {
        return !v.empty();
    }

    // Five line offsets, comma-separated.
    bool parseGpioLines(const std::string &v, std::array<unsigned, ZOQ_GPIO_LINES> &lines)
    {
        // On failure the offsets read so far have already been written to `lines`; the caller must
        // not use them.
        size_t start = 0;
        for (size_t i = 0; i < lines.size(); ++i) {
            const size_t end = v.find(',', start);
            // A comma has to be absent exactly at the last entry. With "0,1,2" it is missing at i
            // = 2, too early; with six entries one is still found at i = 4, too late. Both are
            // refused.
            if ((end == std::string::npos) != (i + 1 == lines.size()))
                return false;
            uint64_t n;
            // For the last entry `end` is npos and the length comes out huge, which substr cuts to
            // the rest of the text. An empty entry, as in "0,,2,3,4", fails in parseUnsigned.
            if (!parseUnsigned(v.substr(start, end - start), 1023, n))
                return false;
            lines[i] = static_cast<unsigned>(n);
            start = end + 1;
        }
        return true;
    }

    // Texts wrapped to 100 columns, one blank line between groups: the help reads well in a terminal.
    class WrappingFormatter : public CLI::Formatter {
    public:
        // Width of the column with the option names; make_option_desc wraps the help texts to the
        // 73 columns that are left.
        WrappingFormatter() { column_width(27); }
        // The usage line first, then what the program does.
        std::string make_description(const CLI::App *) const override { return {}; }
        std::string make_usage(const CLI::App *app, std::string name) const override
        {
            // The description is appended here because make_description returns nothing; the base
            // class would otherwise print it ahead of the usage line.
            return CLI::Formatter::make_usage(app, std::move(name)) + wrap(app->get_description(), 100) + "\n\n";
        }
        std::string make_group(std::string group, bool positional, std::vector<const CLI::Option *> opts) const override
        {
            // Cuts the first character of the base class's text, the line break it puts before the
            // group heading. This depends on the library's layout, so compare the --help output
            // after changing the CLI11 version.
            return CLI::Formatter::make_group(std::move(group), positional, std::move(opts)).substr(1);
        }
        std::string make_option_desc(const CLI::Option *opt) const override
        {
            return wrap(opt->get_description(), 100 - get_column_width());
        }
        static std::string wrap(const std::string &text, size_t width)
        {
            // Reading word by word collapses runs of blanks and drops line breaks in the source
            // text, so a help text cannot force its own breaks.
            std::istringstream words(text);
            std::string out, word;
            size_t line = 0;
            while (words >> word) {
                // The 1 is the blank before the word: at width 100 with 95 columns used, a
                // 4-letter word still fits (100) and a 5-letter one moves down (101). Testing
                // `line` first keeps a word longer than the width from producing an empty line; it
                // stands uncut on a line of its own.
                if (line && line + 1 + word.size() > width) {
                    out += '\n';
                    line = 0;
                } else if (line) {
                    out += ' ';
                    ++line;
                }
                out += word;
                line += word.size();
            }
            return out;
        }
    };

    void addNetworkOptions(CLI::App &app, Options &o)
    {
        // The group set in the defaults is taken over by the options added after it, until the
        // next such call. An option's place in this sequence therefore decides the heading it
        // appears under.
        app.option_defaults()->group("Network");
        valued(app, "--address", "ADDR",
            "address to listen on (default 127.0.0.1); must be a loopback address unless --allow-lan is given",
            text(o.address, isAddressLiteral));
        valued(app, "--port", "N",
            "TCP port, and the UDP port of the discovery responder (default 6200; 0 picks a free port)",
            number(o.port, 0, 65535));
        app.add_flag("--allow-lan", o.allowLan, "allow a non-loopback --address");
        valued(app, "--control", "N",
            "take fault switches while running, one line each, on this TCP port of 127.0.0.1 (or ::1 with "
            "--address ::1; 0 picks a free port, printed as \"control ADDRESS:PORT\" before the listening line)",
            [&o](const std::string &v) {
                // A minus sign is refused by parseUnsigned, so the -1 that means "no control port"
                // can only come from the default; 0 is an ordinary value here.
                uint64_t n;
                if (!parseUnsigned(v, 65535, n))
                    return false;
                o.controlPort = static_cast<int>(n);
                return true;
            });
        app.option_defaults()->group("Identity");
        valued(app, "--id", "N", "device id reported to discovery (default 1)", number(o.id, 0, UINT32_MAX));
        valued(app, "--alias", "NAME", "device alias reported to discovery, at most 19 bytes (default zoqhox-emu)",
            text(o.alias, [](const std::string &v) {
                // Counts bytes, not characters, so a non-ASCII letter may use up several. An empty
                // alias is accepted.
                return v.size() < ZOQ_SCAN_TEXT_LEN && v.find('\0') == std::string::npos;
            }));
    }

    // The resolution and frame rate go into the caller's variables rather than `o.video`, because
    // settleVideo may still replace them when the user did not give them.
    void addVideoOptions(CLI::App &app, Options &o, uint32_t &resolution, uint32_t &fps)
    {
        app.option_defaults()->group("Video");
        valued(app, "--format", "F", "starting format: MJPEG, YUYV or H264 (default MJPEG)",
            [&o](const std::string &v) { return parseFormat(v, o.video.format); });
        valued(app, "--resolution", "WxH", "starting resolution (default 640x480)",
            [&resolution](const std::string &v) { return parseResolution(v, resolution); });
        // A coarse bound only; settleVideo compares the rate with the ceiling of the chosen
        // resolution once --max-fps is known as well.
        valued(app, "--fps", "N", "starting frame rate (default 30)", number(fps, 1, 1000));
        app.add_flag("--channel2", o.channel2, "send a second stream on channel 2 beside channel 1");
        valued(app, "--ability-change-every", "S", "switch between two capability sets every S seconds (event 4)",
            seconds(o.abilityChangeMs));
        valued(
            app, "--max-fps", "N", "offer frame rates up to N (1..240) at every resolution", number(o.maxFps, 1, 240));
        valued(app, "--jpeg-quality", "N", "JPEG quality of video frames and pictures, 1..100 (default 85)",
            number(o.jpegQuality, 1, 100));
        app.add_flag("--detailed-pattern", o.detailedPattern,
            "fine texture and noise over the bars: 1920x1080 JPEG frames of about 400 KB at the default quality, as "
            "a real camera sends");
        valued(app, "--video-source", "SOURCE",
            "real pictures instead of the pattern: a V4L2 camera (/dev/video0), a file (looped at its own rate) or a "
            "filter graph (lavfi:GRAPH); its size and rate are the only ones offered, in every format; MJPEG and "
            "YUYV from the source pass unchanged, anything else is converted",
            text(o.videoSource, notEmpty));
        app.option_defaults()->group("Audio");
        valued(app, "--audio-source", "SOURCE",
            "real sound instead of the tone: pulse:SOURCE (e.g. pulse:default), alsa:DEVICE (alsa:hw:0), a file "
            "(looped) or lavfi:GRAPH; resampled to 8000 Hz, 16-bit, stereo",
            text(o.audioSource, notEmpty));
    }

    void addIoOptions(CLI::App &app, Options &o)
    {
        app.option_defaults()->group("GPIO and I2C");
        valued(app, "--gpio-chip", "PATH", "drive five lines of a real gpiochip (/dev/gpiochip0) with libgpiod",
            text(o.gpioChip, notEmpty));
        valued(app, "--gpio-lines", "A,B,C,D,E",
            "the chip's line offsets for the module's lines 0..4 (default 0,1,2,3,4)",
            [&o](const std::string &v) { return parseGpioLines(v, o.gpioLines); });
        valued(app, "--i2c-bus", "PATH",
            "a real I2C adapter (/dev/i2c-1) in place of the emulated chips at 0x48, 0x50 and 0x68",
            text(o.i2cBus, notEmpty));
        app.option_defaults()->group("Serial");
        app.add_flag("--serial-pty", o.serialPty,
            "make the module's UART a pseudo-terminal (its path is printed on standard error as \"serial-pty "
            "PATH\") instead of echoing sent bytes");
        valued(app, "--serial-device", "PATH",
            "use a real serial device (a tty, opened raw) as the UART; speed, data bits, stop bits, parity and "
            "time-out follow the client's settings",
            text(o.serialDevice, notEmpty));
    }

    // The starting video settings checked against the capabilities, with what was left out filled in.
    bool settleVideo(
        Options &o, uint32_t resolution, bool resolutionGiven, uint64_t fps, bool fpsGiven, std::string &error)
    {
        // A throwaway module, so that the start-up check uses the same capability table as
        // ModuleState itself. setMaxFps has to come before the lookups, since it changes the
        // ceilings they return; `f` and `r` point into the probe's table and are valid only while
        // it is left unchanged.
        ModuleState probe;
        probe.setMaxFps(o.maxFps);
        const FormatCap *f = probe.findFormat(o.video.format);
        if (!f) {
            error = "format not offered";
            return false;
        }
        // A default that the chosen format lacks gives way to the format's first resolution; one
        // the user typed is left as it is and ends in the error below.
        if (!resolutionGiven && !probe.holds(o.video.format, resolution))
            resolution = f->resolutions.front().resolution;
        const ResolutionCap *r = probe.findResolution(o.video.format, resolution);
        if (!r) {
            error = "resolution not offered in that format";
            return false;
        }
        // The same rule for the rate: with a ceiling of 15, the default 30 becomes 15, while an
        // explicit --fps 30 is an error.
        if (!fpsGiven)
            fps = std::min<uint64_t>(fps, r->maxFps);
        if (fps > r->maxFps) {
            error = "frame rate above " + std::to_string(r->maxFps) + " for that resolution";
            return false;
        }
        o.video.resolution = resolution;
        o.video.fps = static_cast<uint32_t>(fps);
        return true;
    }

    // Kept in step with addFaultOptions by hand: a new fault switch whose setter is not wrapped in
    // orOff has to be named in the first sentence.
    const char *const Footer
        = "Every fault switch but --timestamp-near-wrap and --event-burst-interval also takes \"off\".\n"
          "With --control, a running emulator takes one command a line and answers \"ok\" or \"error: ...\":\n"
          "  a fault switch without its dashes (\"stop-answering-after 0\", \"burst-ms off\"), which counts from\n"
          "  the moment it is set on the connections that are open; \"drop\" (hang up every connection, then\n"
          "  refuse as --refuse-for-seconds says); \"refuse S\" (refuse connections for S seconds from now);\n"
          "  \"clear\" (every fault off); \"help\".\n"
          "Transport mode 1 (\"DRUNO\") keeps only the newest unsent frame per stream instead of queueing up to\n"
          "the peer buffer depth.";

} // namespace

bool parseSeconds(const std::string &text, uint32_t &ms)
{
    char *end = nullptr;
    errno = 0;
    const double s = std::strtod(text.c_str(), &end);
    // strtod skips leading blanks and stops at the first character it cannot use, so both ends are
    // checked here: " 5" and "5s" fail. Writing !(s > 0) instead of s <= 0 also turns away "nan",
    // which compares false with everything; "inf" fails the upper limit.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])) || errno || *end || !(s > 0)
        || s > 86400.0 * 365)
        return false;
    // Rounds to the nearest millisecond: "1.5" gives 1500. "0.0004" would round to 0, which the
    // time switches use for off, so it is raised to 1.
    ms = std::max<uint32_t>(1, static_cast<uint32_t>(s * 1000.0 + 0.5));
    return true;
}

bool isAddressLiteral(const std::string &address)
{
    // Sized for IPv6, the larger of the two, so either call can write its result; the bytes
    // themselves are not used. Host names such as "localhost" are refused, as inet_pton does no
    // lookup.
    unsigned char buf[sizeof(struct in6_addr)];
    return inet_pton(AF_INET, address.c_str(), buf) == 1 || inet_pton(AF_INET6, address.c_str(), buf) == 1;
}

bool isLoopbackAddress(const std::string &address)
{
    struct in_addr v4;
    if (inet_pton(AF_INET, address.c_str(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    struct in6_addr v6;
    if (inet_pton(AF_INET6, address.c_str(), &v6) == 1)
        return std::memcmp(&v6, &in6addr_loopback, sizeof v6) == 0;
    return false;
}

bool parseFormat(const std::string &text, int32_t &format)
{
    const std::string u = upper(text);
    if (u == "YUYV")
        format = ZOQ_FORMAT_YUYV;
    else if (u == "MJPEG" || u == "MJPG")
        format = ZOQ_FORMAT_MJPEG;
    else if (u == "H264" || u == "H.264")
        format = ZOQ_FORMAT_H264;
    else {
        uint64_t v;
        // Numeric codes 1 to 3 are taken as they are; whether the module offers the format is
        // decided later, in settleVideo. `format` keeps its value on failure.
        if (!parseUnsigned(text, 3, v) || v == 0)
            return false;
        format = static_cast<int32_t>(v);
    }
    return true;
}

bool parseResolution(const std::string &text, uint32_t &code)
{
    // Splits at the first x, so in "640x480x2" the second part is "480x2" and fails as a number.
    // Each side must be 1 to 65535; whether the size is offered is not checked here.
    const auto x = text.find_first_of("xX");
    if (x == std::string::npos)
        return false;
    uint64_t w, h;
    if (!parseUnsigned(text.substr(0, x), 65535, w) || !parseUnsigned(text.substr(x + 1), 65535, h) || !w || !h)
        return false;
    code = resolutionCode(static_cast<uint32_t>(w), static_cast<uint32_t>(h));
    return true;
}

// The setters keep references into `f`, so it must live for as long as `app` is used for parsing.
void addFaultOptions(CLI::App &app, FaultConfig &f)
{
    app.option_defaults()->group("Faults");
    // For these counts 0 is a real setting (silent from the very first request), so off is -1,
    // which the user cannot type as a number.
    auto requests = [](int64_t &field) { return orOff<int64_t>(field, -1, number(field, 0, INT64_MAX)); };
    // Here 0 itself is the off value and is accepted as a number too, so "0" and "off" do the
    // same.
    auto every = [](uint32_t &field) { return orOff<uint32_t>(field, 0, number(field, 0, UINT32_MAX)); };
    auto time = [](uint32_t &ms) { return orOff<uint32_t>(ms, 0, seconds(ms)); };
    // The range starts at 1 because 0 is how the field stores off; typing "0" is refused, unlike
    // with the `every` switches.
    valued(app, "--drop-after-frames", "N", "close the connection after N video frames",
        orOff<uint64_t>(f.dropAfterFrames, 0, number(f.dropAfterFrames, 1, UINT64_MAX)));
    valued(app, "--drop-after-seconds", "S", "close the connection S seconds (decimals allowed) after it was accepted",
        time(f.dropAfterMs));
    valued(app, "--refuse-for-seconds", "S",
        "after a drop fault, refuse connections for S seconds (a rebooting module), then come back with the "
        "starting video settings",
        time(f.refuseForMs));
    valued(app, "--stop-answering-after", "N",
        "answer N requests of a connection, then stay silent while keeping the connection open (0: not even the "
        "greeting)",
        requests(f.stopAnsweringAfter));
    valued(app, "--stop-reading-after", "N",
        "read N requests of a connection, then never read from it again while still sending its video, audio and "
        "notices (0: not even the greeting)",
        requests(f.stopReadingAfter));
    valued(app, "--stall-mid-message-after", "N",
        "answer N requests of a connection, then send the first half of the next message and nothing more on that "
        "connection (0: half the greeting's reply)",
        requests(f.stallMidMessageAfter));
    valued(app, "--corrupt-jpeg-every", "N", "damage every Nth JPEG (video frames and pictures)",
        every(f.corruptJpegEvery));
    valued(app, "--oversize-every", "N", "pad every Nth video frame to more than 20 MiB", every(f.oversizeEvery));
    valued(app, "--short-yuyv-every", "N", "cut every Nth YUYV frame to half of width x height x 2 bytes",
        every(f.shortYuyvEvery));
    valued(app, "--unknown-format-every", "N", "mark every Nth video frame with the unknown format code 9",
        every(f.unknownFormatEvery));
    valued(app, "--unknown-channel-every", "N", "send every Nth video frame on the unknown channel 7",
        every(f.unknownChannelEvery));
    valued(app, "--event-burst", "N", "send N change notices of each kind (4, 5, 6, 8, 9) in a burst",
        every(f.eventBurst));
    valued(app, "--event-burst-interval", "MS", "time between bursts, at least 10 (default 1000)",
        number(f.eventBurstIntervalMs, 10, UINT32_MAX));
    valued(app, "--burst-ms", "N",
        "hold everything the module sends and let it out every N ms (10 to 2000), as a busy wireless link "
        "delivers it",
        orOff<uint32_t>(f.linkBurstMs, 0, number(f.linkBurstMs, 10, 2000)));
    valued(app, "--timestamp-start", "N", "first frame time stamp in milliseconds (default: the monotonic clock)",
        [&f](const std::string &v) {
            // Any 32-bit number, 0 included, is a valid first time stamp, so off is expressed by
            // an empty value and not by a special number.
            uint64_t n;
            if (v == "off")
                f.timestampStart.reset();
            else if (parseUnsigned(v, UINT32_MAX, n))
                f.timestampStart = static_cast<uint32_t>(n);
            else
                return false;
            return true;
        });
    app.add_flag_callback(
        "--timestamp-near-wrap", [&f] { f.timestampStart = NearWrapStart; },
        "start time stamps 5 s before the 32-bit wrap");
}

ParseResult parseOptions(const std::vector<std::string> &args, Options &out, std::string &message)
{
    // Everything is parsed into a local copy, and `out` is assigned only at the very end. On Help,
    // Version and Error the caller's options are unchanged.
    Options o;
    uint32_t resolution = o.video.resolution;
    uint32_t fps = o.video.fps;

    CLI::App app { "Emulates one camera and I/O module on a loopback address. Prints \"listening ADDRESS:PORT\" on "
                   "standard output once it accepts connections; stops on SIGINT or SIGTERM.",
        "zoqhox-emu" };
    app.formatter(std::make_shared<WrappingFormatter>());
    app.footer(Footer);
    // As with most programs, the last of an option given twice counts.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    // These calls come after the shared defaults are set, because an option copies them when it is
    // added. Their order is also the order of the groups in the help.
    addNetworkOptions(app, o);
    addVideoOptions(app, o, resolution, fps);
    addIoOptions(app, o);
    addFaultOptions(app, o.faults);
    app.option_defaults()->group("Other");
    app.add_flag("--verbose", o.verbose, "log connections, faults and malformed input on standard error");
    // Set again after the switch to "Other" so that the help flag is listed in that group; the App
    // constructor has already made one, which this call replaces.
    app.set_help_flag("-h,--help", "show this text");
    app.set_version_flag("-V,--version", std::string("zoqhox-emu ") + ZOQHOX_EMU_VERSION, "show the version");

    // The vector overload of App::parse expects the arguments last to first and takes them from
    // the back. `args` must not contain the program name, which would be read as a stray argument.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        // The help and version requests arrive as exceptions that also derive from
        // CLI::ParseError, so their catch clauses must stay ahead of the general one; otherwise
        // --help would be reported as an error.
        app.parse(reversed);
    } catch (const CLI::CallForHelp &) {
        message = app.help();
        return ParseResult::Help;
    } catch (const CLI::CallForVersion &e) {
        message = std::string(e.what()) + "\n";
        return ParseResult::Version;
    } catch (const CLI::ParseError &e) {
        message = e.what();
        return ParseResult::Error;
    }

    if (!o.allowLan && !isLoopbackAddress(o.address)) {
        message = "refusing to listen on non-loopback address " + o.address + " without --allow-lan";
        return ParseResult::Error;
    }
    if (o.serialPty && !o.serialDevice.empty()) {
        message = "--serial-pty and --serial-device cannot be combined";
        return ParseResult::Error;
    }
    // count() tells a value the user typed from an untouched default, even when both are equal:
    // --fps 30 is held to strictly, the default 30 may be lowered. On failure settleVideo has
    // already filled `message`.
    if (!settleVideo(o, resolution, app.count("--resolution") > 0, fps, app.count("--fps") > 0, message))
        return ParseResult::Error;
    out = o;
    return ParseResult::Ok;
}

} // namespace emu
