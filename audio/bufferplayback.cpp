#include "bufferplayback.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QDebug>
#include <QMediaDevices>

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

} // namespace

bufferPlayback::bufferPlayback(int sampleRate, int sampleSize, int channelCount)
    : m_staging(new char[kStagingSize])
{
    m_format.setSampleRate(sampleRate);
    m_format.setChannelCount(channelCount);
    m_format.setSampleFormat(sampleFormatFor(sampleSize));

    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull() || !device.isFormatSupported(m_format)) {
        qWarning() << "Raw audio format not supported by backend, cannot play audio.";
        return;
    }
    m_output = new QAudioSink(device, m_format, this);
    startPush();
}

bufferPlayback::~bufferPlayback()
{
    if (m_device)
        m_device->close();
    delete m_output;
}

void bufferPlayback::startPush()
{
    m_device = m_output->start();
    // The sink hands its device back already open; open it only if it is not.
    if (m_device && !m_device->isWritable() && !m_device->open(QIODevice::WriteOnly))
        m_device = nullptr;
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
    // The output takes only what fits in its buffer now, in whole frames: the rest of the packet
    // is dropped, so a burst never queues up behind the sound card, and a partial frame, which the
    // back end refuses and then plays nothing more, is never written.
    qint64 count = qMin<qint64>(length, m_output->bytesFree());
    const int frameBytes = m_format.bytesPerFrame();
    if (frameBytes > 1)
        count -= count % frameBytes;
    if (count <= 0)
        return;
    if (length <= kStagingSize) {
        std::memcpy(m_staging.get(), data, static_cast<size_t>(length));
        m_device->write(m_staging.get(), count);
    } else {
        // Too long to stage: written straight from the packet, which stays valid until we return.
        m_device->write(reinterpret_cast<const char *>(data), count);
    }
}

bufferPlayback::State bufferPlayback::state() const
{
    if (!m_output)
        return NoOutput;
    return m_device ? Playing : OutputNoDevice;
}
