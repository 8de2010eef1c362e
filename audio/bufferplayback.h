// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#ifndef BUFFERPLAYBACK_H
#define BUFFERPLAYBACK_H

#include <QAudioFormat>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <array>
#include <memory>

class QAudioSink;
class QIODevice;

// Plays the module's PCM audio on the default output. Blocks go into a ring (the jitter buffer)
// and from there to the output as it frees room, from writeAudio and from a short timer. After the
// output ran dry, playback resumes only once enough is queued to ride out the longest recent gap
// between blocks; past a bound the oldest whole blocks are dropped, so the lag cannot grow.
// A write never waits and allocates nothing.
class bufferPlayback : public QObject {
    Q_OBJECT

public:
    // The ring's size: 6.4 s of 8000 Hz 16-bit stereo.
    static constexpr int kStagingSize = 204800;
    // Most audio queued (ring and output together) before the oldest blocks are dropped.
    static constexpr int kMaxQueuedMs = 500;
    // The output's own buffer.
    static constexpr int kSinkBufferMs = 100;
    // Kept on top of the longest recent gap before playing resumes.
    static constexpr int kMarginMs = 20;
    // How often the ring is moved on to the output while it holds audio.
    static constexpr int kPumpMs = 10;
    // When the least queued over a while stays above kTrimAboveMs, the oldest audio in the ring is
    // cut so that it would have been kTrimToMs: a lag that a late start or a stall left behind
    // does not stay.
    static constexpr int kTrimWindowMs = 4000;
    static constexpr int kTrimAboveMs = 35;
    static constexpr int kTrimToMs = 25;

    enum State {
        NoOutput, // the default output refused the format; permanent
        OutputNoDevice, // push start failed; retried by the next write
        Playing,
    };

    bufferPlayback(int sampleRate, int sampleSize, int channelCount);
    ~bufferPlayback() override;

    void writeAudio(const unsigned char *data, int length);

    // True when there is an output to play on; without one it looks for the default output again
    // (a sound server may have started since).
    bool canPlay();

    State state() const; // for tests
    // Audio waiting in the ring, in bytes and milliseconds.
    int ringBytes() const { return ringUsed; }
    int queuedMs() const;
    // Whole blocks dropped because the queue passed its bound.
    qint64 droppedBlocks() const { return dropped; }
    // Bytes cut from the oldest audio to bring a lag down.
    qint64 trimmedBytes() const { return trimmed; }
    // The gap that playback currently rides out, in milliseconds.
    int jitterMs() const { return static_cast<int>(gapMs); }

private:
    friend class tst_bufferPlayback;

    // Opens the default output for the format; false when there is none that takes it.
    bool openOutput();
    void startPush();
    // The steps of a write, in order: the gap since the last block, the queue's low point or a
    // dry output, the block into the ring, the lag's bound, the trim of a lag that stayed.
    void noteArrival(qint64 now);
    void noteQueue(qint64 now);
    void append(const unsigned char *data, int count, int capacity);
    void boundLag();
    void trimLag(qint64 now);
    void pump();
    // Bytes handed to the output and not yet played.
    qint64 sinkQueuedBytes() const;
    void dropOldest();
    void consume(int bytes);
    int msFor(qint64 bytes) const;

    std::unique_ptr<char[]> staging; // the ring
    int ringHead = 0; // next byte to play
    int ringUsed = 0;
    // Lengths of the blocks in the ring, oldest first; the first may be partly played.
    static constexpr int kMaxBlocks = 512;
    std::array<int, kMaxBlocks> blocks {};
    int blockHead = 0;
    int blockCount = 0;
    qint64 dropped = 0;
    qint64 trimmed = 0;
    qint64 windowStart = 0;
    int windowMinMs = -1; // the least queued at an arrival in this window; -1: none yet

    qint64 written = 0; // bytes given to the output since its start
    bool holding = true; // the output ran dry: gather before playing again
    QElapsedTimer arrivalClock;
    qint64 lastArrival = -1;
    qint64 holdSince = 0;
    double gapMs = 0;
    int frameBytes = 0;
    int bytesPerSecond = 0;

    QAudioFormat audioFormat;
    QAudioSink *output = nullptr;
    QIODevice *device = nullptr;
    QTimer pumpTimer;
};

#endif
