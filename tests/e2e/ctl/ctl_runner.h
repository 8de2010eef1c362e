// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Runs the zoqhox-ctl program as a child, with its output in files so that nothing blocks.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Spawns the command-line program with its standard output and error sent to files, so a child
// that prints a lot cannot fill a pipe and stall, and a test can read the text while the child
// still runs. The CtlProcess constructor starts the child, outSoFar() and signal() act on it
// during the run, and wait() reaps it and gathers exit code and text. runCtl() joins these steps
// for a command that ends by itself. The destructor removes the output files, so results are
// copied out first.
extern char **environ;

struct CtlResult {
    int exitCode = -1; // -1: killed or did not start
    std::string out, err;
};

class CtlProcess {
public:
    // `env` entries ("NAME=value") are added to this process's environment.
    CtlProcess(std::vector<std::string> args, std::vector<std::string> env = {})
    {
        // mkdtemp() writes the chosen name over the X's, so this has to be a writable array and
        // not a pointer to a literal.
        char tmpl[] = "/tmp/zoqhox-ctl-test-XXXXXX";
        dir_ = ::mkdtemp(tmpl) ? tmpl : "/tmp";
        std::vector<std::string> all { ZOQHOX_CTL_PATH };
        all.insert(all.end(), args.begin(), args.end());
        // These pointers lead into the strings of `all`, which must not change or go away before
        // the spawn.
        std::vector<char *> argv;
        for (auto &a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> envStore;
        for (char **e = environ; *e; ++e)
            envStore.emplace_back(*e);
        envStore.insert(envStore.end(), env.begin(), env.end());
        std::vector<char *> envp;
        for (auto &e : envStore)
            envp.push_back(e.data());
        envp.push_back(nullptr);

        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(
            &fa, STDOUT_FILENO, (dir_ + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(
            &fa, STDERR_FILENO, (dir_ + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (::posix_spawn(&pid_, argv[0], &fa, nullptr, argv.data(), envp.data()) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&fa);
    }
    ~CtlProcess()
    {
        // Reached with a live child when a failed ASSERT leaves the test before wait().
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        std::remove((dir_ + "/out").c_str());
        std::remove((dir_ + "/err").c_str());
        ::rmdir(dir_.c_str());
    }
    CtlProcess(const CtlProcess &) = delete;
    CtlProcess &operator=(const CtlProcess &) = delete;

    std::string outSoFar() const { return readFile(dir_ + "/out"); }
    void signal(int sig)
    {
        if (pid_ > 0)
            ::kill(pid_, sig);
    }
    // Waits for the end (killing the child after `timeoutMs`) and collects its output.
    CtlResult wait(int timeoutMs = 60000)
    {
        CtlResult r;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (pid_ > 0) {
            int status = 0;
            const pid_t w = ::waitpid(pid_, &status, WNOHANG);
            if (w == pid_) {
                // A child ended by a signal has no exit status; -1 keeps it apart from the codes 0
                // to 255.
                r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                pid_ = -1;
                break;
            }
            if (w < 0 && errno != EINTR)
                break;
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, nullptr, 0);
                pid_ = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // On a timeout this is what the child wrote before it was killed.
        r.out = readFile(dir_ + "/out");
        r.err = readFile(dir_ + "/err");
        return r;
    }

    static std::string readFile(const std::string &path)
    {
        std::ifstream f(path, std::ios::binary);
        std::ostringstream s;
        s << f.rdbuf();
        return s.str();
    }

private:
    std::string dir_;
    // Back to -1 once wait() has reaped the child, so that no later signal hits a reused process
    // id.
    pid_t pid_ = -1;
};

inline CtlResult runCtl(std::vector<std::string> args, std::vector<std::string> env = {}, int timeoutMs = 60000)
{
    CtlProcess p(std::move(args), std::move(env));
    return p.wait(timeoutMs);
}
