// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "bufferplayback.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QDebug>
#include <QMediaDevices>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Qt 6 has no unsigned 16-bit samples, so 16-bit audio is signed little-endian; the module
// sends it that way.
QAudioFormat::SampleFormat sampleFormatFor(int sampleSize)
{
    switch (sampleSize) {
    case 8:
        return QAudioFormat::UInt8;
    case 16:
        return QAudioFormat::Int16;
    case 32:
        return QAudioFormat::Int32;
    default:
        return QAudioFormat::Unknown;
    }
}

// A gap longer than this is a pause of the stream, not jitter to ride out.
constexpr qint64 kPauseMs = 1000;
// The remembered gap halves every this many milliseconds.
constexpr double kGapHalfLifeMs = 3000;

} // namespace

bufferPlayback::bufferPlayback(int sampleRate, int sampleSize, int channelCount)
    : staging(new char[kStagingSize])
{
    audioFormat.setSampleRate(sampleRate);
    audioFormat.setChannelCount(channelCount);
    audioFormat.setSampleFormat(sampleFormatFor(sampleSize));
    arrivalClock.start();
    pumpTimer.setTimerType(Qt::PreciseTimer);
    pumpTimer.setInterval(kPumpMs);
    connect(&pumpTimer, &QTimer::timeout, this, &bufferPlayback::pump);
    if (!openOutput())
        qWarning() << "Raw audio format not supported by backend, cannot play audio.";
}

bool bufferPlayback::openOutput()
{
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull() || !device.isFormatSupported(audioFormat))
        return false;
    frameBytes = audioFormat.bytesPerFrame();
    bytesPerSecond = audioFormat.bytesForDuration(1000000);
    output = new QAudioSink(device, audioFormat, this);
    // The output starts playing only once its buffer is nearly full, also after it ran dry, so its
    // size is the least lag; the ring in front of it holds the rest of the jitter buffer.
    output->setBufferSize(audioFormat.bytesForDuration(qint64(kSinkBufferMs) * 1000));
    startPush();
    return true;
}

bool bufferPlayback::canPlay()
{
    return output || openOutput();
}

bufferPlayback::~bufferPlayback()
{
    pumpTimer.stop();
    if (device)
        device->close();
    delete output;
}

void bufferPlayback::startPush()
{
    device = output->start();
    written = 0;
    holding = true;
    // The sink hands its device back already open; open it only if it is not.
    if (device && !device->isWritable() && !device->open(QIODevice::WriteOnly))
        device = nullptr;
    // Runs for as long as the output does: starting a timer allocates, a write must not.
    if (device)
        pumpTimer.start();
}

int bufferPlayback::msFor(qint64 bytes) const
{
    return bytesPerSecond > 0 ? static_cast<int>(bytes * 1000 / bytesPerSecond) : 0;
}

qint64 bufferPlayback::sinkQueuedBytes() const
{
    if (!output || bytesPerSecond <= 0)
        return 0;
    const qint64 played = output->processedUSecs() * bytesPerSecond / 1000000;
    return std::max<qint64>(0, written - played);
}

int bufferPlayback::queuedMs() const
{
    return msFor(ringUsed + sinkQueuedBytes());
}

void bufferPlayback::consume(int bytes)
{
    ringHead = (ringHead + bytes) % kStagingSize;
    ringUsed -= bytes;
    while (bytes > 0 && blockCount > 0) {
        int &first = blocks[blockHead];
        const int take = std::min(first, bytes);
        first -= take;
        bytes -= take;
        if (first == 0) {
            blockHead = (blockHead + 1) % kMaxBlocks;
            --blockCount;
        }
    }
}

void bufferPlayback::dropOldest()
{
    if (blockCount == 0)
        return;
    consume(blocks[blockHead]);
    ++dropped;
}

void bufferPlayback::writeAudio(const unsigned char *data, int length)
{
    if (!output || length <= 0 || !data)
        return;
    if (!device) {
        // This packet is lost; the next one plays if the start succeeds now.
        startPush();
        return;
    }
    const qint64 now = arrivalClock.elapsed();
    noteArrival(now);

    // Only whole frames: a partial one would shift every sample after it. A packet longer than the
    // ring keeps its newest part.
    const int capacity = kStagingSize - kStagingSize % frameBytes;
    int count = length - length % frameBytes;
    if (count > capacity) {
        data += count - capacity;
        count = capacity;
    }
    if (count <= 0)
        return;

    noteQueue(now);
    append(data, count, capacity);
    boundLag();
    trimLag(now);
    pump();
}

void bufferPlayback::noteArrival(qint64 now)
{
    if (lastArrival >= 0) {
        const qint64 gap = now - lastArrival;
        if (gap < kPauseMs)
            gapMs = std::max(double(gap), gapMs * std::exp2(-double(gap) / kGapHalfLifeMs));
    }
    lastArrival = now;
}

void bufferPlayback::noteQueue(qint64 now)
{
    const int queuedBefore = queuedMs();
    if (ringUsed == 0 && sinkQueuedBytes() == 0) {
        // The output has run dry: gather again before playing, counted from this block.
        if (!holding)
            written = output->processedUSecs() * bytesPerSecond / 1000000;
        holding = true;
        holdSince = now;
        windowMinMs = -1;
    } else if (!holding) {
        if (windowMinMs < 0) {
            windowStart = now;
            windowMinMs = queuedBefore;
        }
        windowMinMs = std::min(windowMinMs, queuedBefore);
    }
}

void bufferPlayback::append(const unsigned char *data, int count, int capacity)
{
    if (blockCount == kMaxBlocks)
        dropOldest();
    while (ringUsed + count > capacity)
        dropOldest();
    const int tail = (ringHead + ringUsed) % kStagingSize;
    const int first = std::min(count, kStagingSize - tail);
    std::memcpy(staging.get() + tail, data, static_cast<size_t>(first));
    if (count > first)
        std::memcpy(staging.get(), data + first, static_cast<size_t>(count - first));
    ringUsed += count;
    blocks[(blockHead + blockCount) % kMaxBlocks] = count;
    ++blockCount;
}

void bufferPlayback::boundLag()
{
    // The lag may not grow without bound: the oldest whole blocks go, the newest stays.
    const qint64 bound = audioFormat.bytesForDuration(qint64(kMaxQueuedMs) * 1000);
    while (blockCount > 1 && ringUsed + sinkQueuedBytes() > bound)
        dropOldest();
    const qint64 excess = ringUsed + sinkQueuedBytes() - bound;
    if (excess > 0) {
        const int cut = static_cast<int>(std::min<qint64>(excess + frameBytes - 1, ringUsed));
        consume(cut - cut % frameBytes);
    }
}

void bufferPlayback::trimLag(qint64 now)
{
    // Even the low points of the queue stayed high for a while: the lag can shrink.
    if (windowMinMs < 0 || now - windowStart < kTrimWindowMs)
        return;
    if (windowMinMs > kTrimAboveMs) {
        int cut = static_cast<int>(
            std::min<qint64>(audioFormat.bytesForDuration(qint64(windowMinMs - kTrimToMs) * 1000), ringUsed));
        cut -= cut % frameBytes;
        consume(cut);
        trimmed += cut;
    }
    windowMinMs = -1;
}

void bufferPlayback::pump()
{
    if (!device || ringUsed == 0)
        return;
    if (holding) {
        const qint64 have = msFor(ringUsed + sinkQueuedBytes()) + (arrivalClock.elapsed() - holdSince);
        if (have < gapMs + kMarginMs)
            return;
        holding = false;
    }
    qint64 room = std::min<qint64>(ringUsed, output->bytesFree());
    room -= room % frameBytes;
    while (room > 0) {
        const int piece = static_cast<int>(std::min<qint64>(room, kStagingSize - ringHead));
        const qint64 taken = device->write(staging.get() + ringHead, piece);
        if (taken <= 0)
            break;
        const int whole = static_cast<int>(taken - taken % frameBytes);
        written += whole;
        consume(whole);
        room -= whole;
        if (taken < piece)
            break;
    }
}

bufferPlayback::State bufferPlayback::state() const
{
    if (!output)
        return NoOutput;
    return device ? Playing : OutputNoDevice;
}
