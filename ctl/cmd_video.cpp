// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// snapshot, record and stream.
#include "args.h"
#include "commands.h"
#include "device.h"
#include "picture.h"
#include "zoqhox_extra.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <unistd.h>

namespace ctl {

namespace {

    using Clock = std::chrono::steady_clock;

    double secondsSince(Clock::time_point t)
    {
        return std::chrono::duration<double>(Clock::now() - t).count();
    }

    unsigned widthOf(int32_t code)
    {
        return (static_cast<uint32_t>(code) >> 16) & 0xFFFFu;
    }
    unsigned heightOf(int32_t code)
    {
        return static_cast<uint32_t>(code) & 0xFFFFu;
    }

    const VideoFormatAbility *findFormat(const VideoAbilityInfo &a, int format)
    {
        for (const VideoFormatAbility &f : a.formats) {
            if (f.format == ZOQ_FORMAT_NONE)
                break;
            if (f.format == format)
                return &f;
        }
        return nullptr;
    }

    const ResolutionAbility *findResolution(const VideoFormatAbility &f, uint32_t code)
    {
        for (const ResolutionAbility &r : f.resolutions) {
            if (r.resolution == 0)
                break;
            if (static_cast<uint32_t>(r.resolution) == code)
                return &r;
        }
        return nullptr;
    }

    std::string listed(const VideoFormatAbility &f)
    {
        std::string t;
        for (const ResolutionAbility &r : f.resolutions) {
            if (r.resolution == 0)
                break;
            t += (t.empty() ? "" : ", ") + resolutionText(static_cast<uint32_t>(r.resolution));
        }
        return t.empty() ? "none" : t;
    }

    // Video on for the life of one command.
    class VideoSession {
    public:
        explicit VideoSession(Device &dev)
            : dev_(dev)
        {
            dev.check(ZOQ_HOX_Video_Begin(dev.handle()), "starting the video");
        }
        ~VideoSession() { ZOQ_HOX_Video_End(dev_.handle()); }
        VideoSession(const VideoSession &) = delete;
        VideoSession &operator=(const VideoSession &) = delete;

    private:
        Device &dev_;
    };

    // --format, --resolution, --fps as given, and checked for form before anything is sent.
    struct StreamSettings {
        std::string formatArg, resolutionArg;
        int fps = 0;
        int format = 0;
        uint32_t resolution = 0;

        void addOptions(CLI::App *cmd)
        {
            cmd->add_option("--format", formatArg, "MJPEG, YUYV or H264");
            cmd->add_option("--resolution", resolutionArg, "WIDTHxHEIGHT, one the camera lists for the format");
            cmd->add_option("--fps", fps, "Frames per second, up to the camera's maximum")->check(CLI::PositiveNumber);
        }
        void parse()
        {
            if (!formatArg.empty())
                format = parseFormat(formatArg);
            if (!resolutionArg.empty())
                resolution = resolutionCode(parseResolution(resolutionArg));
        }
        // Checks the request against the camera's list, then sends what was asked for.
        void apply(Device &dev) const
        {
            if (!format && !resolution && !fps)
                return;
            const VideoAbilityInfo a = dev.ability();
            const VideoParamInfo cur = dev.params();
            const int f = format ? format : cur.format;
            const VideoFormatAbility *fa = findFormat(a, f);
            if (!fa)
                throw UsageError("the camera does not list the format " + formatName(f));
            const uint32_t r = resolution ? resolution : static_cast<uint32_t>(cur.resolution);
            const ResolutionAbility *ra = findResolution(*fa, r);
            if (resolution && !ra)
                throw UsageError("the camera does not list " + resolutionText(resolution) + " for " + formatName(f)
                    + " (it lists " + listed(*fa) + ")");
            if (fps && ra && static_cast<unsigned>(fps) > ra->maxFps)
                throw UsageError("--fps " + std::to_string(fps) + " is over the camera's " + std::to_string(ra->maxFps)
                    + " fps at " + resolutionText(r) + " " + formatName(f));
            const DeviceHandle h = dev.handle();
            if (format)
                dev.check(ZOQ_HOX_Video_SetFormat(h, format), "setting the format");
            if (resolution)
                dev.check(ZOQ_HOX_Video_SetResolu(h,
                              ZOQ_Video_GroupResolu(
                                  static_cast<int>(widthOf(resolution)), static_cast<int>(heightOf(resolution)))),
                    "setting the resolution");
            if (fps)
                dev.check(ZOQ_HOX_Video_SetFPS(h, fps), "setting the frame rate");
        }
    };

    // ---- snapshot ----

    void runSnapshot(const Context &ctx, const std::string &resolutionArg, const std::string &out, int timeoutMs)
    {
        uint32_t wanted = 0;
        if (!resolutionArg.empty())
            wanted = resolutionCode(parseResolution(resolutionArg));
        Device dev(ctx.address);
        const DeviceHandle h = dev.handle();
        if (wanted) {
            const VideoAbilityInfo a = dev.ability();
            bool found = false;
            std::string all;
            for (const VideoFormatAbility &f : a.formats) {
                if (f.format == ZOQ_FORMAT_NONE)
                    break;
                found = found || findResolution(f, wanted);
                all += (all.empty() ? "" : "; ") + formatName(f.format) + " " + listed(f);
            }
            if (!found)
                throw UsageError(
                    "the camera does not list the resolution " + resolutionText(wanted) + " (" + all + ")");
            dev.check(ZOQ_HOX_Video_SnapShotResolu(h,
                          ZOQ_Video_GroupResolu(static_cast<int>(widthOf(wanted)), static_cast<int>(heightOf(wanted)))),
                "requesting a picture");
        } else {
            dev.check(ZOQ_HOX_Video_SnapShot(h), "requesting a picture");
        }

        const auto start = Clock::now();
        FrameLoan pic;
        while (!pic) {
            if (stopRequested)
                throw Interrupted("snapshot interrupted");
            if (secondsSince(start) * 1000 > timeoutMs)
                throw statusFailure("waiting for the picture", ZOQ_ERR_TIMEOUT);
            if (dev.pollOnce(250) == POLL_PICTURE)
                pic = dev.takePicture();
        }
        const unsigned w = widthOf(pic->resolution), hgt = heightOf(pic->resolution);
        std::string kind;
        size_t bytes = 0;
        if (pic->format == ZOQ_FORMAT_MJPEG) {
            kind = "JPEG";
            bytes = pic->length;
            writeFileAtomically(out, pic->data, pic->length);
        } else if (pic->format == ZOQ_FORMAT_YUYV) {
            kind = "PNG";
            const std::vector<uint8_t> png = yuyvToPng(pic->data, pic->length, w, hgt);
            bytes = png.size();
            writeFileAtomically(out, png.data(), png.size());
        } else {
            throw Failure("the picture came as " + formatName(pic->format) + ", neither JPEG nor YUYV");
        }
        emit(ctx, { { "file", out }, { "type", kind }, { "width", w }, { "height", hgt }, { "bytes", bytes } },
            out + ": " + kind + " " + std::to_string(w) + "x" + std::to_string(hgt) + ", " + std::to_string(bytes)
                + " bytes");
    }

    // ---- record ----

    std::string defaultRecordName(int format)
    {
        const std::time_t now = std::time(nullptr);
        std::tm tm {};
        localtime_r(&now, &tm);
        char buf[64];
        std::strftime(buf, sizeof buf, "record-%Y%m%d-%H%M%S", &tm);
        return std::string(buf) + (format == ZOQ_FORMAT_H264 ? ".h264" : ".avi");
    }

    void runRecord(const Context &ctx, StreamSettings settings, double seconds, std::string out)
    {
        settings.parse();
        Device dev(ctx.address);
        const DeviceHandle h = dev.handle();
        settings.apply(dev);
        const VideoParamInfo p = dev.params();
        if (p.format != ZOQ_FORMAT_MJPEG && p.format != ZOQ_FORMAT_H264)
            throw UsageError("the camera sends " + formatName(p.format)
                + "; recording takes MJPEG (to AVI) or H264: choose one with --format");
        if (out.empty())
            out = defaultRecordName(p.format);
        const unsigned w = widthOf(p.resolution), hgt = heightOf(p.resolution);

        FILE *raw = nullptr;
        if (p.format == ZOQ_FORMAT_MJPEG) {
            dev.check(ZOQ_HOX_Mjpeg2Avi_Begin(h, out.c_str()), "starting the AVI file " + out);
            const int rc = ZOQ_HOX_Mjpeg2Avi_SetParam(
                h, static_cast<int>(w), static_cast<int>(hgt), static_cast<int>(p.fps ? p.fps : 30));
            if (rc != ZOQ_OK) {
                ZOQ_HOX_Mjpeg2Avi_End(h);
                throw statusFailure("setting up the AVI file " + out, rc);
            }
        } else {
            raw = std::fopen(out.c_str(), "wb");
            if (!raw)
                throw Failure("cannot write " + out + ": " + std::strerror(errno));
        }
        auto finish = [&] {
            int rc = ZOQ_OK;
            if (raw) {
                if (std::fclose(raw) != 0)
                    rc = ZOQ_ERR_FAILED;
                raw = nullptr;
            } else {
                rc = ZOQ_HOX_Mjpeg2Avi_End(h);
            }
            return rc;
        };

        const bool progress = ::isatty(STDERR_FILENO);
        uint64_t frames = 0, bytes = 0, skipped = 0;
        double lastProgress = -1;
        Clock::time_point start = Clock::now();
        try {
            VideoSession video(dev);
            start = Clock::now();
            while (!stopRequested && secondsSince(start) < seconds) {
                if (progress && secondsSince(start) - lastProgress >= 0.5) {
                    lastProgress = secondsSince(start);
                    std::fprintf(stderr, "\rrecording %s: %.1f/%.0f s, %llu frames, %.1f MiB ", out.c_str(),
                        lastProgress, seconds, static_cast<unsigned long long>(frames), bytes / 1048576.0);
                }
                if (dev.pollOnce(100) != POLL_VIDEO_FRAME)
                    continue;
                FrameLoan f = dev.takeFrame();
                if (!f)
                    continue;
                // Another client may change the stream under us: keep the file of one kind.
                if (f->channel == 2 || f->format != p.format || f->resolution != p.resolution) {
                    ++skipped;
                    continue;
                }
                if (raw) {
                    if (std::fwrite(f->data, 1, f->length, raw) != f->length)
                        throw Failure("cannot write " + out + ": " + std::strerror(errno));
                } else {
                    dev.check(ZOQ_HOX_Mjpeg2Avi_PutData(h, f->data, f->length), "writing the AVI file " + out);
                }
                ++frames;
                bytes += f->length;
            }
        } catch (...) {
            finish();
            if (progress)
                std::fputc('\n', stderr);
            throw;
        }
        const double took = secondsSince(start);
        const int rc = finish();
        if (progress)
            std::fputc('\n', stderr);
        if (rc != ZOQ_OK)
            throw statusFailure("finishing " + out, rc);
        if (frames == 0)
            throw statusFailure("no video frame arrived for " + out, ZOQ_ERR_TIMEOUT);
        char text[256];
        std::snprintf(text, sizeof text, "%s: %s %ux%u at %u fps, %llu frames in %.1f s, %llu bytes", out.c_str(),
            formatName(p.format).c_str(), w, hgt, p.fps, static_cast<unsigned long long>(frames), took,
            static_cast<unsigned long long>(bytes));
        emit(ctx,
            { { "file", out }, { "format", formatName(p.format) }, { "width", w }, { "height", hgt }, { "fps", p.fps },
                { "frames", frames }, { "seconds", std::round(took * 10) / 10 }, { "bytes", bytes },
                { "skipped", skipped } },
            text);
        if (stopRequested)
            throw Interrupted("recording interrupted after " + std::to_string(static_cast<int>(took)) + " s");
    }

    // ---- stream ----

    // Statistics of one interval or of the whole run.
    struct Stats {
        uint64_t frames = 0, bytes = 0, gaps = 0;
        uint32_t minFrame = 0, maxFrame = 0;
        double lagSum = 0, lagMax = 0;

        void add(uint32_t length, double lag, uint64_t missing)
        {
            minFrame = frames == 0 ? length : std::min(minFrame, length);
            maxFrame = std::max(maxFrame, length);
            ++frames;
            bytes += length;
            lagSum += lag;
            lagMax = std::max(lagMax, lag);
            gaps += missing;
        }
        json toJson(double seconds, long long drops) const
        {
            const double fps = seconds > 0 ? frames / seconds : 0;
            return { { "seconds", std::round(seconds * 100) / 100 }, { "frames", frames },
                { "fps", std::round(fps * 10) / 10 },
                { "kbit_s", seconds > 0 ? std::llround(bytes * 8 / 1000.0 / seconds) : 0 },
                { "frame_bytes", { { "min", minFrame }, { "avg", frames ? bytes / frames : 0 }, { "max", maxFrame } } },
                { "drops", drops }, { "gaps", gaps },
                { "lag_ms",
                    { { "avg", frames ? std::llround(lagSum / frames) : 0 }, { "max", std::llround(lagMax) } } } };
        }
        std::string text(double seconds, long long drops) const
        {
            const double fps = seconds > 0 ? frames / seconds : 0;
            char buf[256];
            std::snprintf(buf, sizeof buf,
                "%5.1f fps %7.0f kbit/s  frame %.1f KiB (%.1f-%.1f)  drops %lld  gaps %llu  lag %.0f ms (max %.0f)",
                fps, seconds > 0 ? bytes * 8 / 1000.0 / seconds : 0.0, frames ? bytes / 1024.0 / frames : 0.0,
                minFrame / 1024.0, maxFrame / 1024.0, drops, static_cast<unsigned long long>(gaps),
                frames ? lagSum / frames : 0.0, lagMax);
            return buf;
        }
    };

    void runStream(const Context &ctx, StreamSettings settings, double seconds)
    {
        settings.parse();
        Device dev(ctx.address);
        settings.apply(dev);
        const VideoParamInfo p = dev.params();
        if (!ctx.json)
            emitLine("streaming " + formatName(p.format) + " " + resolutionText(static_cast<uint32_t>(p.resolution))
                + " at " + std::to_string(p.fps) + " fps");

        Stats total, interval;
        const long long dropsAtStart = std::max(0LL, ZOQHOX_DroppedCount(dev.handle(), 0));
        long long dropsBefore = dropsAtStart;
        bool haveFirst = false;
        uint32_t lastStamp = 0;
        int64_t stampMs = 0; // unwrapped
        double minOffset = 0;

        VideoSession video(dev);
        const auto start = Clock::now();
        auto intervalStart = start;
        auto report = [&](bool last) {
            const double s = std::chrono::duration<double>(Clock::now() - intervalStart).count();
            const long long dropsNow = std::max(0LL, ZOQHOX_DroppedCount(dev.handle(), 0));
            const double at = secondsSince(start);
            if (!last) {
                json j = interval.toJson(s, dropsNow - dropsBefore);
                j["type"] = "interval";
                j["at"] = std::round(at * 10) / 10;
                char head[32];
                std::snprintf(head, sizeof head, "%6.1f s ", at);
                emitLine(ctx.json ? jsonLine(j) : head + interval.text(s, dropsNow - dropsBefore));
            } else {
                json j = total.toJson(at, dropsNow - dropsAtStart);
                j["type"] = "summary";
                j["format"] = formatName(p.format);
                j["resolution"] = resolutionText(static_cast<uint32_t>(p.resolution));
                emitLine(ctx.json ? jsonLine(j)
                                  : "total " + std::to_string(total.frames) + " frames in "
                            + std::to_string(static_cast<int>(std::round(at)))
                            + " s: " + total.text(at, dropsNow - dropsAtStart));
            }
            dropsBefore = dropsNow;
            interval = Stats {};
            intervalStart = Clock::now();
        };

        while (!stopRequested && (seconds <= 0 || secondsSince(start) < seconds)) {
            if (secondsSince(intervalStart) >= 1.0)
                report(false);
            if (dev.pollOnce(100) != POLL_VIDEO_FRAME)
                continue;
            FrameLoan f = dev.takeFrame();
            if (!f || f->channel == 2)
                continue;
            const double arrival = secondsSince(start) * 1000;
            uint64_t missing = 0;
            if (haveFirst) {
                // Stamps wrap at 2^32 ms: the difference modulo 2^32 is the step.
                const int32_t step = static_cast<int32_t>(f->timestamp - lastStamp);
                stampMs += step;
                const double expected = f->fps ? 1000.0 / f->fps : 0;
                if (expected > 0 && step > 0)
                    missing = static_cast<uint64_t>(std::max(0.0, std::round(step / expected) - 1));
            }
            lastStamp = f->timestamp;
            // Lag: how much later than its stamp a frame arrives, against the earliest one seen.
            const double offset = arrival - static_cast<double>(stampMs);
            if (!haveFirst || offset < minOffset)
                minOffset = offset;
            haveFirst = true;
            const double lag = offset - minOffset;
            interval.add(f->length, lag, missing);
            total.add(f->length, lag, missing);
        }
        report(true);
    }

} // namespace

void addSnapshotCommand(CLI::App &app, Context &ctx)
{
    auto *cmd = app.add_subcommand("snapshot", "Save one picture: JPEG as the module sends it, YUYV as PNG");
    auto resolution = std::make_shared<std::string>();
    auto out = std::make_shared<std::string>();
    auto timeoutMs = std::make_shared<int>(10000);
    cmd->add_option("--resolution", *resolution, "WIDTHxHEIGHT, one the camera lists (default: the current one)");
    cmd->add_option("-o,--output", *out, "The picture file")->required();
    cmd->add_option("--timeout-ms", *timeoutMs, "How long to wait for the picture")
        ->capture_default_str()
        ->check(CLI::Range(100, 600000));
    cmd->callback([&ctx, resolution, out, timeoutMs] { runSnapshot(ctx, *resolution, *out, *timeoutMs); });
}

void addRecordCommand(CLI::App &app, Context &ctx)
{
    auto *cmd = app.add_subcommand("record",
        "Record the video for N seconds: MJPEG to AVI (the library's writer), H264 to a raw .h264 stream, with a "
        "progress line on a terminal");
    auto settings = std::make_shared<StreamSettings>();
    auto seconds = std::make_shared<double>(0);
    auto out = std::make_shared<std::string>();
    cmd->add_option("--seconds", *seconds, "Length of the recording")->required()->check(CLI::PositiveNumber);
    cmd->add_option("-o,--output", *out, "The file (default record-DATE-TIME.avi or .h264)");
    settings->addOptions(cmd);
    cmd->callback([&ctx, settings, seconds, out] { runRecord(ctx, *settings, *seconds, *out); });
}

void addStreamCommand(CLI::App &app, Context &ctx)
{
    auto *cmd = app.add_subcommand("stream",
        "Receive the video and print live statistics once a second: fps, bit rate, frame sizes, drops, gaps in the "
        "time stamps, stamp lag; a summary at the end");
    auto settings = std::make_shared<StreamSettings>();
    auto seconds = std::make_shared<double>(0);
    cmd->add_option("--seconds", *seconds, "Stop after this many seconds (default: at Ctrl-C)")
        ->check(CLI::PositiveNumber);
    settings->addOptions(cmd);
    cmd->callback([&ctx, settings, seconds] { runStream(ctx, *settings, *seconds); });
}

} // namespace ctl
