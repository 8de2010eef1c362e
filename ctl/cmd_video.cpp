// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// snapshot, record and stream.
#include "args.h"
#include "commands.h"
#include "device.h"
#include "output_file.h"
#include "picture.h"
#include "recorder.h"
#include "zoqhox_extra.h"

#include <CLI/CLI.hpp>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>

namespace ctl {

namespace {

    using Clock = std::chrono::steady_clock;

    // Steady clock, so a change of the host's time does not disturb time limits or rates.
    double secondsSince(Clock::time_point t)
    {
        return std::chrono::duration<double>(Clock::now() - t).count();
    }

    // A resolution code holds the width in its upper 16 bits and the height in the lower 16:
    // 0x050002D0 is 1280x720. The cast to unsigned comes before the shift, so a code with its top
    // bit set is not shifted as a negative number.
    unsigned widthOf(int32_t code)
    {
        return (static_cast<uint32_t>(code) >> 16) & 0xFFFFu;
    }
    unsigned heightOf(int32_t code)
    {
        return static_cast<uint32_t>(code) & 0xFFFFu;
    }

    // The result points into `a`, which must outlive it. Null means the format is not listed; the
    // search ends at the first empty entry.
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

    // Null when the code is not listed for this format. The result points into `f`.
    const ResolutionAbility *findResolution(const VideoFormatAbility &f, uint32_t code)
    {
        for (const ResolutionAbility &r : f.resolutions) {
            if (r.resolution == 0)
                break;
            // The table holds signed codes, so both sides are compared as unsigned.
            if (static_cast<uint32_t>(r.resolution) == code)
                return &r;
        }
        return nullptr;
    }

    // For error messages: the resolutions in table order, parted by commas, or "none" for an empty
    // list.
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
            // If this throws, the object was never completed and its destructor does not run, so a
            // failed start is not followed by a call to end the video.
            dev.check(ZOQ_HOX_Video_Begin(dev.handle()), "starting the video");
        }
        // Runs on every way out of the scope, including an exception. The result is ignored, since
        // a destructor has no good way to report it.
        ~VideoSession() { ZOQ_HOX_Video_End(dev_.handle()); }
        // A copy would end the same video a second time.
        VideoSession(const VideoSession &) = delete;
        VideoSession &operator=(const VideoSession &) = delete;

    private:
        // Held by reference, so the session must be declared after its Device and end before it.
        Device &dev_;
    };

    // --format, --resolution, --fps as given, and checked for form before anything is sent.
    struct StreamSettings {
        // The order of use is parse(), then plan(), then send(). The text members are what the
        // user typed; parse() turns them into the numbers below, where 0 means "not given".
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
        // Needs no Device, so a malformed argument is reported before the module is contacted.
        void parse()
        {
            if (!formatArg.empty())
                format = parseFormat(formatArg);
            if (!resolutionArg.empty())
                resolution = resolutionCode(parseResolution(resolutionArg));
        }
        // What the stream will be once the request is sent: checked against the camera's lists,
        // which are only read here.
        recorder::StreamKind plan(Device &dev) const
        {
            const VideoParamInfo cur = dev.params();
            recorder::StreamKind kind { cur.format, static_cast<uint32_t>(cur.resolution), cur.fps };
            // Nothing was asked for: the current settings stand, and the ability table need not be
            // read.
            if (!format && !resolution && !fps)
                return kind;
            const VideoAbilityInfo a = dev.ability();
            // What was not given is filled in from the current settings. With a module at MJPEG
            // 1280x720 and just --fps 15, the frame rate is checked against the limit for MJPEG at
            // 1280x720.
            const int f = format ? format : cur.format;
            const VideoFormatAbility *fa = findFormat(a, f);
            if (!fa)
                throw UsageError("the camera does not list the format " + formatName(f));
            const uint32_t r = resolution ? resolution : static_cast<uint32_t>(cur.resolution);
            const ResolutionAbility *ra = findResolution(*fa, r);
            // A resolution missing from the list is an error when the user asked for it; the
            // message then lists those that would do.
            if (resolution && !ra)
                throw UsageError("the camera does not list " + resolutionText(resolution) + " for " + formatName(f)
                    + " (it lists " + listed(*fa) + ")");
            // The maximum belongs to one resolution of one format, so it can be looked up once
            // both are known. The cast cannot wrap, because the option accepts positive numbers
            // alone.
            if (fps && ra && static_cast<unsigned>(fps) > ra->maxFps)
                throw UsageError("--fps " + std::to_string(fps) + " is over the camera's " + std::to_string(ra->maxFps)
                    + " fps at " + resolutionText(r) + " " + formatName(f));
            kind.format = f;
            kind.resolution = r;
            // Without --fps the plan keeps the rate read at the start.
            if (fps)
                kind.fps = static_cast<unsigned>(fps);
            return kind;
        }
        // Sends what was asked for; plan() has checked it.
        void send(Device &dev) const
        {
            // Sent from the outside in: the ability table lists resolutions under a format and a
            // maximum rate under a resolution. Settings that were not given cause no call.
            const DeviceHandle h = dev.handle();
            if (format)
                dev.check(ZOQ_HOX_Video_SetFormat(h, format), "setting the format");
            // Our packed code is taken apart and the library's own function builds the value to
            // send.
            if (resolution)
                dev.check(ZOQ_HOX_Video_SetResolu(h,
                              ZOQ_Video_GroupResolu(
                                  static_cast<int>(widthOf(resolution)), static_cast<int>(heightOf(resolution)))),
                    "setting the resolution");
            if (fps)
                dev.check(ZOQ_HOX_Video_SetFPS(h, fps), "setting the frame rate");
        }
    };

    // "-" sends a command's data to standard output; its report then goes to standard error, and a
    // reader that closes the pipe ends the command like its time running out (exit 0).
    bool isStdout(const std::string &out)
    {
        return out == "-";
    }

    // The change holds for the whole process, so call it before the first byte is written.
    // writeStdout() relies on it to see EPIPE.
    void writeDataToStdout()
    {
        std::signal(SIGPIPE, SIG_IGN); // a closed pipe shows as EPIPE, not as a killed program
    }

    // With data on standard output, a report there would end up inside the picture or the video,
    // so it goes to standard error as one line.
    void report(const Context &ctx, const json &j, const std::string &text, bool dataOnStdout)
    {
        if (!dataOnStdout) {
            emit(ctx, j, text);
            return;
        }
        std::cerr << (ctx.json ? jsonLine(j) : text) << std::endl;
    }

    // Standard output, whole: false when the reader has gone.
    bool writeStdout(const uint8_t *data, size_t length)
    {
        // Text still buffered in std::cout must leave first, because write() below goes past that
        // buffer.
        std::cout.flush();
        while (length > 0) {
            // A pipe may take just a part: of 100000 bytes it may accept 65536, and the next round
            // then writes the remaining 34464. An interrupted call is simply repeated.
            const ssize_t n = ::write(STDOUT_FILENO, data, length);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno == EPIPE)
                return false;
            // Zero counts as a failure too, or the loop could go round for ever without progress.
            if (n <= 0)
                throw Failure(std::string("cannot write the standard output: ") + std::strerror(errno));
            data += n;
            length -= static_cast<size_t>(n);
        }
        return true;
    }

    // ---- snapshot ----

    void runSnapshot(
        const Context &ctx, const std::string &resolutionArg, const std::string &out, int timeoutMs, bool force)
    {
        // Zero stands for the current resolution. The argument is parsed before the Device is
        // made.
        uint32_t wanted = 0;
        if (!resolutionArg.empty())
            wanted = resolutionCode(parseResolution(resolutionArg));
        // An existing file is refused before the camera is asked for anything. `force` is handed
        // on to writePicture() as well, since the file could appear in the meantime.
        if (isStdout(out))
            writeDataToStdout();
        else if (!force && ::access(out.c_str(), F_OK) == 0)
            throw UsageError(out + " exists: --force replaces it");
        Device dev(ctx.address);
        const DeviceHandle h = dev.handle();
        // A still picture is not tied to the current format: it is enough that one of the listed
        // formats has the resolution. The loop goes through all of them to collect the lists for
        // the error message.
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

        // The time limit starts after the request has been accepted and does not include the
        // set-up.
        const auto start = Clock::now();
        FrameLoan pic;
        // Goes on until a loan really holds a picture. Other events end a poll early and are
        // passed over, so the stop flag and the time limit are tested in every round.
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
        std::vector<uint8_t> png;
        // For a JPEG this points straight into the borrowed picture, without a copy, so `pic` must
        // stay alive until the data has been written.
        const uint8_t *data = pic->data;
        size_t bytes = pic->length;
        if (pic->format == ZOQ_FORMAT_MJPEG) {
            kind = "JPEG";
        } else if (pic->format == ZOQ_FORMAT_YUYV) {
            // The converted bytes live in `png`, declared outside this branch so that `data` still
            // points at valid memory when it is written.
            kind = "PNG";
            png = yuyvToPng(pic->data, pic->length, w, hgt);
            data = png.data();
            bytes = png.size();
        } else {
            throw Failure("the picture came as " + formatName(pic->format) + ", neither JPEG nor YUYV");
        }
        // The file is written under the user's name for it. On standard output a reader that has
        // gone is a quiet, normal end.
        if (!isStdout(out))
            writePicture(out, data, bytes, force);
        else if (!writeStdout(data, bytes))
            return; // the reader has gone: nothing left to tell
        report(ctx, { { "file", out }, { "type", kind }, { "width", w }, { "height", hgt }, { "bytes", bytes } },
            out + ": " + kind + " " + std::to_string(w) + "x" + std::to_string(hgt) + ", " + std::to_string(bytes)
                + " bytes",
            isStdout(out));
    }

    // ---- record ----

    struct RecordOptions {
        double seconds = 0;
        std::string out; // empty: a sortable name of its own in the working folder
        std::string container; // empty: by the name and the output
        bool force = false;
    };

    // The container for `out`: as asked, else as its name says, else Matroska for a pipe and AVI
    // (MJPEG) or raw (H.264) for a file. Refuses what the output or the format cannot take.
    recorder::Container chooseContainer(const RecordOptions &o, int format)
    {
        using recorder::Container;
        // An empty name means a file whose name is made later, which is not a stream.
        const bool stream = !o.out.empty() && recorder::isStreamTarget(o.out);
        // The fallback by format, kept when neither the option nor the name nor the kind of output
        // decides.
        Container c = format == ZOQ_FORMAT_MJPEG ? Container::Avi : Container::Raw;
        // Filled in by containerByName() when the name stands for a particular raw format; 0 means
        // it does not.
        int named = 0;
        // An explicit choice wins and the name is then not looked at, so `named` stays 0 and the
        // last check below does not apply. Otherwise the name decides, and a stream whose name
        // says nothing becomes Matroska.
        if (o.container == "avi")
            c = Container::Avi;
        else if (o.container == "mkv")
            c = Container::Matroska;
        else if (o.container == "raw")
            c = Container::Raw;
        else if (!recorder::containerByName(o.out, c, named) && stream)
            c = Container::Matroska;
        // The checks follow the choice, so they hold whichever way the container was picked.
        if (c == Container::Avi && format != ZOQ_FORMAT_MJPEG)
            throw UsageError("an AVI takes MJPEG, and the camera would send " + formatName(format)
                + ": choose --container mkv or raw");
        if (c == Container::Avi && stream)
            throw UsageError(
                "an AVI needs a file that can seek, and " + o.out + " cannot: choose --container mkv (or raw)");
        if (c == Container::Raw && named && named != format)
            throw UsageError(o.out + " names a raw " + formatName(named) + " stream, and the camera would send "
                + formatName(format));
        return c;
    }

    // The made-up name depends on the stream and the container, so both must be settled before
    // this is called.
    std::string recordingTarget(const RecordOptions &o, const recorder::StreamKind &kind, recorder::Container c)
    {
        if (!o.out.empty())
            return o.out;
        const std::time_t now = std::time(nullptr);
        std::tm tm {};
        localtime_r(&now, &tm);
        return recorder::recordingName(recorder::NameStyle::Sortable, "", tm, kind, c);
    }

    // Frames into the recorder until the time is up, a stop is asked for or the pipe's reader goes.
    void recordFrames(Device &dev, recorder::Recorder &rec, double seconds, Clock::time_point &start)
    {
        // The progress line is for a person at a terminal; it stays out of logs and goes to
        // standard error, apart from any recorded data.
        const bool progress = ::isatty(STDERR_FILENO);
        // A value below zero makes the first progress line appear at once: 0 - (-1) is already
        // over 0.5.
        double lastProgress = -1;
        // Ends the video when this function returns or throws, which is before runRecord()
        // finishes or abandons the recording.
        VideoSession video(dev);
        // Set again once the video is on, so the set-up does not shorten the recording. The caller
        // uses it to work out the length.
        start = Clock::now();
        while (!stopRequested && secondsSince(start) < seconds) {
            if (progress && secondsSince(start) - lastProgress >= 0.5) {
                lastProgress = secondsSince(start);
                // The carriage return writes each line over the last one. This runs before the
                // poll, so the time moves on even when no frames come.
                std::fprintf(stderr, "\rrecording %s: %.1f/%.0f s, %llu frames, %.1f MiB ", rec.path().c_str(),
                    lastProgress, seconds, static_cast<unsigned long long>(rec.frames()), rec.bytes() / 1048576.0);
            }
            if (dev.pollOnce(100) != POLL_VIDEO_FRAME)
                continue;
            const FrameLoan f = dev.takeFrame();
            // An empty loan is skipped. The frame is on loan for one round, so the recorder must
            // be done with it when put() returns.
            if (f && rec.put(*f.get()) != 0) {
                if (rec.error() != EPIPE)
                    throw Failure("writing " + rec.path() + ": " + rec.errorText());
                break; // the reader of the pipe has gone: the recording ends here
            }
        }
        // Moves off the progress line, so that the report does not overwrite it.
        if (progress)
            std::fputc('\n', stderr);
    }

    // Checks the arguments, plans the stream, opens the output, sends the settings, records and
    // then finishes. The order matters: an output that cannot be opened must not leave the module
    // with changed settings.
    void runRecord(const Context &ctx, StreamSettings settings, const RecordOptions &o)
    {
        settings.parse();
        // Catches an explicit YUYV without contacting the module. The second check, after the
        // plan, covers the case where no format was given and the camera's current one does not
        // fit.
        if (settings.format && settings.format != ZOQ_FORMAT_MJPEG && settings.format != ZOQ_FORMAT_H264)
            throw UsageError("recording takes MJPEG or H264, not " + formatName(settings.format));
        const bool toStdout = isStdout(o.out);
        if (toStdout)
            writeDataToStdout();
        Device dev(ctx.address);
        // Everything is checked, and the file made, before anything is sent to the module.
        const recorder::StreamKind kind = settings.plan(dev);
        if (kind.format != ZOQ_FORMAT_MJPEG && kind.format != ZOQ_FORMAT_H264)
            throw UsageError("the camera sends " + formatName(kind.format)
                + "; recording takes MJPEG (to AVI) or H264: choose one with --format");
        recorder::Target target;
        // The container comes first because a generated file name is built from it.
        target.container = chooseContainer(o, kind.format);
        target.path = recordingTarget(o, kind, target.container);
        // Set for generated names alone: a name given by the user is either free, replaced with
        // --force, or an error.
        target.numbered = o.out.empty();
        target.replace = o.force;
        recorder::Recorder rec(dev.handle());
        if (rec.start(target, kind) != 0) {
            // An existing file is the user's to settle, so it is a usage error; anything else is a
            // failure.
            if (rec.error() == EEXIST)
                throw UsageError(target.path + " exists: --force replaces it");
            throw Failure("cannot write " + target.path + ": " + rec.errorText());
        }
        Clock::time_point start = Clock::now();
        // Whatever goes wrong while setting up or recording, the recorder is told to give up
        // before the error moves on to the caller.
        try {
            settings.send(dev);
            recordFrames(dev, rec, o.seconds, start);
        } catch (...) {
            rec.abandon();
            throw;
        }
        // Measured before finish(), so the time needed to close the file does not count as
        // recorded time.
        const double took = secondsSince(start);
        const bool readerGone = rec.error() == EPIPE; // possibly before the first frame was through
        // A closed pipe may also show up here, while the last data is written; that still counts
        // as a normal end.
        if (rec.finish() != 0 && rec.error() != EPIPE)
            throw Failure("finishing " + rec.path() + ": " + rec.errorText());
        // A recording without a single frame is given up and reported as a time-out. When the
        // pipe's reader left early, zero frames are acceptable.
        if (rec.frames() == 0 && !readerGone) {
            rec.abandon();
            throw statusFailure("no video frame arrived for " + rec.path(), ZOQ_ERR_TIMEOUT);
        }
        const unsigned w = widthOf(kind.resolution), hgt = heightOf(kind.resolution);
        // A very long path can cut this line at 255 characters; the JSON below has the full
        // values.
        char text[256];
        std::snprintf(text, sizeof text, "%s: %s %ux%u at %u fps, %llu frames in %.1f s, %llu bytes",
            rec.path().c_str(), formatName(kind.format).c_str(), w, hgt, kind.fps,
            static_cast<unsigned long long>(rec.frames()), took, static_cast<unsigned long long>(rec.bytes()));
        report(ctx,
            { { "file", rec.path() }, { "format", formatName(kind.format) }, { "width", w }, { "height", hgt },
                { "fps", kind.fps }, { "frames", rec.frames() }, { "seconds", std::round(took * 10) / 10 },
                { "bytes", rec.bytes() }, { "skipped", rec.skipped() } },
            text, toStdout);
        // Comes last on purpose: a recording stopped with Ctrl-C has by now been finished and
        // reported, and the exception just marks the command as interrupted.
        if (stopRequested)
            throw Interrupted("recording interrupted after " + std::to_string(static_cast<int>(took)) + " s");
    }

    // ---- stream ----

    // Statistics of one interval or of the whole run.
    struct Stats {
        // Sums and extremes alone are kept; averages are worked out when printing. A fresh object
        // is therefore all it takes to start a new interval.
        uint64_t frames = 0, bytes = 0, gaps = 0;
        uint32_t minFrame = 0, maxFrame = 0;
        double lagSum = 0, lagMax = 0;

        void add(uint32_t length, double lag, uint64_t missing)
        {
            // The first frame sets the minimum directly, since the initial 0 would otherwise win.
            // Sizes 900 and 700 give a minimum of 700 and a maximum of 900.
            minFrame = frames == 0 ? length : std::min(minFrame, length);
            maxFrame = std::max(maxFrame, length);
            ++frames;
            bytes += length;
            lagSum += lag;
            lagMax = std::max(lagMax, lag);
            gaps += missing;
        }
        // Drops come from the caller, because the library counts them and not this struct. 25
        // frames with 250000 bytes in 1 s give 25 fps, 2000 kbit/s and an average of 10000 bytes.
        // Zero time or zero frames give 0 and no division.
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
        // The same figures for a person to read: sizes in KiB of 1024 bytes, but the bit rate in
        // units of 1000 bits.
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

    // Gaps and lag from the frames' time stamps.
    struct StampClock {
        bool haveFirst = false;
        uint32_t lastStamp = 0;
        int64_t stampMs = 0; // unwrapped
        double minOffset = 0;

        // The frame's lag in ms; `missing` the frames its stamp says were skipped before it.
        double take(const ZOQ_VIDEO_FRAME_S &f, double arrivalMs, uint64_t &missing)
        {
            // The first frame has no predecessor, so nothing can be missing before it.
            missing = 0;
            if (haveFirst) {
                // Stamps wrap at 2^32 ms: the difference modulo 2^32 is the step.
                const int32_t step = static_cast<int32_t>(f.timestamp - lastStamp);
                stampMs += step;
                // At 25 fps a step of 40 ms is expected. A step of 120 rounds to 3 intervals, so 2
                // frames are missing; a step of 50 rounds to 1 and counts none. The lower limit of
                // 0 covers steps under half an interval. Without a frame rate no gaps are counted.
                const double expected = f.fps ? 1000.0 / f.fps : 0;
                if (expected > 0 && step > 0)
                    missing = static_cast<uint64_t>(std::max(0.0, std::round(step / expected) - 1));
            }
            lastStamp = f.timestamp;
            // Lag: how much later than its stamp a frame arrives, against the earliest one seen.
            const double offset = arrivalMs - static_cast<double>(stampMs);
            // A frame that arrives relatively earlier than all before it becomes the new
            // reference, so the lag is never negative.
            if (!haveFirst || offset < minOffset)
                minOffset = offset;
            haveFirst = true;
            return offset - minOffset;
        }
    };

    // `raw`: the frames themselves go to standard output, the statistics to standard error.
    void runStream(const Context &ctx, StreamSettings settings, double seconds, bool raw)
    {
        settings.parse();
        if (raw)
            writeDataToStdout();
        Device dev(ctx.address);
        // Called for its checks; the plan itself is not needed, as the settings are read back
        // below.
        settings.plan(dev);
        settings.send(dev);
        // Read after sending, so the heading, the raw output and the summary show what the module
        // reports and not what was asked for.
        const VideoParamInfo p = dev.params();
        // With raw frames on standard output, every line of text must go elsewhere.
        std::ostream &lines = raw ? std::cerr : std::cout;
        auto say = [&lines](const std::string &line) { lines << line << std::endl; };
        // Built in either case but started, and fed with frames, just in raw mode.
        recorder::Recorder frames(dev.handle());
        if (raw
            && frames.start({ "-", recorder::Container::Raw }, { p.format, static_cast<uint32_t>(p.resolution), p.fps })
                != 0)
            throw Failure("cannot write the standard output: " + frames.errorText());
        if (!ctx.json)
            say("streaming " + formatName(p.format) + " " + resolutionText(static_cast<uint32_t>(p.resolution)) + " at "
                + std::to_string(p.fps) + " fps");

        Stats total, interval;
        StampClock stamps;
        // The library's counter may not start at zero, so differences are shown: 12 now and 15
        // later are 3 drops. A negative answer is taken as 0.
        const long long dropsAtStart = std::max(0LL, ZOQHOX_DroppedCount(dev.handle(), 0));
        long long dropsBefore = dropsAtStart;
        // Comes after the first reading of the drop counter, so drops from the very start are
        // included. Declared after the recorder and the Device, it ends before both.
        VideoSession video(dev);
        const auto start = Clock::now();
        auto intervalStart = start;
        // Prints one interval, or the summary when `last` is set. The interval uses its own
        // measured length and the drops since the last report; the summary uses the whole run and
        // the drops since the start.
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
                say(ctx.json ? jsonLine(j) : head + interval.text(s, dropsNow - dropsBefore));
            } else {
                json j = total.toJson(at, dropsNow - dropsAtStart);
                j["type"] = "summary";
                j["format"] = formatName(p.format);
                j["resolution"] = resolutionText(static_cast<uint32_t>(p.resolution));
                say(ctx.json ? jsonLine(j)
                             : "total " + std::to_string(total.frames) + " frames in "
                            + std::to_string(static_cast<int>(std::round(at)))
                            + " s: " + total.text(at, dropsNow - dropsAtStart));
            }
            // The next interval starts from here. Without the new base its drops would be counted
            // again.
            dropsBefore = dropsNow;
            interval = Stats {};
            intervalStart = Clock::now();
        };

        // Zero, the default, means no time limit.
        while (!stopRequested && (seconds <= 0 || secondsSince(start) < seconds)) {
            // Tested before the poll, so a stalled stream still gives a line each second, with 0
            // fps. An interval can last a little over a second; the rates are divided by its true
            // length.
            if (secondsSince(intervalStart) >= 1.0)
                report(false);
            if (dev.pollOnce(100) != POLL_VIDEO_FRAME)
                continue;
            const FrameLoan f = dev.takeFrame();
            // Frames of channel 2 count neither in the statistics nor in the raw output.
            if (!f || f->channel == 2)
                continue;
            uint64_t missing = 0;
            // The arrival time is in milliseconds, like the stamps. Each frame taken must pass
            // through here once, in order, because the step is measured from the one before.
            const double lag = stamps.take(*f.get(), secondsSince(start) * 1000, missing);
            interval.add(f->length, lag, missing);
            total.add(f->length, lag, missing);
            // The frame has been counted by now, so the one that meets a closed pipe is still in
            // the totals.
            if (raw && frames.put(*f.get()) != 0) {
                if (frames.error() == EPIPE)
                    break; // the player has gone
                throw Failure("writing the standard output: " + frames.errorText());
            }
        }
        // Reached after Ctrl-C, the time limit and a closed pipe alike. An unfinished interval
        // gets no line of its own, but its frames are in the summary.
        report(true);
    }

} // namespace

// Option values are shared with the callback, which runs after this function has returned.
void addSnapshotCommand(CLI::App &app, Context &ctx)
{
    auto *cmd = app.add_subcommand("snapshot", "Save one picture: JPEG as the module sends it, YUYV as PNG");
    auto resolution = std::make_shared<std::string>();
    auto out = std::make_shared<std::string>();
    auto timeoutMs = std::make_shared<int>(10000);
    auto force = std::make_shared<bool>(false);
    cmd->add_option("--resolution", *resolution, "WIDTHxHEIGHT, one the camera lists (default: the current one)");
    cmd->add_option(
           "-o,--output", *out, "The picture file; - for standard output (the report then goes to standard error)")
        ->required();
    cmd->add_option("--timeout-ms", *timeoutMs, "How long to wait for the picture")
        ->capture_default_str()
        ->check(CLI::Range(100, 600000));
    cmd->add_flag("--force", *force, "Replace the picture file if it exists");
    cmd->callback(
        [&ctx, resolution, out, timeoutMs, force] { runSnapshot(ctx, *resolution, *out, *timeoutMs, *force); });
}

void addRecordCommand(CLI::App &app, Context &ctx)
{
    auto *cmd = app.add_subcommand("record",
        "Record the video for N seconds: MJPEG to AVI (the library's writer), H264 to a raw .h264 stream, either to "
        "Matroska for a pipe or with --container; never replaces a file unless --force; a progress line on a "
        "terminal");
    // runRecord() receives a copy of these settings, so its parse() leaves the shared object
    // unchanged.
    auto settings = std::make_shared<StreamSettings>();
    auto options = std::make_shared<RecordOptions>();
    cmd->add_option("--seconds", options->seconds, "Length of the recording")->required()->check(CLI::PositiveNumber);
    cmd->add_option("-o,--output", options->out,
        "The file (default record-DATE-TIME.avi or .h264, with _2, _3 ... when taken); - for standard output");
    cmd->add_option("--container", options->container,
           "avi (MJPEG, a file that can seek), mkv (Matroska, also for pipes) or raw (the frames back to back); "
           "default: by the file name's suffix, else mkv for a pipe, avi for MJPEG, raw for H264")
        ->check(CLI::IsMember({ "avi", "mkv", "raw" }));
    cmd->add_flag("--force", options->force, "Replace the output file if it exists");
    settings->addOptions(cmd);
    cmd->callback([&ctx, settings, options] { runRecord(ctx, *settings, *options); });
}

void addStreamCommand(CLI::App &app, Context &ctx)
{
    auto *cmd = app.add_subcommand("stream",
        "Receive the video and print live statistics once a second: fps, bit rate, frame sizes, drops, gaps in the "
        "time stamps, stamp lag; a summary at the end");
    auto settings = std::make_shared<StreamSettings>();
    auto seconds = std::make_shared<double>(0);
    auto raw = std::make_shared<bool>(false);
    // The check applies to a value that was typed: 0 is refused there, while the default 0 stays
    // as "no limit".
    cmd->add_option("--seconds", *seconds, "Stop after this many seconds (default: at Ctrl-C)")
        ->check(CLI::PositiveNumber);
    cmd->add_flag("--raw", *raw,
        "Write the frames themselves to standard output (JPEGs back to back, H.264 Annex B from its first "
        "parameter set, or packed YUYV) and the statistics to standard error");
    settings->addOptions(cmd);
    cmd->callback([&ctx, settings, seconds, raw] { runStream(ctx, *settings, *seconds, *raw); });
}

} // namespace ctl
