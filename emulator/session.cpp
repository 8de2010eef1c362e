// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "session.h"

#include "av_audio_input.h"
#include "emulator.h"
#include "tone.h"

#include <algorithm>

namespace emu {

using zoqwire::Message;
using zoqwire::MsgType;
using zoqwire::Tag;

namespace {

    constexpr auto kAudioBlock = std::chrono::milliseconds(40);
    constexpr int kAudioBlockMs = 40;
    // Frames handed from the workers to the network thread and not yet queued for writing.
    constexpr int kMaxInFlight = 4;
    // Frames waiting in the module's buffer never hold more than this, whatever the depth.
    constexpr size_t kMaxQueuedFrameBytes = 64u << 20;
    // Replies, notices, audio and pictures are never dropped; a peer that lets this much pile up
    // has stopped reading and is hung up on.
    constexpr size_t kMaxQueuedControlBytes = 128u << 20;

    uint32_t peerDepth(const ModuleState &s)
    {
        // Transport mode 1 trades completeness for latency: only the newest frame waits.
        return s.transportMode() == ZOQ_TRANS_DRUNO ? 1 : s.peerFrames();
    }

    // A video frame or a picture: its fields, then its payload, which is moved rather than copied.
    bool encodeFrame(MsgType type, OutFrame &&f, Outgoing &out)
    {
        Message m(type);
        m.addI32(Tag::Channel, f.channel)
            .addI32(Tag::Format, f.format)
            .addU32(Tag::Resolution, f.resolution)
            .addU32(Tag::Fps, f.fps)
            .addU32(Tag::ByteRate, f.byteRate)
            .addU32(Tag::Timestamp, f.timestamp);
        return encodeWithPayload(m, Tag::Data, std::move(f.data), out);
    }

} // namespace

Session::Session(Emulator &module, asio::ip::tcp::socket socket)
    : module_(module)
    , socket_(std::move(socket))
    , faults_(module.faults())
    , muted_(faults_.silent())
    , inFlight_(std::make_shared<std::atomic<int>>(0))
    , audioTimer_(module.io())
    , dropTimer_(module.io())
    , burstTimer_(module.io())
    , linkTimer_(module.io())
{
}

Session::~Session()
{
    stopVideo();
}

void Session::start()
{
    if (faults_.readingStopped()) {
        readPaused_ = true;
        module_.log("stop-reading fault: input left unread");
    } else {
        read();
    }
    startFaultTimers();
}

void Session::close()
{
    if (closed_)
        return;
    closed_ = true;
    stopVideo();
    audioOn_ = false;
    audioIn_.reset();
    asio::error_code ec;
    audioTimer_.cancel();
    dropTimer_.cancel();
    burstTimer_.cancel();
    linkTimer_.cancel();
    socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ec);
    socket_.close(ec);
    control_.clear();
    controlBytes_ = 0;
    frames_.clear();
    frameBytes_ = 0;
    module_.log("connection closed");
    module_.sessionEnded(shared_from_this());
}

void Session::read()
{
    socket_.async_read_some(
        asio::buffer(readBuffer_), [self = shared_from_this()](const asio::error_code &ec, size_t n) {
            if (self->closed_)
                return;
            if (ec) {
                self->close();
                return;
            }
            self->reader_.feed(self->readBuffer_.data(), n);
            if (self->consume())
                self->read();
        });
}

bool Session::consume()
{
    for (;;) {
        if (faults_.readingStopped()) {
            // What the kernel holds and what comes later stays unread: the peer's writes back up.
            readPaused_ = true;
            module_.log("stop-reading fault: input left unread");
            return false;
        }
        Message m;
        const zoqwire::Error e = reader_.next(m);
        if (e == zoqwire::Error::NeedMore)
            return true;
        if (e != zoqwire::Error::Ok) {
            module_.log(std::string("malformed message: ") + zoqwire::errorText(e));
            close();
            return false;
        }
        handle(m);
        if (closed_)
            return false;
    }
}

void Session::resumeReading()
{
    readPaused_ = false;
    module_.log("stop-reading fault cleared: reading again");
    if (consume())
        read();
}

void Session::handle(const Message &m)
{
    if (m.type == MsgType::Bye) {
        close();
        return;
    }
    if (m.seq == 0)
        return; // not a request
    if (m.type == MsgType::KeepAlive) {
        // Answered like a request but not one of the module's own: the fault counts skip it.
        Message reply(MsgType::Reply, m.seq);
        reply.addI32(Tag::Status, 0);
        send(reply);
        return;
    }
    faults_.requestRead();
    if (!faults_.answerRequest()) {
        module_.log("stop-answering fault: request ignored");
        return;
    }
    Message reply(MsgType::Reply, m.seq);
    std::vector<int> notices;
    std::vector<Buffer> after;
    const int status = dispatch(m, reply, notices, after);
    reply.addI32(Tag::Status, status);
    if (faults_.stallDue() && !stalled_)
        stallNext_ = true;
    send(reply);
    for (auto &a : after) {
        if (!closed_ && !dropping_ && !muted_)
            queueControl(std::move(a));
    }
    for (int e : notices)
        module_.broadcastNotice(e);
    // The last answered request still got its reply; from now on the module keeps quiet.
    muted_ = faults_.silent();
}

Session::Buffer Session::picture(uint32_t resolution)
{
    const ModuleState &st = module_.state();
    if (!pictures_)
        pictures_ = std::make_unique<FrameSource>();
    pictures_->setLoad(module_.streamSettings().load);
    OutFrame f;
    f.channel = 1;
    // Pictures are still images: JPEG, or raw YUYV while the camera streams YUYV.
    f.format = st.params().format == ZOQ_FORMAT_YUYV ? ZOQ_FORMAT_YUYV : ZOQ_FORMAT_MJPEG;
    f.resolution = resolution;
    f.fps = st.params().fps;
    f.timestamp = faults_.timestamp(FaultSwitch::Clock::now());
    pictures_->produce(f.format, resolution, f.fps, f.timestamp, 0, effectiveControls(st), f.data);
    faults_.applyToPicture(f);
    auto out = std::make_shared<Outgoing>();
    encodeFrame(MsgType::Picture, std::move(f), *out);
    return out;
}

void Session::notice(int event)
{
    Message m(MsgType::Notice);
    m.addI32(Tag::Event, event);
    send(m);
}

void Session::serialIn(const uint8_t *data, size_t n)
{
    if (!serialOn_)
        return; // what the UART receives with no passthrough running goes nowhere
    Message m(MsgType::SerialData);
    m.addBytes(Tag::Data, data, n);
    send(m);
}

void Session::settingsChanged(const StreamSettings &s)
{
    for (auto &w : workers_)
        w->update(s);
}

void Session::send(const Message &m)
{
    if (closed_ || dropping_ || muted_)
        return;
    queueControl(std::make_shared<const Outgoing>(encodeMessage(m)));
}

void Session::queueControl(Buffer b)
{
    if (stalled_)
        return;
    controlBytes_ += b->size();
    control_.push_back(std::move(b));
    if (controlBytes_ > kMaxQueuedControlBytes) {
        module_.log("peer stopped reading: connection closed");
        close();
        return;
    }
    write();
}

void Session::sendFrame(Buffer b)
{
    if (stalled_)
        return;
    // The module's buffer holds at most the peer depth; the oldest waiting frame makes room.
    const uint32_t depth = peerDepth(module_.state());
    while (!frames_.empty() && (frames_.size() >= depth || frameBytes_ + b->size() > kMaxQueuedFrameBytes)) {
        frameBytes_ -= frames_.front()->size();
        frames_.pop_front();
        ++framesDropped_;
    }
    frameBytes_ += b->size();
    frames_.push_back(std::move(b));
    write();
}

void Session::write()
{
    if (writing_ || closed_ || stalled_ || linkHeld_)
        return;
    Buffer next;
    if (!control_.empty()) {
        next = std::move(control_.front());
        control_.pop_front();
        controlBytes_ -= next->size();
    } else if (!frames_.empty()) {
        next = std::move(frames_.front());
        frames_.pop_front();
        frameBytes_ -= next->size();
    } else {
        // All that was held is out: hold again until the next release.
        linkHeld_ = faults_.config().linkBurstMs != 0;
        if (dropping_) {
            module_.log("drop fault: frame limit reached");
            close();
            module_.dropped();
        }
        return;
    }
    writing_ = true;
    std::array<asio::const_buffer, 2> parts { asio::buffer(next->head), asio::buffer(next->payload) };
    if (stallNext_) {
        // The header and half the body, then nothing: the peer waits in the middle of a message.
        stallNext_ = false;
        stalled_ = true;
        const size_t body = next->size() - zoqwire::kHeaderSize;
        const size_t want = zoqwire::kHeaderSize + (body + 1) / 2;
        const size_t fromHead = std::min(want, next->head.size());
        parts = { asio::buffer(next->head.data(), fromHead), asio::buffer(next->payload.data(), want - fromHead) };
        module_.log("stall fault: half a message sent, nothing more");
    }
    asio::async_write(socket_, parts, [self = shared_from_this(), next](const asio::error_code &ec, size_t) {
        self->writing_ = false;
        if (self->closed_)
            return;
        if (ec) {
            self->close();
            return;
        }
        self->write();
    });
}

void Session::startVideo()
{
    if (videoOn_)
        return;
    videoOn_ = true;
    const StreamSettings s = module_.streamSettings();
    std::weak_ptr<Session> weak = shared_from_this();
    asio::io_context &io = module_.io();
    auto inFlight = inFlight_;
    auto sink = [weak, &io, inFlight](OutFrame &&f) {
        // A network thread that falls behind must not let frames pile up in its queue.
        if (inFlight->load() >= kMaxInFlight)
            return;
        ++*inFlight;
        auto frame = std::make_shared<OutFrame>(std::move(f));
        asio::post(io, [weak, frame, inFlight] {
            --*inFlight;
            if (auto self = weak.lock())
                self->onFrame(std::move(*frame));
        });
    };
    workers_.push_back(std::make_unique<VideoWorker>(1, s, faults_.stamps(), sink));
    if (module_.options().channel2)
        workers_.push_back(std::make_unique<VideoWorker>(2, s, faults_.stamps(), sink));
}

void Session::stopVideo()
{
    videoOn_ = false;
    for (auto &w : workers_)
        w->stop();
    workers_.clear();
    frames_.clear();
    frameBytes_ = 0;
}

void Session::onFrame(OutFrame &&f)
{
    if (!videoOn_ || closed_ || dropping_ || muted_)
        return;
    faults_.applyToFrame(f);
    auto out = std::make_shared<Outgoing>();
    if (encodeFrame(MsgType::VideoFrame, std::move(f), *out))
        sendFrame(std::move(out));
    if (faults_.dropDueToFrames()) {
        // Stop producing, let what is queued go out, then hang up.
        dropping_ = true;
        for (auto &w : workers_)
            w->stop();
        write();
    }
}

void Session::startAudio()
{
    if (audioOn_)
        return;
    audioOn_ = true;
    if (!tone_)
        tone_ = std::make_unique<media::ToneGenerator>();
    const std::string &source = module_.options().audioSource;
    if (!source.empty() && !audioIn_) {
        auto in = std::make_unique<AvAudioInput>();
        std::string error;
        if (in->open(source, error)) {
            in->start();
            audioIn_ = std::move(in);
        } else {
            module_.log(error);
        }
    }
    audioNext_ = std::chrono::steady_clock::now() + kAudioBlock;
    audioTimer_.expires_at(audioNext_);
    audioTimer_.async_wait([self = shared_from_this()](const asio::error_code &ec) {
        if (!ec)
            self->audioTick();
    });
}

void Session::audioTick()
{
    if (!audioOn_ || closed_)
        return;
    std::vector<uint8_t> pcm;
    const size_t frames = tone_->framesPerBlock(kAudioBlockMs);
    bool have = true;
    if (!module_.options().audioSource.empty())
        have = audioIn_ && audioIn_->take(frames * media::ToneGenerator::kBytesPerFrame, pcm);
    else
        tone_->generate(frames, pcm);
    uint32_t header[4] = { ++audioBlocks_, faults_.timestamp(FaultSwitch::Clock::now()),
        static_cast<uint32_t>(tone_->settings().sampleRate), static_cast<uint32_t>(media::ToneGenerator::kChannels) };
    if (have) { // a real source that has not caught up yet sends its block at a later tick
        Message m(MsgType::AudioBlock);
        m.addBytes(Tag::Data, pcm.data(), pcm.size()).addBytes(Tag::Record, header, sizeof header);
        send(m);
    }

    const auto now = std::chrono::steady_clock::now();
    audioNext_ += kAudioBlock;
    if (audioNext_ + std::chrono::milliseconds(200) < now)
        audioNext_ = now + kAudioBlock; // the thread stalled: resume the cadence from now
    audioTimer_.expires_at(audioNext_);
    audioTimer_.async_wait([self = shared_from_this()](const asio::error_code &ec) {
        if (!ec)
            self->audioTick();
    });
}

} // namespace emu
