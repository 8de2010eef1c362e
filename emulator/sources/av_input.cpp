// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "av_input.h"

extern "C" {
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
}

#include <mutex>

namespace emu {

namespace {

    // Turns a source string into an opened FFmpeg input with its stream information read. The
    // prefix picks the demuxer and is cut off to leave the URL. On success the context belongs to
    // the caller, who closes it.
    bool startsWith(const std::string &s, const char *prefix)
    {
        return s.rfind(prefix, 0) == 0;
    }

} // namespace

std::string avError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

bool isLiveSource(const std::string &source)
{
    return startsWith(source, "pulse:") || startsWith(source, "alsa:") || startsWith(source, "/dev/video");
}

bool openAvInput(const std::string &source, const char *kind, AVFormatContext **context, std::string &error)
{
    // The device demuxers must be registered before they can be looked up by name, and call_once
    // keeps concurrent first opens from racing.
    static std::once_flag devices;
    std::call_once(devices, [] { avdevice_register_all(); });

    const AVInputFormat *input = nullptr;
    std::string url = source;
    for (const char *name : { "lavfi", "pulse", "alsa" }) {
        const std::string prefix = std::string(name) + ":";
        if (startsWith(source, prefix.c_str())) {
            input = av_find_input_format(name);
            // Only the first prefix goes: "alsa:hw:0" opens "hw:0". A plain path matches nothing,
            // so `input` stays null and FFmpeg probes the format itself.
            url = source.substr(prefix.size());
        }
    }
    if (startsWith(source, "/dev/video"))
        input = av_find_input_format("v4l2");
    int rc = avformat_open_input(context, url.c_str(), input, nullptr);
    if (rc < 0) {
        error = std::string("cannot open ") + kind + " source " + source + ": " + avError(rc);
        return false;
    }
    if ((rc = avformat_find_stream_info(*context, nullptr)) < 0) {
        error = std::string("cannot read ") + kind + " source " + source + ": " + avError(rc);
        // The open succeeded, so the context must be closed here; this also nulls the caller's
        // pointer.
        avformat_close_input(context);
        return false;
    }
    return true;
}

} // namespace emu
