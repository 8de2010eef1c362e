// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "fd_output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

namespace media {

namespace {
    constexpr int kBufferSize = 64 * 1024;
}

FdOutput::FdOutput(int fd)
    : fd_(fd)
{
}

FdOutput::~FdOutput()
{
    close();
}

AVIOContext *FdOutput::open()
{
    // Reopening first flushes and frees an earlier context, so there is at most one.
    close();
    struct stat st { };
    seekable_ = ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) && ::lseek(fd_, 0, SEEK_CUR) >= 0;
    auto *buffer = static_cast<unsigned char *>(av_malloc(kBufferSize));
    if (!buffer)
        return nullptr;
    // Without a seek callback FFmpeg treats the output as a plain stream.
    pb_ = avio_alloc_context(
        buffer, kBufferSize, 1, this, nullptr, &FdOutput::write, seekable_ ? &FdOutput::seek : nullptr);
    // The buffer becomes the context's only on success; until then it must be freed here.
    if (!pb_)
        av_free(buffer);
    return pb_;
}

void FdOutput::close()
{
    if (!pb_)
        return;
    // Buffered bytes must reach write() before the buffer goes. It is freed through pb_ because
    // FFmpeg may have replaced the one open() allocated, and avio_context_free leaves it alone.
    // pb_ ends up null, so a second close() does nothing.
    avio_flush(pb_);
    av_freep(&pb_->buffer);
    avio_context_free(&pb_);
}

int FdOutput::write(void *self, uint8_t *data, int size)
{
    auto *out = static_cast<FdOutput *>(self);
    int done = 0;
    // A pipe may take only part of the data, so the rest is offered again until all is written or
    // an error stops it.
    while (done < size) {
        const ssize_t n = ::write(out->fd_, data + done, static_cast<size_t>(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            out->error_ = n < 0 ? errno : EIO;
            return AVERROR(out->error_);
        }
        done += static_cast<int>(n);
    }
    return done;
}

int64_t FdOutput::seek(void *self, int64_t offset, int whence)
{
    auto *out = static_cast<FdOutput *>(self);
    // A question about the size, not a move: the file position stays where it is.
    if (whence == AVSEEK_SIZE) {
        struct stat st { };
        return ::fstat(out->fd_, &st) == 0 ? static_cast<int64_t>(st.st_size) : AVERROR(errno);
    }
    // AVSEEK_FORCE is FFmpeg's own flag and means nothing to lseek, so it is masked out.
    const off_t at = ::lseek(out->fd_, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
    if (at < 0) {
        out->error_ = errno;
        return AVERROR(out->error_);
    }
    return at;
}

} // namespace media
