// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Network front of the module emulator: TCP sessions speaking the wire format, a UDP discovery
// responder on the same port number, an optional pseudo-terminal as the UART's other end.
// Everything but the video workers runs on one io_context thread.
#pragma once

#include "faults.h"
#include "io_backends.h"
#include "module_state.h"
#include "options.h"
#include "video_worker.h"

#include <asio.hpp>

#include <array>
#include <chrono>
#include <memory>
#include <set>
#include <string>

namespace emu {

class SerialTty;
class Session;

class Emulator {
public:
    Emulator(asio::io_context &io, const Options &options);
    ~Emulator();

    // Binds TCP and UDP; false with `error` set when either fails.
    bool listen(std::string &error);
    uint16_t port() const { return port_; }
    std::string listenText() const;
    // Closes everything so that io_context::run returns.
    void shutdown();
    // Serves one connection already made (accepted, or handed in by a test harness).
    void startSession(asio::ip::tcp::socket socket);

    // The fault switches, as set at start or since on the control port.
    const FaultConfig &faults() const { return faults_; }
    // New switches for every connection from now on, and for those that are open.
    void setFaults(const FaultConfig &faults);
    // Hangs up every connection, as a drop fault does (the refusal that follows included).
    void dropAll();
    // Closes the port for `ms`, as a rebooting module; it comes back with its starting video settings.
    void refuseFor(uint32_t ms);

    // Used by sessions (io thread only).
    ModuleState &state() { return state_; }
    GpioBackend &gpio() { return *gpio_; }
    I2cBackend &i2c() { return *i2c_; }
    const Options &options() const { return options_; }
    asio::io_context &io() { return io_; }
    StreamSettings streamSettings() const;
    void broadcastNotice(int event);
    void streamSettingsChanged();
    void serialOut(const uint8_t *data, size_t n, Session *from);
    // The client changed the serial settings; a real device takes them. False when it refuses.
    bool serialSettingsChanged();
    void sessionEnded(const std::shared_ptr<Session> &s);
    // A drop fault fired: with --refuse-for-seconds the port stops accepting for that long.
    void dropped();
    void log(const std::string &line) const;

private:
    void accept();
    void receiveProbe();
    void scheduleAbilityChange();
    bool openPty(std::string &error);
    bool openAcceptor(asio::ip::tcp::acceptor &acc, const asio::ip::tcp::endpoint &ep, asio::error_code &ec);
    bool openSerialDevice(std::string &error);
    bool probeVideoSource(std::string &error);
    void readUart();

    asio::io_context &io_;
    Options options_;
    FaultConfig faults_;
    ModuleState state_;
    asio::ip::tcp::acceptor acceptor_;
    asio::ip::udp::socket udp_;
    asio::steady_timer abilityTimer_;
    asio::steady_timer refuseTimer_;
    asio::ip::tcp::endpoint listenEndpoint_;
    std::set<std::shared_ptr<Session>> sessions_;
    uint16_t port_ = 0;
    bool stopped_ = false;
    std::array<uint8_t, 2048> probeBuffer_ {};
    asio::ip::udp::endpoint probeSender_;
    // The UART's far end: a pseudo-terminal's master or a real serial device.
    std::unique_ptr<asio::posix::stream_descriptor> uart_;
    int ptySlave_ = -1;
    std::unique_ptr<SerialTty> tty_;
    std::unique_ptr<GpioBackend> gpio_;
    std::unique_ptr<I2cBackend> i2c_;
    std::array<uint8_t, 4096> uartBuffer_ {};
};

} // namespace emu
