// Writes MJPEG frames unchanged into an AVI file (libavformat; OpenDML past 1 GiB).
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

struct AVFormatContext;

namespace zoqhox {

class AviWriter {
public:
    AviWriter() = default;
    ~AviWriter();
    AviWriter(const AviWriter &) = delete;
    AviWriter &operator=(const AviWriter &) = delete;

    int begin(const std::string &path);
    int setParam(int width, int height, int fps);
    int put(const unsigned char *jpeg, unsigned int length);
    // Finalises the index and closes the file.
    int end();
    int64_t frames() const { return frames_; }

private:
    int writeHeader();
    void discard();

    AVFormatContext *ctx_ = nullptr;
    bool headerWritten_ = false;
    int width_ = 0, height_ = 0, fps_ = 30;
    int64_t frames_ = 0;
};

} // namespace zoqhox
