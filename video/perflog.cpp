// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "perflog.h"

#include <QByteArray>
#include <QString>

#include <cstdlib>
#include <ctime>

namespace perflog {

namespace {

    const char kStampKey[] = "ostrel-stamp";
    const char kDecodeKey[] = "ostrel-decode-ms";

    std::FILE *file()
    {
        // The initialiser runs once, on the first call, even with several threads calling; later
        // changes to the variable have no effect, and a failed open leaves logging off for the
        // whole run.
        static std::FILE *f = [] {
            const char *path = std::getenv("OSTREL_PERF_LOG");
            if (!path || !*path)
                return static_cast<std::FILE *>(nullptr);
            std::FILE *out = std::fopen(path, "w");
            if (out)
                std::fputs("# stamp_ms decode_ms paint_ms latency_ms painted_ms\n", out);
            return out;
        }();
        return f;
    }

} // namespace

bool enabled()
{
    return file() != nullptr;
}

double nowMs()
{
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
}

void tag(QImage &image, uint32_t stamp, double decodeMs)
{
    image.setText(QString::fromLatin1(kStampKey), QString::number(stamp));
    image.setText(QString::fromLatin1(kDecodeKey), QString::number(decodeMs, 'f', 3));
}

bool stampOf(const QImage &image, uint32_t &stamp, double &decodeMs)
{
    // A picture that was never tagged gives false and leaves both outputs untouched.
    const QString s = image.text(QString::fromLatin1(kStampKey));
    if (s.isEmpty())
        return false;
    stamp = s.toUInt();
    decodeMs = image.text(QString::fromLatin1(kDecodeKey)).toDouble();
    return true;
}

void write(uint32_t stamp, double decodeMs, double paintMs, double paintedMs)
{
    std::FILE *f = file();
    if (!f)
        return;
    // Stamps are milliseconds modulo 2^32 of the module's clock.
    const auto painted = static_cast<uint32_t>(static_cast<uint64_t>(paintedMs));
    // The signed 32-bit difference survives the stamp's wrap, and the fraction cut off above is
    // added back: stamp 4294967290 painted at 4294967300.5 gives 4 - 4294967290 = 10 modulo 2^32,
    // so 10.5 ms.
    const double latency = double(static_cast<int32_t>(painted - stamp)) + (paintedMs - double(uint64_t(paintedMs)));
    std::fprintf(f, "%u %.3f %.3f %.3f %.3f\n", stamp, decodeMs, paintMs, latency, paintedMs);
    // The file is never closed here, so flushing each line keeps the log complete up to the last
    // picture if the program dies.
    std::fflush(f);
}

} // namespace perflog
