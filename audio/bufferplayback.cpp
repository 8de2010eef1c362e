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
    : m_staging(new char[kStagingSize])
{
    m_format.setSampleRate(sampleRate);
    m_format.setChannelCount(channelCount);
    m_format.setSampleFormat(sampleFormatFor(sampleSize));
    m_clock.start();
    m_pump.setTimerType(Qt::PreciseTimer);
    m_pump.setInterval(kPumpMs);
    connect(&m_pump, &QTimer::timeout, this, &bufferPlayback::pump);

    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull() || !device.isFormatSupported(m_format)) {
        qWarning() << "Raw audio format not supported by backend, cannot play audio.";
        return;
    }
    m_frameBytes = m_format.bytesPerFrame();
    m_bytesPerSecond = m_format.bytesForDuration(1000000);
    m_output = new QAudioSink(device, m_format, this);
    // The output starts playing only once its buffer is nearly full, also after it ran dry, so its
    // size is the least lag; the ring in front of it holds the rest of the jitter buffer.
    m_output->setBufferSize(m_format.bytesForDuration(qint64(kSinkBufferMs) * 1000));
    startPush();
}

bufferPlayback::~bufferPlayback()
{
    m_pump.stop();
    if (m_device)
        m_device->close();
    delete m_output;
}

void bufferPlayback::startPush()
{
    m_device = m_output->start();
    m_written = 0;
    m_holding = true;
    // The sink hands its device back already open; open it only if it is not.
    if (m_device && !m_device->isWritable() && !m_device->open(QIODevice::WriteOnly))
        m_device = nullptr;
    // Runs for as long as the output does: starting a timer allocates, a write must not.
    if (m_device)
        m_pump.start();
}

int bufferPlayback::msFor(qint64 bytes) const
{
    return m_bytesPerSecond > 0 ? static_cast<int>(bytes * 1000 / m_bytesPerSecond) : 0;
}

qint64 bufferPlayback::sinkQueuedBytes() const
{
    if (!m_output || m_bytesPerSecond <= 0)
        return 0;
    const qint64 played = m_output->processedUSecs() * m_bytesPerSecond / 1000000;
    return std::max<qint64>(0, m_written - played);
}

int bufferPlayback::queuedMs() const
{
    return msFor(m_ringUsed + sinkQueuedBytes());
}

void bufferPlayback::consume(int bytes)
{
    m_ringHead = (m_ringHead + bytes) % kStagingSize;
    m_ringUsed -= bytes;
    while (bytes > 0 && m_blockCount > 0) {
        int &first = m_blocks[m_blockHead];
        const int take = std::min(first, bytes);
        first -= take;
        bytes -= take;
        if (first == 0) {
            m_blockHead = (m_blockHead + 1) % kMaxBlocks;
            --m_blockCount;
        }
    }
}

void bufferPlayback::dropOldest()
{
    if (m_blockCount == 0)
        return;
    consume(m_blocks[m_blockHead]);
    ++m_dropped;
}

void bufferPlayback::writeAudio(const unsigned char *data, int length)
{
    if (!m_output || length <= 0 || !data)
        return;
    if (!m_device) {
        // This packet is lost; the next one plays if the start succeeds now.
        startPush();
        return;
    }
    const qint64 now = m_clock.elapsed();
    if (m_lastArrival >= 0) {
        const qint64 gap = now - m_lastArrival;
        if (gap < kPauseMs)
            m_gapMs = std::max(double(gap), m_gapMs * std::exp2(-double(gap) / kGapHalfLifeMs));
    }
    m_lastArrival = now;

    // Only whole frames: a partial one would shift every sample after it. A packet longer than the
    // ring keeps its newest part.
    const int capacity = kStagingSize - kStagingSize % m_frameBytes;
    int count = length - length % m_frameBytes;
    if (count > capacity) {
        data += count - capacity;
        count = capacity;
    }
    if (count <= 0)
        return;

    const int queuedBefore = queuedMs();
    if (m_ringUsed == 0 && sinkQueuedBytes() == 0) {
        // The output has run dry: gather again before playing, counted from this block.
        if (!m_holding)
            m_written = m_output->processedUSecs() * m_bytesPerSecond / 1000000;
        m_holding = true;
        m_holdSince = now;
        m_windowMinMs = -1;
    } else if (!m_holding) {
        if (m_windowMinMs < 0) {
            m_windowStart = now;
            m_windowMinMs = queuedBefore;
        }
        m_windowMinMs = std::min(m_windowMinMs, queuedBefore);
    }

    if (m_blockCount == kMaxBlocks)
        dropOldest();
    while (m_ringUsed + count > capacity)
        dropOldest();
    const int tail = (m_ringHead + m_ringUsed) % kStagingSize;
    const int first = std::min(count, kStagingSize - tail);
    std::memcpy(m_staging.get() + tail, data, static_cast<size_t>(first));
    if (count > first)
        std::memcpy(m_staging.get(), data + first, static_cast<size_t>(count - first));
    m_ringUsed += count;
    m_blocks[(m_blockHead + m_blockCount) % kMaxBlocks] = count;
    ++m_blockCount;

    // The lag may not grow without bound: the oldest whole blocks go, the newest stays.
    const qint64 bound = m_format.bytesForDuration(qint64(kMaxQueuedMs) * 1000);
    while (m_blockCount > 1 && m_ringUsed + sinkQueuedBytes() > bound)
        dropOldest();
    const qint64 excess = m_ringUsed + sinkQueuedBytes() - bound;
    if (excess > 0) {
        const int cut = static_cast<int>(std::min<qint64>(excess + m_frameBytes - 1, m_ringUsed));
        consume(cut - cut % m_frameBytes);
    }
    // Even the low points of the queue stayed high for a while: the lag can shrink.
    if (m_windowMinMs >= 0 && now - m_windowStart >= kTrimWindowMs) {
        if (m_windowMinMs > kTrimAboveMs) {
            int cut = static_cast<int>(
                std::min<qint64>(m_format.bytesForDuration(qint64(m_windowMinMs - kTrimToMs) * 1000), m_ringUsed));
            cut -= cut % m_frameBytes;
            consume(cut);
            m_trimmed += cut;
        }
        m_windowMinMs = -1;
    }

    pump();
}

void bufferPlayback::pump()
{
    if (!m_device || m_ringUsed == 0)
        return;
    if (m_holding) {
        const qint64 have = msFor(m_ringUsed + sinkQueuedBytes()) + (m_clock.elapsed() - m_holdSince);
        if (have < m_gapMs + kMarginMs)
            return;
        m_holding = false;
    }
    qint64 room = std::min<qint64>(m_ringUsed, m_output->bytesFree());
    room -= room % m_frameBytes;
    while (room > 0) {
        const int piece = static_cast<int>(std::min<qint64>(room, kStagingSize - m_ringHead));
        const qint64 taken = m_device->write(m_staging.get() + m_ringHead, piece);
        if (taken <= 0)
            break;
        const int whole = static_cast<int>(taken - taken % m_frameBytes);
        m_written += whole;
        consume(whole);
        room -= whole;
        if (taken < piece)
            break;
    }
}

bufferPlayback::State bufferPlayback::state() const
{
    if (!m_output)
        return NoOutput;
    return m_device ? Playing : OutputNoDevice;
}
