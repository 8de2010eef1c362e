// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "recorder.h"

#include "taken_blocks.h"

#include <cmath>

// Output is appended as it arrives, and an arrival can move the origin back, so a frame's time may
// still change while the recording runs; stop() takes what is left once the process has ended.
bool Recorder::start()
{
    connect(&process, &QProcess::readyReadStandardOutput, this, [this] { take(); });
    process.start(QStringLiteral("parecord"),
        { "--raw", "--latency-msec=20", "--device=@DEFAULT_MONITOR@", "--rate=8000", "--channels=2",
            "--format=s16le" });
    return process.waitForStarted(5000);
}

void Recorder::stop()
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(2000);
    }
    take();
}

Recorder::~Recorder()
{
    stop();
}

qint64 Recorder::frameAt(double ms) const
{
    // floor, since a plain cast rounds towards zero: 0.1 ms before the origin is -0.8 frames and
    // must give -1, not 0.
    return static_cast<qint64>(std::floor((ms - origin) * kRate / 1000.0));
}

void Recorder::take()
{
    const QByteArray chunk = process.readAllStandardOutput();
    if (chunk.isEmpty())
        return;
    const double now = nowMs();
    bytes += chunk;
    // Four bytes make a stereo frame: 3200 bytes in all are 800 frames or 100 ms, so arrival at
    // 5000 puts frame 0 at 4900.
    const double estimate = now - (bytes.size() / 4) * 1000.0 / kRate;
    if (!started || estimate < origin)
        origin = estimate;
    started = true;
}
