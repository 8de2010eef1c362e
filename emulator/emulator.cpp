// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "emulator.h"

#include "av_audio_input.h"
#include "av_video_input.h"
#include "serial_tty.h"
#include "session.h"
#include "wire.h"

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <iostream>

namespace emu {

using zoqwire::Message;
using zoqwire::MsgType;
using zoqwire::Tag;

// ---------------------------------------------------------------------------------------------
// Emulator

Emulator::Emulator(asio::io_context &io, const Options &options)
    : io_(io)
    , options_(options)
    , faults_(options.faults)
    , state_(options.id, options.alias)
    , acceptor_(io)
    , udp_(io)
    , abilityTimer_(io)
    , refuseTimer_(io)
{
    state_.setMaxFps(options.maxFps);
    state_.setParams(options.video);
    // Simulated pins and bus are the default; listen() swaps in real ones if asked. gpio() and
    // i2c() dereference these pointers, so they must never be null.
    gpio_ = std::make_unique<StateGpio>(state_);
    i2c_ = std::make_unique<StateI2c>(state_);
}

Emulator::~Emulator()
{
    // Only the slave is closed by hand; uart_ owns the master.
    if (ptySlave_ >= 0)
        ::close(ptySlave_);
}

void Emulator::log(const std::string &line) const
{
    if (options_.verbose)
        std::cerr << "zoqhox-emu: " << line << std::endl;
}

// Binds the sockets, then opens the optional devices, and starts the asynchronous loops last, so a
// failed setup leaves no handler waiting. The caller gets the reason in `error`.
bool Emulator::listen(std::string &error)
{
    asio::error_code ec;
    const auto addr = asio::ip::make_address(options_.address, ec);
    if (ec) {
        error = "bad address " + options_.address;
        return false;
    }
    // With port 0 the TCP port is picked first; the UDP port of the same number may be taken, so
    // try a few times.
    const int attempts = options_.port == 0 ? 20 : 1;
    for (int i = 0; i < attempts; ++i) {
        asio::ip::tcp::acceptor acc(io_);
        // A TCP failure ends the search at once; only a taken UDP port is worth another try, since
        // the next round gets a new TCP port.
        if (!openAcceptor(acc, asio::ip::tcp::endpoint(addr, options_.port), ec)) {
            error = "cannot listen on TCP " + listenText() + ": " + ec.message();
            return false;
        }
        const uint16_t port = acc.local_endpoint().port();
        asio::ip::udp::socket udp(io_);
        asio::ip::udp::endpoint uep(addr, port);
        udp.open(uep.protocol(), ec);
        if (!ec)
            udp.bind(uep, ec);
        if (ec) {
            error = "cannot bind UDP port " + std::to_string(port) + ": " + ec.message();
            continue;
        }
        // Members are set only when both sockets are bound; a failed round closes its own locals.
        // The endpoint holds the real port, so with port 0 refuseFor() comes back on the number
        // clients already know.
        listenEndpoint_ = acc.local_endpoint();
        acceptor_ = std::move(acc);
        udp_ = std::move(udp);
        port_ = port;
        // An earlier round may have left its UDP error here.
        error.clear();
        break;
    }
    // Still 0 when every attempt failed; `error` then holds the last UDP failure.
    if (!port_)
        return false;
    if (options_.serialPty && !openPty(error))
        return false;
    if (!options_.serialDevice.empty() && !openSerialDevice(error))
        return false;
    if (!options_.videoSource.empty() && !probeVideoSource(error))
        return false;
    if (!options_.gpioChip.empty()) {
        auto lines = GpiodLines::open(options_.gpioChip, options_.gpioLines, error);
        if (!lines)
            return false;
        gpio_ = std::move(lines);
    }
    if (!options_.i2cBus.empty()) {
        auto bus = I2cDevBus::open(options_.i2cBus, error);
        if (!bus)
            return false;
        i2c_ = std::move(bus);
    }
    if (!options_.audioSource.empty()) {
        AvAudioInput probe; // only to fail at start, clearly, rather than at the first audio start
        if (!probe.open(options_.audioSource, error))
            return false;
    }
    accept();
    receiveProbe();
    scheduleAbilityChange();
    return true;
}

// An IPv6 address is put in brackets so that its colons cannot be confused with the one before the
// port. Until listen() has bound a port, the requested one is shown, which its own error message
// relies on.
std::string Emulator::listenText() const
{
    const bool v6 = options_.address.find(':') != std::string::npos;
    const std::string host = v6 ? "[" + options_.address + "]" : options_.address;
    return host + ":" + std::to_string(port_ ? port_ : options_.port);
}

void Emulator::shutdown()
{
    if (stopped_)
        return;
    // Set before anything is closed: handlers that still run see it and do not start again, and
    // refuseFor() can no longer arm its timer.
    stopped_ = true;
    asio::error_code ec;
    acceptor_.close(ec);
    udp_.close(ec);
    abilityTimer_.cancel();
    refuseTimer_.cancel();
    if (uart_)
        uart_->close(ec);
    // The copy keeps each session alive through its close() and the loop valid while
    // sessionEnded() erases from the set.
    auto sessions = sessions_;
    for (const auto &s : sessions)
        s->close();
    sessions_.clear();
}

void Emulator::accept()
{
    acceptor_.async_accept([this](const asio::error_code &ec, asio::ip::tcp::socket socket) {
        // The is_open() test covers a connection accepted just before refuseFor() closed the port:
        // its handler runs with success, yet the socket is dropped and the loop ends. Going on
        // would leave a second accept loop once the port reopens.
        if (stopped_ || !acceptor_.is_open() || ec == asio::error::operation_aborted)
            return; // shut down, or refusing for a while: refuseFor() listens again
        if (!ec) {
            asio::error_code ignored;
            socket.set_option(asio::ip::tcp::no_delay(true), ignored);
            log("connection from " + socket.remote_endpoint(ignored).address().to_string());
            startSession(std::move(socket));
        }
        accept();
    });
}

void Emulator::startSession(asio::ip::tcp::socket socket)
{
    auto s = std::make_shared<Session>(*this, std::move(socket));
    // Entered before start(), so that a session ending within start() is found by sessionEnded().
    sessions_.insert(s);
    s->start();
}

void Emulator::setFaults(const FaultConfig &faults)
{
    // Stored first, so that a drop set off while the sessions take the change already sees the new
    // refuseForMs.
    faults_ = faults;
    // A copy: a session that resumes reading may handle a request that ends it.
    const auto sessions = sessions_;
    for (const auto &s : sessions)
        s->faultsChanged(faults);
}

void Emulator::dropAll()
{
    log("drop: every connection closed");
    // Copied because sessionEnded() erases from the set.
    const auto sessions = sessions_;
    for (const auto &s : sessions)
        s->close();
    // Called once after all sessions are closed, so refuseForMs applies to this drop as to one
    // made by a fault.
    dropped();
}

void Emulator::sessionEnded(const std::shared_ptr<Session> &s)
{
    sessions_.erase(s);
}

// Stops at the first step that fails and leaves its reason in `ec`. Shared by listen() and
// refuseFor(), so the port reopens with the same options it started with.
bool Emulator::openAcceptor(asio::ip::tcp::acceptor &acc, const asio::ip::tcp::endpoint &ep, asio::error_code &ec)
{
    acc.open(ep.protocol(), ec);
    if (!ec)
        acc.set_option(asio::ip::tcp::acceptor::reuse_address(true), ec);
    if (!ec)
        acc.bind(ep, ec);
    if (!ec)
        acc.listen(asio::socket_base::max_listen_connections, ec);
    return !ec;
}

void Emulator::dropped()
{
    // Already refusing: a second drop does not lengthen the reboot.
    if (faults_.refuseForMs && acceptor_.is_open())
        refuseFor(faults_.refuseForMs);
}

// Closes only the listening socket; open sessions go on. The timer handler builds a new acceptor
// and restarts the accept loop that ended when the old one closed. A new call replaces the running
// time: 5000 ms asked for 2 s into a wait of 10 s reopens the port 7 s after the first call.
void Emulator::refuseFor(uint32_t ms)
{
    if (stopped_)
        return;
    // A closed port answers connects with a reset, as a module that is still starting does.
    log("refusing connections for " + std::to_string(ms) + " ms");
    asio::error_code ec;
    acceptor_.close(ec);
    // Setting the expiry cancels a pending wait, whose handler then gets an error and returns. One
    // already queued with success is caught by the expiry test below.
    refuseTimer_.expires_after(std::chrono::milliseconds(ms));
    refuseTimer_.async_wait([this](const asio::error_code &wait) {
        // Set again while this handler was queued: the later time counts.
        if (wait || stopped_ || refuseTimer_.expiry() > asio::steady_timer::clock_type::now())
            return;
        asio::ip::tcp::acceptor acc(io_);
        asio::error_code open;
        // On failure the port stays closed until another refuseFor() tries again. The message
        // skips log() so that it shows without verbose.
        if (!openAcceptor(acc, listenEndpoint_, open)) {
            std::cerr << "zoqhox-emu: cannot listen again on " << listenText() << ": " << open.message() << std::endl;
            return;
        }
        acceptor_ = std::move(acc);
        // Back from its reboot with the stream settings it starts with.
        state_.setParams(options_.video);
        log("accepting connections again");
        accept();
    });
}

// Keeps one receive pending. The buffer and the sender's address are members because the operation
// fills them after this method has returned, and the answer is sent before the next receive can
// overwrite them.
void Emulator::receiveProbe()
{
    udp_.async_receive_from(asio::buffer(probeBuffer_), probeSender_, [this](const asio::error_code &ec, size_t n) {
        if (stopped_)
            return;
        if (!ec) {
            Message probe;
            uint32_t nonce = 0;
            // Without allowLan only probes from this machine are answered. Datagrams that fail a
            // check get no reply at all.
            const bool fromPermitted = options_.allowLan || probeSender_.address().is_loopback();
            if (fromPermitted && zoqwire::decode(probeBuffer_.data(), n, probe) == zoqwire::Error::Ok
                && probe.type == MsgType::Probe && probe.getU32(Tag::Nonce, nonce)) {
                // The nonce is sent back unchanged so that the asker can match the answer to its
                // probe. port_ is the bound port, not the requested one, which may be 0.
                Message answer(MsgType::Answer);
                answer.addU32(Tag::Nonce, nonce)
                    .addU32(Tag::Id, state_.id())
                    .addText(Tag::Alias, state_.alias())
                    .addText(Tag::Address, options_.address)
                    .addU32(Tag::Port, port_);
                const std::vector<uint8_t> bytes = answer.encode();
                asio::error_code ignored;
                udp_.send_to(asio::buffer(bytes), probeSender_, 0, ignored);
            }
        }
        // Goes on after a receive error too; only shutdown ends the loop.
        receiveProbe();
    });
}

void Emulator::scheduleAbilityChange()
{
    // An interval of 0 turns the changes off.
    if (!options_.abilityChangeMs)
        return;
    abilityTimer_.expires_after(std::chrono::milliseconds(options_.abilityChangeMs));
    abilityTimer_.async_wait([this](const asio::error_code &ec) {
        if (ec || stopped_)
            return;
        // `moved` tells whether the switch also changed the stream parameters. If so, the sessions
        // get the new settings before the notice that tells clients to look at them.
        const bool moved = state_.toggleCapabilities();
        log(std::string("capability set ") + (state_.alternateCapabilities() ? "alternate" : "standard"));
        broadcastNotice(POLL_ABILITY_CHANGED);
        if (moved) {
            streamSettingsChanged();
            broadcastNotice(POLL_PARAM_CHANGED);
        }
        scheduleAbilityChange();
    });
}

// Puts together what the client can change (parameters and controls) and what is fixed by the
// options. It is a fresh snapshot, so callers must ask again after state_ changes.
StreamSettings Emulator::streamSettings() const
{
    StreamSettings s;
    s.params = state_.params();
    s.controls = effectiveControls(state_);
    s.load.jpegQuality = options_.jpegQuality;
    s.load.detailed = options_.detailedPattern;
    s.load.source = options_.videoSource;
    return s;
}

void Emulator::broadcastNotice(int event)
{
    // A copy: a peer that stopped reading is hung up on while its notice is queued.
    const auto sessions = sessions_;
    for (const auto &s : sessions)
        s->notice(event);
}

void Emulator::streamSettingsChanged()
{
    const StreamSettings s = streamSettings();
    for (const auto &session : sessions_)
        session->settingsChanged(s);
}

bool Emulator::openPty(std::string &error)
{
    int master = -1, slave = -1;
    char name[256] = {};
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) {
        error = std::string("openpty failed: ") + std::strerror(errno);
        return false;
    }
    // Raw bytes both ways; the terminal program on the other end chooses its own settings.
    termios t {};
    if (::tcgetattr(slave, &t) == 0) {
        ::cfmakeraw(&t);
        ::tcsetattr(slave, TCSANOW, &t);
    }
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave, F_SETFD, FD_CLOEXEC);
    // Keeping the slave open means the master does not see a hang-up between terminal programs.
    ptySlave_ = slave;
    // From here the descriptor is closed by uart_. Reads go through asio, while serialOut() writes
    // to it directly, which is why it was made non-blocking.
    uart_ = std::make_unique<asio::posix::stream_descriptor>(io_, master);
    // Printed even without verbose: the system picks the name, and the user needs it to attach a
    // terminal.
    std::cerr << "serial-pty " << name << std::endl;
    readUart();
    return true;
}

bool Emulator::openSerialDevice(std::string &error)
{
    auto tty = std::make_unique<SerialTty>();
    if (!tty->open(options_.serialDevice, error) || !tty->apply(state_.serial(), error))
        return false;
    // stream_descriptor closes what it is given, so it gets a duplicate; tty_ keeps its own
    // descriptor for later apply() calls.
    uart_ = std::make_unique<asio::posix::stream_descriptor>(io_, ::dup(tty->fd()));
    tty_ = std::move(tty);
    log("serial device " + options_.serialDevice);
    readUart();
    return true;
}

bool Emulator::probeVideoSource(std::string &error)
{
    // Opened once to learn what it delivers; each stream opens its own while it runs.
    AvVideoInput probe;
    if (!probe.open(options_.videoSource, error))
        return false;
    const AvVideoInput::Info &i = probe.info();
    // Anything but YUYV is announced as MJPEG.
    const int32_t native = i.native == AvVideoInput::Native::Yuyv ? ZOQ_FORMAT_YUYV : ZOQ_FORMAT_MJPEG;
    state_.useSource(resolutionCode(static_cast<uint32_t>(i.width), static_cast<uint32_t>(i.height)),
        static_cast<uint32_t>(i.fps), native);
    log("video source " + options_.videoSource + ": " + std::to_string(i.width) + "x" + std::to_string(i.height)
        + " at " + std::to_string(i.fps) + " fps");
    return true;
}

// Only a real device can refuse; with a pseudo-terminal or the loopback there is nothing to set,
// so the answer is true.
bool Emulator::serialSettingsChanged()
{
    if (!tty_)
        return true;
    std::string error;
    if (tty_->apply(state_.serial(), error))
        return true;
    std::cerr << "zoqhox-emu: " << error << std::endl;
    return false;
}

// Hands each chunk to every session, and reads again only after that because uartBuffer_ is
// reused. An error ends the loop for good.
void Emulator::readUart()
{
    uart_->async_read_some(asio::buffer(uartBuffer_), [this](const asio::error_code &ec, size_t n) {
        if (ec || stopped_)
            return;
        const auto sessions = sessions_; // as in broadcastNotice
        for (const auto &s : sessions)
            s->serialIn(uartBuffer_.data(), n);
        readUart();
    });
}

// With a far end attached the bytes go there and `from` is not used; replies come back to all
// sessions through readUart(). Without one, only the sending session gets its bytes back.
void Emulator::serialOut(const uint8_t *data, size_t n, Session *from)
{
    if (uart_) {
        // A terminal that nobody reads fills up; drop rather than stall the module.
        const ssize_t w = ::write(uart_->native_handle(), data, n);
        (void)w;
        return;
    }
    // Without a terminal the UART's lines are looped back: what is sent comes back.
    if (from)
        from->serialIn(data, n);
}

} // namespace emu
