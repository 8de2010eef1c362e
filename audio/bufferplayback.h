#ifndef BUFFERPLAYBACK_H
#define BUFFERPLAYBACK_H

#include <QObject>

// Plays the module's PCM audio on the default output.
class bufferPlayback : public QObject
{
    Q_OBJECT

public:
    bufferPlayback(int sampleRate, int sampleSize, int channelCount);
    ~bufferPlayback() override;

    void writeAudio(const unsigned char *data, int length);
};

#endif
