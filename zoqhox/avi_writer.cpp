#include "avi_writer.h"

#include "zoq_hox_records.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

namespace zoqhox {

AviWriter::~AviWriter()
{
    end();
}

void AviWriter::discard()
{
    if (!ctx_)
        return;
    if (ctx_->pb)
        avio_closep(&ctx_->pb);
    avformat_free_context(ctx_);
    ctx_ = nullptr;
    headerWritten_ = false;
}

int AviWriter::begin(const std::string &path)
{
    end();
    if (path.empty())
        return ZOQ_ERR_FAILED;
    if (avformat_alloc_output_context2(&ctx_, nullptr, "avi", path.c_str()) < 0 || !ctx_)
        return ZOQ_ERR_FAILED;
    AVStream *st = avformat_new_stream(ctx_, nullptr);
    if (!st || avio_open(&ctx_->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) {
        discard();
        return ZOQ_ERR_FAILED;
    }
    st->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
    st->codecpar->codec_id = AV_CODEC_ID_MJPEG;
    st->codecpar->codec_tag = MKTAG('M', 'J', 'P', 'G');
    width_ = height_ = 0;
    fps_ = 30;
    frames_ = 0;
    return ZOQ_OK;
}

int AviWriter::setParam(int width, int height, int fps)
{
    if (!ctx_ || headerWritten_ || width < 1 || height < 1 || width > 65535 || height > 65535 || fps < 1 || fps > 1000)
        return ZOQ_ERR_FAILED;
    width_ = width;
    height_ = height;
    fps_ = fps;
    return ZOQ_OK;
}

int AviWriter::writeHeader()
{
    AVStream *st = ctx_->streams[0];
    st->codecpar->width = width_;
    st->codecpar->height = height_;
    st->time_base = AVRational { 1, fps_ };
    st->avg_frame_rate = AVRational { fps_, 1 };
    st->r_frame_rate = AVRational { fps_, 1 };
    if (avformat_write_header(ctx_, nullptr) < 0)
        return ZOQ_ERR_FAILED;
    headerWritten_ = true;
    return ZOQ_OK;
}

int AviWriter::put(const unsigned char *jpeg, unsigned int length)
{
    if (!ctx_ || !jpeg || length == 0 || length > 0x7FFFFFFFu || width_ == 0)
        return ZOQ_ERR_FAILED;
    if (!headerWritten_ && writeHeader() != ZOQ_OK)
        return ZOQ_ERR_FAILED;
    AVPacket *pkt = av_packet_alloc();
    if (!pkt)
        return ZOQ_ERR_FAILED;
    // Not reference counted: av_write_frame uses the bytes before it returns.
    pkt->data = const_cast<uint8_t *>(jpeg);
    pkt->size = static_cast<int>(length);
    pkt->stream_index = 0;
    pkt->pts = pkt->dts = frames_;
    pkt->duration = 1;
    pkt->flags = AV_PKT_FLAG_KEY;
    av_packet_rescale_ts(pkt, AVRational { 1, fps_ }, ctx_->streams[0]->time_base);
    const int rc = av_write_frame(ctx_, pkt);
    av_packet_free(&pkt);
    if (rc < 0)
        return ZOQ_ERR_FAILED;
    ++frames_;
    return ZOQ_OK;
}

int AviWriter::end()
{
    if (!ctx_)
        return ZOQ_ERR_FAILED;
    int rc = ZOQ_OK;
    // A recording without parameters still becomes a valid (empty) file once it has a size.
    if (!headerWritten_ && width_ > 0 && writeHeader() != ZOQ_OK)
        rc = ZOQ_ERR_FAILED;
    if (headerWritten_ && av_write_trailer(ctx_) < 0)
        rc = ZOQ_ERR_FAILED;
    if (!headerWritten_)
        rc = ZOQ_ERR_FAILED;
    discard();
    return rc;
}

} // namespace zoqhox
