// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "options.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>

namespace emu {

namespace {

    bool parseUnsigned(const std::string &text, uint64_t max, uint64_t &out)
    {
        if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0])))
            return false;
        errno = 0;
        char *end = nullptr;
        const unsigned long long v = std::strtoull(text.c_str(), &end, 10);
        if (errno || *end != '\0' || v > max)
            return false;
        out = v;
        return true;
    }

    std::string upper(std::string s)
    {
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::toupper(c)); });
        return s;
    }

} // namespace

bool isAddressLiteral(const std::string &address)
{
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
        if (!parseUnsigned(text, 3, v) || v == 0)
            return false;
        format = static_cast<int32_t>(v);
    }
    return true;
}

bool parseResolution(const std::string &text, uint32_t &code)
{
    const auto x = text.find_first_of("xX");
    if (x == std::string::npos)
        return false;
    uint64_t w, h;
    if (!parseUnsigned(text.substr(0, x), 65535, w) || !parseUnsigned(text.substr(x + 1), 65535, h) || !w || !h)
        return false;
    code = resolutionCode(static_cast<uint32_t>(w), static_cast<uint32_t>(h));
    return true;
}

std::string helpText()
{
    return R"(Usage: zoqhox-emu [options]
Emulates one camera and I/O module on a loopback address. Prints "listening ADDRESS:PORT" on
standard output once it accepts connections; stops on SIGINT or SIGTERM.

Network:
  --address ADDR           address to listen on (default 127.0.0.1); must be a loopback address
                           unless --allow-lan is given
  --port N                 TCP port, and the UDP port of the discovery responder (default 6200;
                           0 picks a free port)
  --allow-lan              allow a non-loopback --address
Identity:
  --id N                   device id reported to discovery (default 1)
  --alias NAME             device alias reported to discovery, at most 19 bytes (default zoqhox-emu)
Video:
  --format F               starting format: MJPEG, YUYV or H264 (default MJPEG)
  --resolution WxH         starting resolution (default 640x480)
  --fps N                  starting frame rate (default 30)
  --channel2               send a second stream on channel 2 beside channel 1
  --ability-change-every S switch between two capability sets every S seconds (event 4)
  --max-fps N              offer frame rates up to N (1..240) at every resolution
  --jpeg-quality N         JPEG quality of video frames and pictures, 1..100 (default 85)
  --detailed-pattern       fine texture and noise over the bars: 1920x1080 JPEG frames of
                           about 400 KB at the default quality, as a real camera sends
  --video-source SOURCE    real pictures instead of the pattern: a V4L2 camera (/dev/video0), a
                           file (looped at its own rate) or a filter graph (lavfi:GRAPH); its
                           size and rate are the only ones offered, in every format; MJPEG and
                           YUYV from the source pass unchanged, anything else is converted
Audio:
  --audio-source SOURCE    real sound instead of the tone: pulse:SOURCE (e.g. pulse:default),
                           alsa:DEVICE (alsa:hw:0), a file (looped) or lavfi:GRAPH; resampled
                           to 8000 Hz, 16-bit, stereo
GPIO and I2C:
  --gpio-chip PATH         drive five lines of a real gpiochip (/dev/gpiochip0) with libgpiod
  --gpio-lines A,B,C,D,E   the chip's line offsets for the module's lines 0..4 (default 0,1,2,3,4)
  --i2c-bus PATH           a real I2C adapter (/dev/i2c-1) in place of the register file at 0x50
Serial:
  --serial-pty             make the module's UART a pseudo-terminal (its path is printed on
                           standard error as "serial-pty PATH") instead of echoing sent bytes
  --serial-device PATH     use a real serial device (a tty, opened raw) as the UART; speed,
                           data bits, stop bits, parity and time-out follow the client's settings
Faults:
  --drop-after-frames N    close the connection after N video frames
  --drop-after-seconds S   close the connection S seconds (decimals allowed) after it was accepted
  --refuse-for-seconds S   after a drop fault, refuse connections for S seconds (a rebooting module)
  --stop-answering-after N answer N requests of a connection, then stay silent while keeping the
                           connection open (0: not even the greeting)
  --stop-reading-after N   read N requests of a connection, then never read from it again while
                           still sending its video, audio and notices (0: not even the greeting)
  --stall-mid-message-after N
                           answer N requests of a connection, then send the first half of the next
                           message and nothing more on that connection (0: half the greeting's reply)
  --corrupt-jpeg-every N   damage every Nth JPEG (video frames and pictures)
  --oversize-every N       pad every Nth video frame to more than 20 MiB
  --short-yuyv-every N     cut every Nth YUYV frame to half of width x height x 2 bytes
  --unknown-format-every N mark every Nth video frame with the unknown format code 9
  --unknown-channel-every N
                           send every Nth video frame on the unknown channel 7
  --event-burst N          send N change notices of each kind (4, 5, 6, 8, 9) in a burst
  --event-burst-interval MS
                           time between bursts (default 1000)
  --burst-ms N             hold everything the module sends and let it out every N ms (10 to
                           2000), as a busy wireless link delivers it
  --timestamp-start N      first frame time stamp in milliseconds (default: the monotonic clock)
  --timestamp-near-wrap    start time stamps 5 s before the 32-bit wrap
Other:
  --verbose                log connections, faults and malformed input on standard error
  --help                   show this text
Transport mode 1 ("DRUNO") keeps only the newest unsent frame per stream instead of queueing up to
the peer buffer depth.
)";
}

ParseResult parseOptions(const std::vector<std::string> &args, Options &out, std::string &error)
{
    Options o;
    bool resolutionGiven = false, fpsGiven = false;
    uint32_t resolution = o.video.resolution;
    uint64_t fps = o.video.fps;

    auto count = [](uint32_t &field) {
        return [&field](const std::string &v) {
            uint64_t n;
            if (!parseUnsigned(v, UINT32_MAX, n))
                return false;
            field = static_cast<uint32_t>(n);
            return true;
        };
    };
    auto requests = [](int64_t &field) {
        return [&field](const std::string &v) {
            uint64_t n;
            if (!parseUnsigned(v, INT64_MAX, n))
                return false;
            field = static_cast<int64_t>(n);
            return true;
        };
    };
    auto seconds = [](uint32_t &ms) {
        return [&ms](const std::string &v) {
            char *end = nullptr;
            errno = 0;
            const double s = std::strtod(v.c_str(), &end);
            if (v.empty() || errno || *end || !(s > 0) || s > 86400.0 * 365)
                return false;
            ms = std::max<uint32_t>(1, static_cast<uint32_t>(s * 1000.0 + 0.5));
            return true;
        };
    };

    const std::map<std::string, std::function<bool(const std::string &)>> withValue = {
        { "--address",
            [&](const std::string &v) {
                o.address = v;
                return isAddressLiteral(v);
            } },
        { "--port",
            [&](const std::string &v) {
                uint64_t n;
                if (!parseUnsigned(v, 65535, n))
                    return false;
                o.port = static_cast<uint16_t>(n);
                return true;
            } },
        { "--id", count(o.id) },
        { "--gpio-chip",
            [&](const std::string &v) {
                o.gpioChip = v;
                return !v.empty();
            } },
        { "--gpio-lines",
            [&](const std::string &v) {
                size_t start = 0;
                for (size_t i = 0; i < o.gpioLines.size(); ++i) {
                    const size_t end = v.find(',', start);
                    if ((end == std::string::npos) != (i + 1 == o.gpioLines.size()))
                        return false; // exactly five offsets
                    uint64_t n;
                    if (!parseUnsigned(v.substr(start, end - start), 1023, n))
                        return false;
                    o.gpioLines[i] = static_cast<unsigned>(n);
                    start = end + 1;
                }
                return true;
            } },
        { "--i2c-bus",
            [&](const std::string &v) {
                o.i2cBus = v;
                return !v.empty();
            } },
        { "--audio-source",
            [&](const std::string &v) {
                o.audioSource = v;
                return !v.empty();
            } },
        { "--video-source",
            [&](const std::string &v) {
                o.videoSource = v;
                return !v.empty();
            } },
        { "--serial-device",
            [&](const std::string &v) {
                o.serialDevice = v;
                return !v.empty();
            } },
        { "--alias",
            [&](const std::string &v) {
                o.alias = v;
                return v.size() < ZOQ_SCAN_TEXT_LEN && v.find('\0') == std::string::npos;
            } },
        { "--format", [&](const std::string &v) { return parseFormat(v, o.video.format); } },
        { "--resolution",
            [&](const std::string &v) {
                resolutionGiven = true;
                return parseResolution(v, resolution);
            } },
        { "--fps",
            [&](const std::string &v) {
                fpsGiven = true;
                return parseUnsigned(v, 1000, fps) && fps > 0;
            } },
        { "--ability-change-every", seconds(o.abilityChangeMs) },
        { "--max-fps",
            [&](const std::string &v) {
                uint64_t n;
                if (!parseUnsigned(v, 240, n) || n == 0)
                    return false;
                o.maxFps = static_cast<uint32_t>(n);
                return true;
            } },
        { "--jpeg-quality",
            [&](const std::string &v) {
                uint64_t n;
                if (!parseUnsigned(v, 100, n) || n == 0)
                    return false;
                o.jpegQuality = static_cast<int>(n);
                return true;
            } },
        { "--drop-after-frames",
            [&](const std::string &v) {
                return parseUnsigned(v, UINT64_MAX, o.faults.dropAfterFrames) && o.faults.dropAfterFrames;
            } },
        { "--drop-after-seconds", seconds(o.faults.dropAfterMs) },
        { "--refuse-for-seconds", seconds(o.faults.refuseForMs) },
        { "--stop-answering-after", requests(o.faults.stopAnsweringAfter) },
        { "--stop-reading-after", requests(o.faults.stopReadingAfter) },
        { "--stall-mid-message-after", requests(o.faults.stallMidMessageAfter) },
        { "--corrupt-jpeg-every", count(o.faults.corruptJpegEvery) },
        { "--oversize-every", count(o.faults.oversizeEvery) },
        { "--short-yuyv-every", count(o.faults.shortYuyvEvery) },
        { "--unknown-format-every", count(o.faults.unknownFormatEvery) },
        { "--unknown-channel-every", count(o.faults.unknownChannelEvery) },
        { "--event-burst", count(o.faults.eventBurst) },
        { "--event-burst-interval",
            [&](const std::string &v) {
                return count(o.faults.eventBurstIntervalMs)(v) && o.faults.eventBurstIntervalMs >= 10;
            } },
        { "--burst-ms",
            [&](const std::string &v) {
                return count(o.faults.linkBurstMs)(v) && o.faults.linkBurstMs >= 10 && o.faults.linkBurstMs <= 2000;
            } },
        { "--timestamp-start",
            [&](const std::string &v) {
                uint64_t n;
                if (!parseUnsigned(v, UINT32_MAX, n))
                    return false;
                o.faults.timestampStart = static_cast<uint32_t>(n);
                return true;
            } },
    };
    const std::map<std::string, std::function<void()>> flags = {
        { "--allow-lan", [&] { o.allowLan = true; } },
        { "--channel2", [&] { o.channel2 = true; } },
        { "--detailed-pattern", [&] { o.detailedPattern = true; } },
        { "--serial-pty", [&] { o.serialPty = true; } },
        { "--timestamp-near-wrap", [&] { o.faults.timestampStart = NearWrapStart; } },
        { "--verbose", [&] { o.verbose = true; } },
    };

    for (size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::string value;
        bool inlineValue = false;
        if (name == "--help" || name == "-h")
            return ParseResult::Help;
        const auto eq = name.find('=');
        if (name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
            inlineValue = true;
        }
        if (auto f = flags.find(name); f != flags.end() && !inlineValue) {
            f->second();
            continue;
        }
        auto w = withValue.find(name);
        if (w == withValue.end()) {
            error = "unknown option " + args[i];
            return ParseResult::Error;
        }
        if (!inlineValue) {
            if (i + 1 >= args.size()) {
                error = name + " needs a value";
                return ParseResult::Error;
            }
            value = args[++i];
        }
        if (!w->second(value)) {
            error = "bad value for " + name + ": " + value;
            return ParseResult::Error;
        }
    }

    if (!o.allowLan && !isLoopbackAddress(o.address)) {
        error = "refusing to listen on non-loopback address " + o.address + " without --allow-lan";
        return ParseResult::Error;
    }
    if (o.serialPty && !o.serialDevice.empty()) {
        error = "--serial-pty and --serial-device cannot be combined";
        return ParseResult::Error;
    }

    // Check the starting video settings against the capabilities, filling what was left out.
    ModuleState probe;
    probe.setMaxFps(o.maxFps);
    const FormatCap *f = probe.findFormat(o.video.format);
    if (!f) {
        error = "format not offered";
        return ParseResult::Error;
    }
    if (!resolutionGiven && !probe.holds(o.video.format, resolution))
        resolution = f->resolutions.front().resolution;
    const ResolutionCap *r = probe.findResolution(o.video.format, resolution);
    if (!r) {
        error = "resolution not offered in that format";
        return ParseResult::Error;
    }
    if (!fpsGiven)
        fps = std::min<uint64_t>(fps, r->maxFps);
    if (fps > r->maxFps) {
        error = "frame rate above " + std::to_string(r->maxFps) + " for that resolution";
        return ParseResult::Error;
    }
    o.video.resolution = resolution;
    o.video.fps = static_cast<uint32_t>(fps);

    out = o;
    return ParseResult::Ok;
}

} // namespace emu
