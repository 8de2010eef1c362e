// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Processes for the gateway's end-to-end tests, all on loopback: the gateway itself, a private
// mosquitto broker, and the clients that check the results (mosquitto_sub, mosquitto_pub, ffprobe,
// gst-launch-1.0). Each child writes into files of its own temporary folder, so nothing blocks.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

extern char **environ;

namespace gwtest {

using Clock = std::chrono::steady_clock;

inline std::string readFile(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

inline void writeFile(const std::string &path, const std::string &text, mode_t mode = 0600)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    ::chmod(path.c_str(), mode);
}

// A folder removed with everything in it at the end of the test.
class TempDir {
public:
    TempDir()
    {
        char tmpl[] = "/tmp/zoqhox-gateway-test-XXXXXX";
        path_ = ::mkdtemp(tmpl) ? tmpl : "";
    }
    ~TempDir()
    {
        std::error_code ignored;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::string &path() const { return path_; }
    std::string file(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

inline bool waitFor(const std::function<bool()> &done, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// A loopback TCP port that was free a moment ago.
inline int freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

inline bool canConnect(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

class Child {
public:
    Child(const std::string &program, std::vector<std::string> args, const std::string &dir, const std::string &tag)
        : out_(dir + "/" + tag + ".out")
        , err_(dir + "/" + tag + ".err")
    {
        std::vector<std::string> all { program };
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char *> argv;
        for (auto &a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&fa, STDOUT_FILENO, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&fa, STDERR_FILENO, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (::posix_spawnp(&pid_, argv[0], &fa, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&fa);
    }
    ~Child() { kill(SIGKILL); }
    Child(const Child &) = delete;
    Child &operator=(const Child &) = delete;

    std::string out() const { return readFile(out_); }
    std::string err() const { return readFile(err_); }
    bool running()
    {
        reap(false);
        return pid_ > 0;
    }
    void signal(int sig)
    {
        if (pid_ > 0)
            ::kill(pid_, sig);
    }
    void kill(int sig)
    {
        signal(sig);
        reap(true);
    }
    // Waits up to `timeoutMs` for the end; -1 when it had to be killed or ended by a signal.
    int wait(int timeoutMs)
    {
        if (!waitFor([this] { return !running(); }, timeoutMs))
            kill(SIGKILL);
        return exitCode_;
    }

private:
    void reap(bool block)
    {
        if (pid_ <= 0)
            return;
        int status = 0;
        const pid_t w = ::waitpid(pid_, &status, block ? 0 : WNOHANG);
        if (w == pid_) {
            exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            pid_ = -1;
        }
    }

    std::string out_, err_;
    pid_t pid_ = -1;
    int exitCode_ = -1;
};

// A private mosquitto on a free loopback port; `extra` lines go into its configuration.
class Broker {
public:
    explicit Broker(const TempDir &dir, const std::string &extra = "allow_anonymous true\n", int port = 0)
        : port_(port ? port : freePort())
    {
        const std::string conf = dir.file("mosquitto-" + std::to_string(port_) + ".conf");
        // Started as root, mosquitto would become the mosquitto user, who cannot read the test's files.
        const passwd *me = ::getpwuid(::getuid());
        writeFile(conf,
            "user " + std::string(me ? me->pw_name : "root")
                + "\n"
                  "persistence false\n"
                  "log_dest stderr\n"
                  "listener "
                + std::to_string(port_) + " 127.0.0.1\n" + extra);
        child_ = std::make_unique<Child>(
            "mosquitto", std::vector<std::string> { "-c", conf }, dir.path(), "mosquitto-" + std::to_string(port_));
    }
    bool ready()
    {
        return waitFor([this] { return canConnect(port_); }, 5000);
    }
    int port() const { return port_; }
    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
    Child &child() { return *child_; }

private:
    int port_;
    std::unique_ptr<Child> child_;
};

// mosquitto_sub printing "topic payload" lines.
class Subscriber {
public:
    Subscriber(const TempDir &dir, int port, std::vector<std::string> topics, std::vector<std::string> extra = {})
    {
        std::vector<std::string> args { "-h", "127.0.0.1", "-p", std::to_string(port), "-v" };
        for (const std::string &t : topics) {
            args.push_back("-t");
            args.push_back(t);
        }
        args.insert(args.end(), extra.begin(), extra.end());
        child_ = std::make_unique<Child>("mosquitto_sub", args, dir.path(), "sub-" + std::to_string(++count()));
    }
    std::string text() const { return child_->out(); }
    bool has(const std::string &line) const { return text().find(line + "\n") != std::string::npos; }
    bool waitLine(const std::string &line, int timeoutMs) const
    {
        return waitFor([&] { return has(line); }, timeoutMs);
    }
    Child &child() { return *child_; }

private:
    static int &count()
    {
        static int n = 0;
        return n;
    }
    std::unique_ptr<Child> child_;
};

inline int publish(const TempDir &dir, int port, const std::string &topic, const std::string &payload,
    std::vector<std::string> extra = {})
{
    std::vector<std::string> args { "-h", "127.0.0.1", "-p", std::to_string(port), "-q", "1", "-t", topic, "-m",
        payload };
    args.insert(args.end(), extra.begin(), extra.end());
    Child pub("mosquitto_pub", args, dir.path(), "pub");
    return pub.wait(10000);
}

// The gateway under test; the RTSP server takes a free port, read back from its log.
class GatewayProcess {
public:
    GatewayProcess(const TempDir &dir, std::vector<std::string> args)
    {
        bool listen = false;
        for (const std::string &a : args)
            listen = listen || a == "--rtsp-listen";
        if (!listen) {
            args.push_back("--rtsp-listen");
            args.push_back("127.0.0.1:0");
        }
        child_ = std::make_unique<Child>(ZOQHOX_GATEWAY_PATH, args, dir.path(), "gateway-" + std::to_string(++count()));
    }
    // A sanitizer's report fails the test whose gateway wrote it, however the gateway ended.
    ~GatewayProcess()
    {
        stop();
        EXPECT_EQ(sanitizerReport(), "");
    }
    // Waits for the RTSP address of module `name` in the log.
    std::string rtspUrl(const std::string &name, int timeoutMs = 5000)
    {
        const std::regex re("RTSP at (rtsp://[^ \n]+/" + name + ")\n");
        std::smatch m;
        std::string log;
        waitFor(
            [&] {
                log = child_->err();
                return std::regex_search(log, m, re);
            },
            timeoutMs);
        return m.empty() ? std::string() : m[1].str();
    }
    bool waitLog(const std::string &text, int timeoutMs)
    {
        return waitFor([&] { return log().find(text) != std::string::npos; }, timeoutMs);
    }
    std::string log() const { return child_->err(); }
    // The first report of AddressSanitizer, LeakSanitizer, UBSan or ThreadSanitizer in the log.
    std::string sanitizerReport() const
    {
        static const std::regex report("(ERROR: (Address|Leak)Sanitizer|WARNING: ThreadSanitizer|runtime error: )");
        const std::string text = log();
        std::smatch m;
        if (!std::regex_search(text, m, report))
            return {};
        return text.substr(static_cast<size_t>(m.position(0)), 4000);
    }
    // SIGTERM and the exit status (a sanitizer's report makes it non-zero).
    int stop()
    {
        if (!child_->running())
            return child_->wait(0);
        child_->signal(SIGTERM);
        return child_->wait(10000);
    }
    Child &child() { return *child_; }

private:
    static int &count()
    {
        static int n = 0;
        return n;
    }
    std::unique_ptr<Child> child_;
};

} // namespace gwtest
