// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "control_port.h"

#include "control_line.h"
#include "emulator.h"

namespace emu {

namespace {

    // A test or two and a person at a terminal; more than this is not someone we serve.
    constexpr size_t kMaxConnections = 8;

} // namespace

// One connection: a line in, its answer out, then the next line.
class ControlPort::Connection : public std::enable_shared_from_this<Connection> {
public:
    // The buffer's size limit enforces the line limit: MaxControlLine bytes plus one for the
    // newline. Once it is full with no newline in it, the read in readLine() ends with not_found.
    Connection(ControlPort &port, asio::ip::tcp::socket socket)
        : port_(port)
        , socket_(std::move(socket))
        , input_(MaxControlLine + 1)
    {
    }

    // Reading and answering alternate: the next read starts from answer()'s write handler, so one
    // operation is pending at a time. shared_from_this() needs a shared_ptr owner, so neither can
    // be called from the constructor.
    void readLine()
    {
        asio::async_read_until(
            socket_, input_, '\n', [self = shared_from_this()](const asio::error_code &ec, size_t n) {
                // A handler may already be queued with success when close() runs, so the flag is
                // checked as well as the error code.
                if (self->closed_)
                    return;
                if (ec == asio::error::not_found) {
                    self->answer("error: line too long", true);
                    return;
                }
                // End of input lands here too; an unfinished last line is dropped, not executed.
                if (ec) {
                    self->close();
                    return;
                }
                // `n` counts up to and including the newline, but the buffer may hold more. If
                // "a\nb\n" arrives at once, n is 2 and "b\n" stays for the next readLine(). The
                // text is copied before consume() gives up the bytes.
                std::string line(
                    asio::buffers_begin(self->input_.data()), asio::buffers_begin(self->input_.data()) + n);
                self->input_.consume(n);
                self->answer(self->port_.execute(line), false);
            });
    }

    // Sends `text` as one line, then reads the next or hangs up.
    void answer(const std::string &text, bool thenClose)
    {
        // The write refers to this memory until it completes, so the text lives in a member and
        // not in a local.
        reply_ = text + "\n";
        asio::async_write(
            socket_, asio::buffer(reply_), [self = shared_from_this(), thenClose](const asio::error_code &ec, size_t) {
                if (self->closed_)
                    return;
                if (ec || thenClose)
                    self->close();
                else
                    self->readLine();
            });
    }

    void close()
    {
        if (closed_)
            return;
        // Set before ended() drops the port's reference, so a second call or a late handler does
        // nothing.
        closed_ = true;
        asio::error_code ignored;
        socket_.close(ignored);
        port_.ended(shared_from_this());
    }

private:
    ControlPort &port_;
    asio::ip::tcp::socket socket_;
    asio::streambuf input_;
    std::string reply_;
    bool closed_ = false;
};

ControlPort::ControlPort(asio::io_context &io, Emulator &module)
    : module_(module)
    , acceptor_(io)
{
}

ControlPort::~ControlPort()
{
    shutdown();
}

bool ControlPort::listen(const std::string &moduleAddress, uint16_t port, std::string &error)
{
    asio::error_code ec;
    const auto module = asio::ip::make_address(moduleAddress, ec);
    // An address that does not parse falls back to IPv4 loopback; reporting it is left to
    // Emulator::listen().
    const asio::ip::address loopback = !ec && module.is_v6() ? asio::ip::address(asio::ip::address_v6::loopback())
                                                             : asio::ip::address(asio::ip::address_v4::loopback());
    const asio::ip::tcp::endpoint ep(loopback, port);
    // open() overwrites `ec`, so a parse error from above does not reach the checks below.
    acceptor_.open(ep.protocol(), ec);
    if (!ec)
        acceptor_.set_option(asio::ip::tcp::acceptor::reuse_address(true), ec);
    if (!ec)
        acceptor_.bind(ep, ec);
    if (!ec)
        acceptor_.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        error = "cannot listen for control on " + loopback.to_string() + ": " + ec.message();
        return false;
    }
    accept();
    return true;
}

std::string ControlPort::listenText() const
{
    asio::error_code ec;
    // Asks the socket, not the caller's number, so a port chosen by the system for 0 is shown.
    // Empty when not listening.
    const auto ep = acceptor_.local_endpoint(ec);
    if (ec)
        return {};
    const std::string host = ep.address().is_v6() ? "[" + ep.address().to_string() + "]" : ep.address().to_string();
    return host + ":" + std::to_string(ep.port());
}

void ControlPort::shutdown()
{
    if (stopped_)
        return;
    stopped_ = true;
    asio::error_code ec;
    acceptor_.close(ec);
    // close() calls ended(), which erases from the set; looping over the set itself would
    // invalidate the iterator.
    const auto connections = connections_;
    for (const auto &c : connections)
        c->close();
}

void ControlPort::accept()
{
    acceptor_.async_accept([this](const asio::error_code &ec, asio::ip::tcp::socket socket) {
        if (stopped_ || ec == asio::error::operation_aborted)
            return;
        asio::error_code peer;
        // `peer` is tested last because remote_endpoint() has to run first to set it. A socket
        // that fails the test is closed unanswered when the handler returns.
        const bool loopback = !ec && socket.remote_endpoint(peer).address().is_loopback() && !peer;
        if (loopback) {
            auto c = std::make_shared<Connection>(*this, std::move(socket));
            if (connections_.size() >= kMaxConnections) {
                // Not entered in the set, so it takes no slot; the pending write's handler keeps
                // it alive until the error line is sent.
                c->answer("error: too many control connections", true);
            } else {
                connections_.insert(c);
                c->readLine();
            }
        }
        accept();
    });
}

void ControlPort::ended(const std::shared_ptr<Connection> &c)
{
    connections_.erase(c);
}

std::string ControlPort::execute(const std::string &line)
{
    // The switches in force go in, and for a Faults command a whole configuration comes out that
    // replaces them.
    const ControlCommand c = parseControlLine(line, module_.faults());
    switch (c.kind) {
    case ControlCommand::Kind::Faults:
        module_.setFaults(c.faults);
        break;
    case ControlCommand::Kind::Drop:
        module_.dropAll();
        break;
    case ControlCommand::Kind::Refuse:
        module_.refuseFor(c.refuseMs);
        break;
    case ControlCommand::Kind::Help:
        return "ok " + c.text;
    case ControlCommand::Kind::Error:
        return "error: " + c.text;
    }
    // Help and errors have returned by now, so only commands that changed something are logged.
    // For a line of nothing but line ends the search gives npos, and npos + 1 is 0: an empty text.
    module_.log("control: " + line.substr(0, line.find_last_not_of("\r\n") + 1));
    return "ok";
}

} // namespace emu
