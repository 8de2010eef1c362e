// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// What a recording holds and what it is called: one naming function for the window and the
// command line, so the two differ only in the style they ask for.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace recorder {

// The stream a recording takes, from the camera's parameters.
struct StreamKind {
    int format = 0; // ZOQ_FORMAT_MJPEG, ZOQ_FORMAT_H264 (or ZOQ_FORMAT_YUYV, raw only)
    uint32_t resolution = 0; // width in the upper 16 bits, height in the lower
    unsigned fps = 0; // the stream's rate, where an AVI's declared rate starts
};

enum class Container {
    Avi, // MJPEG only, and only into a file that can seek
    Matroska, // MJPEG or H.264, with time stamps and no index needed: pipes
    Raw, // the payloads back to back: JPEGs, an H.264 Annex B stream, packed YUYV
};

enum class NameStyle {
    Dated, // the window's: "<folder>yy-M-d_h-m-s _WxH_Nfps.avi"
    Sortable, // the command line's, in time order: "<folder>record-YYYYMMDD-HHMMSS.avi"
};

// "yy-M-d_h-m-s ": the year's last two digits, then month, day, hour, minute and second without
// leading zeros, and one space at the end.
std::string dateText(const std::tm &local);
// ".avi", ".mkv", or for raw payloads ".h264", ".mjpeg", ".yuyv".
std::string suffixFor(Container container, int format);
std::string recordingName(
    NameStyle style, const std::string &folder, const std::tm &local, const StreamKind &kind, Container container);
// `path` itself for n = 1, otherwise "<stem>_<n><suffix>", the suffix being what follows the last
// dot of the file name (none for a name without one).
std::string numberedName(const std::string &path, int n);
// The container a file name asks for by its suffix (.avi, .mkv, .h264/.264, .mjpeg/.mjpg, any
// case), and for a raw one the format it names (0 for the others); false for any other name.
bool containerByName(const std::string &path, Container &container, int &format);

} // namespace recorder
