// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// One client connection of the module emulator: reads requests, answers them, streams video,
// audio and serial bytes, and plays the fault switches, which may change while it runs. Runs on
// the io_context thread.
#pragma once

#include "faults.h"
#include "frame_source.h"
#include "outgoing.h"
#include "video_worker.h"
#include "wire.h"

#include <asio.hpp>

#include <array>
#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace media {
class ToneGenerator;
}

namespace emu {

class AvAudioInput;
class Emulator;

class Session : public std::enable_shared_from_this<Session> {
public:
    Session(Emulator &module, asio::ip::tcp::socket socket);
    ~Session();

    void start();
    void close();
    bool closed() const { return closed_; }

    void notice(int event);
    void serialIn(const uint8_t *data, size_t n);
    void settingsChanged(const StreamSettings &s);
    // The fault switches were set while the connection is open; what changed counts from now.
    void faultsChanged(const FaultConfig &faults);

private:
    using Buffer = std::shared_ptr<const Outgoing>;

    void read();
    // Handles every whole request received; false when reading is to stop (the connection closed,
    // or the stop-reading fault holds).
    bool consume();
    void resumeReading();
    void handle(const zoqwire::Message &m);
    // One request's message, its reply and what follows the reply.
    struct Request {
        const zoqwire::Message &m;
        zoqwire::Message &reply;
        std::vector<int> &notices;
        std::vector<Buffer> &after;
        int32_t value = 0;
        int32_t index = 0;
        bool hasValue = false;
        bool hasIndex = false;
    };
    int dispatch(
        const zoqwire::Message &m, zoqwire::Message &reply, std::vector<int> &notices, std::vector<Buffer> &after);
    // Each family answers its own requests and leaves the others (nullopt).
    std::optional<int> dispatchSystem(Request &r);
    std::optional<int> dispatchVideo(Request &r);
    std::optional<int> dispatchAudio(Request &r);
    std::optional<int> dispatchSerial(Request &r);
    std::optional<int> dispatchIo(Request &r);
    int paramsChange(Request &r, int status);
    int serialChange(Request &r, const SerialSettings &before, int status);
    void send(const zoqwire::Message &m);
    void queueControl(Buffer b);
    void sendFrame(Buffer b);
    void write();
    void onFrame(OutFrame &&f);
    void startVideo();
    void stopVideo();
    void startAudio();
    void audioTick();
    void startFaultTimers();
    void armDropTimer();
    void scheduleBurst();
    void scheduleLinkRelease();
    Buffer picture(uint32_t resolution);

    Emulator &module_;
    asio::ip::tcp::socket socket_;
    FaultSwitch faults_;
    bool muted_; // the stop-answering fault holds: nothing more is sent
    zoqwire::StreamReader reader_;
    std::array<uint8_t, 64 * 1024> readBuffer_ {};
    std::deque<Buffer> control_;
    std::deque<Buffer> frames_;
    size_t frameBytes_ = 0;
    size_t controlBytes_ = 0;
    bool writing_ = false;
    bool closed_ = false;
    bool readPaused_ = false; // the stop-reading fault left the input unread
    bool dropping_ = false; // the drop fault fired: close once the queue is written
    bool stallNext_ = false; // the stall fault fired: the next message goes out half-way
    bool stalled_ = false; // half a message went out: nothing more is sent
    uint64_t framesDropped_ = 0;

    bool videoOn_ = false;
    std::vector<std::unique_ptr<VideoWorker>> workers_;
    std::shared_ptr<std::atomic<int>> inFlight_;
    bool audioOn_ = false;
    asio::steady_timer audioTimer_;
    std::chrono::steady_clock::time_point audioNext_;
    std::unique_ptr<media::ToneGenerator> tone_;
    std::unique_ptr<AvAudioInput> audioIn_; // with --audio-source
    uint32_t audioBlocks_ = 0;
    asio::steady_timer dropTimer_;
    asio::steady_timer burstTimer_;
    asio::steady_timer linkTimer_;
    bool linkHeld_ = false; // the link-burst fault holds what is queued until its next release
    bool serialOn_ = false;
    std::unique_ptr<FrameSource> pictures_;
};

} // namespace emu
