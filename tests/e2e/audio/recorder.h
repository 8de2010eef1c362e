// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// parecord writing raw 8000 Hz stereo s16le frames from the default monitor to a pipe; each arrival
// is timed, so that a frame of the recording can be placed on the monotonic clock.
#ifndef RECORDER_H
#define RECORDER_H

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QString>

#include <cstdint>

class Recorder : public QObject {
public:
    static constexpr int kRate = 8000;

    bool start();
    void stop();
    ~Recorder() override;

    qint64 frames() const { return bytes.size() / 4; }
    int16_t left(qint64 frame) const { return sampleAt(frame * 2); }
    int16_t right(qint64 frame) const { return sampleAt(frame * 2 + 1); }
    // The monotonic time of frame 0: data never arrives before it was recorded, so the earliest
    // arrival, less the length of what had arrived, bounds it most closely.
    double originMs() const { return origin; }
    double frameMs(qint64 frame) const { return origin + frame * 1000.0 / kRate; }
    qint64 frameAt(double ms) const;
    const QByteArray &raw() const { return bytes; }
    QString errors() { return QString::fromLocal8Bit(process.readAllStandardError()); }

private:
    void take();
    int16_t sampleAt(qint64 index) const
    {
        const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData()) + index * 2;
        return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
    }

    QProcess process;
    QByteArray bytes;
    double origin = 0;
    bool started = false;
};

#endif
