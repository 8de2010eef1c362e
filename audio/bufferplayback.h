#ifndef BUFFERPLAYBACK_H
#define BUFFERPLAYBACK_H

#include <QAudioFormat>
#include <QObject>

#include <memory>

class QAudioSink;
class QIODevice;

// Plays the module's PCM audio on the default output. The output runs in push mode for the
// player's whole life; what the output cannot take at once is dropped, so a write never waits.
class bufferPlayback : public QObject {
    Q_OBJECT

public:
    // The staging buffer's size: one packet's worth, 6.4 s of 8000 Hz 16-bit stereo.
    static constexpr int kStagingSize = 204800;

    enum State {
        NoOutput, // the default output refused the format; permanent
        OutputNoDevice, // push start failed; retried by the next write
        Playing,
    };

    bufferPlayback(int sampleRate, int sampleSize, int channelCount);
    ~bufferPlayback() override;

    void writeAudio(const unsigned char *data, int length);

    State state() const; // for tests

private:
    friend class tst_bufferPlayback;

    void startPush();

    std::unique_ptr<char[]> m_staging;
    QAudioFormat m_format;
    QAudioSink *m_output = nullptr;
    QIODevice *m_device = nullptr;
};

#endif
