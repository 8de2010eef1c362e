// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "recording_names.h"

#include "zoq_hox_records.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace recorder {

// Builds recording file names and reads a container back from one. recordingName() joins the
// folder, a dated text and the suffix from suffixFor(); a Dated name for 3 February 2026, 09:05:07
// starts "26-2-3_9-5-7 _". numberedName() derives variants of a path, and containerByName() goes
// the other way, from suffix to container and format. The functions share no state and do not
// touch the file system.
std::string dateText(const std::tm &local)
{
    char text[64];
    std::snprintf(text, sizeof text, "%02d-%d-%d_%d-%d-%d ", (local.tm_year + 1900) % 100, local.tm_mon + 1,
        local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

std::string suffixFor(Container container, int format)
{
    switch (container) {
    case Container::Avi:
        return ".avi";
    case Container::Matroska:
        return ".mkv";
    case Container::Raw:
        break;
    }
    // Only raw payloads get here, as both containers have returned their suffix. A format other
    // than H.264 and YUYV counts as MJPEG.
    if (format == ZOQ_FORMAT_H264)
        return ".h264";
    return format == ZOQ_FORMAT_YUYV ? ".yuyv" : ".mjpeg";
}

std::string recordingName(
    NameStyle style, const std::string &folder, const std::tm &local, const StreamKind &kind, Container container)
{
    char text[128];
    if (style == NameStyle::Sortable) {
        std::strftime(text, sizeof text, "record-%Y%m%d-%H%M%S", &local);
    } else {
        std::snprintf(text, sizeof text, "%s_%dx%d_%dfps", dateText(local).c_str(), int(kind.resolution >> 16),
            int(kind.resolution & 0xFFFFu), static_cast<int>(kind.fps));
    }
    // The folder goes in front as it is, without a separator, so unless empty it must end in '/'.
    return folder + text + suffixFor(container, kind.format);
}

std::string numberedName(const std::string &path, int n)
{
    if (n <= 1)
        return path;
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    // A dot in a folder name or at the start of the file name begins no suffix: with n = 2,
    // "/a.b/clip" gives "/a.b/clip_2" and "clip.avi" gives "clip_2.avi".
    const bool hasSuffix = dot != std::string::npos && dot > nameStart;
    const std::string stem = hasSuffix ? path.substr(0, dot) : path;
    return stem + "_" + std::to_string(n) + (hasSuffix ? path.substr(dot) : std::string());
}

bool containerByName(const std::string &path, Container &container, int &format)
{
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return false;
    std::string suffix = path.substr(dot + 1);
    std::transform(suffix.begin(), suffix.end(), suffix.begin(), [](unsigned char c) { return std::tolower(c); });
    format = 0;
    if (suffix == "avi") {
        container = Container::Avi;
    } else if (suffix == "mkv") {
        container = Container::Matroska;
    } else if (suffix == "h264" || suffix == "264") {
        container = Container::Raw;
        format = ZOQ_FORMAT_H264;
    } else if (suffix == "mjpeg" || suffix == "mjpg") {
        container = Container::Raw;
        format = ZOQ_FORMAT_MJPEG;
    } else {
        return false;
    }
    return true;
}

} // namespace recorder
