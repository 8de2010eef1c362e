// Starts the module emulator with posix_spawn. QProcess is avoided here on purpose: its way of
// starting children makes ThreadSanitizer report races in whatever threads run afterwards.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

// Runs the emulator as a child process and learns its port from the line it prints. start() passes
// the arguments, reads the child's standard output through a pipe and returns once the listening
// line has come; address() is meaningful after that. stop() ends the child and collects it, and
// the destructor calls it too. pid_ is -1 while there is no child to collect.
extern char **environ;

class SpawnedEmulator {
public:
    explicit SpawnedEmulator(std::vector<std::string> args = {}, int port = 0)
        : args_(std::move(args))
        , want_(port)
    {
    }
    ~SpawnedEmulator() { stop(); }
    // A copy would hold the same pid, and both destructors would signal and wait for it.
    SpawnedEmulator(const SpawnedEmulator &) = delete;
    SpawnedEmulator &operator=(const SpawnedEmulator &) = delete;

    bool start(int timeoutMs = 10000)
    {
        int out[2];
        if (pipe(out) != 0)
            return false;
        std::vector<std::string> all = { ZOQHOX_EMU_PATH, "--address", "127.0.0.1", "--port", std::to_string(want_) };
        all.insert(all.end(), args_.begin(), args_.end());
        std::vector<char *> argv;
        // The pointers lead into the strings of `all`, which must not change until the spawn is
        // done.
        for (auto &a : all)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        // The write end becomes the child's standard output. The parent closes its own copy after
        // the spawn, or it would see no end of file when the child exits.
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        posix_spawn_file_actions_addclose(&fa, out[0]);
        const int rc = posix_spawn(&pid_, argv[0], &fa, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&fa);
        ::close(out[1]);
        if (rc != 0) {
            pid_ = -1;
            ::close(out[0]);
            return false;
        }
        std::string line;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < end) {
            pollfd p { out[0], POLLIN, 0 };
            // Waits in slices of 100 ms, so a silent child cannot hold the loop much past the
            // deadline.
            if (::poll(&p, 1, 100) <= 0)
                continue;
            // Read one byte at a time, so nothing behind the line's end is taken.
            char c;
            // The pipe has ended, so the child will print no more; the wait is given up before the
            // timeout.
            if (::read(out[0], &c, 1) != 1)
                break;
            if (c != '\n') {
                line += c;
                continue;
            }
            const std::string prefix = "listening 127.0.0.1:";
            if (line.rfind(prefix, 0) == 0) {
                port_ = std::stoi(line.substr(prefix.size()));
                ::close(out[0]); // nothing else is read; the emulator's later writes would fail harmlessly
                return port_ > 0;
            }
            line.clear();
        }
        ::close(out[0]);
        stop();
        return false;
    }

    void stop()
    {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGTERM);
        // 50 waits of 100 ms give the child about 5 s to end by itself before SIGKILL. The
        // waitpid() also collects it, so no zombie is left.
        for (int i = 0; i < 50; ++i) {
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

    int port() const { return port_; }
    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

private:
    std::vector<std::string> args_;
    int want_;
    pid_t pid_ = -1;
    int port_ = 0;
};
