// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// A real terminal for a test: one tmux pane on a private server, keys sent in, the screen read
// back, the command's exit status kept after it ends.
#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

class TmuxPane {
public:
    // Runs `command` (a shell command line) in a detached 120x30 pane.
    explicit TmuxPane(const std::string &command)
    {
        char tmpl[] = "/tmp/zoqhox-ctl-tmux-XXXXXX";
        dir_ = ::mkdtemp(tmpl) ? tmpl : "/tmp";
        socket_ = dir_ + "/socket";
        started_
            = run("new-session -d -s t -x 120 -y 30 " + quote(command) + " \\; set-option -t t remain-on-exit on") == 0;
    }
    ~TmuxPane()
    {
        run("kill-server");
        std::remove(socket_.c_str());
        ::rmdir(dir_.c_str());
    }
    TmuxPane(const TmuxPane &) = delete;
    TmuxPane &operator=(const TmuxPane &) = delete;

    bool started() const { return started_; }
    // Text typed as it is.
    void type(const std::string &text) { run("send-keys -t t -l " + quote(text)); }
    // Keys by tmux's names: Enter, C-t, ...
    void keys(const std::string &names) { run("send-keys -t t " + names); }
    std::string screen() { return output("capture-pane -p -t t"); }
    bool ended() { return output("display-message -p -t t '#{pane_dead}'") == "1\n"; }
    int exitStatus() { return std::atoi(output("display-message -p -t t '#{pane_dead_status}'").c_str()); }

    // Polls the screen until `pred` holds or `timeoutMs` passes.
    bool waitForScreen(const std::function<bool(const std::string &)> &pred, int timeoutMs = 10000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            if (pred(screen()))
                return true;
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
    }
    bool waitForText(const std::string &text, int timeoutMs = 10000)
    {
        return waitForScreen([&](const std::string &s) { return s.find(text) != std::string::npos; }, timeoutMs);
    }
    bool waitForEnd(int timeoutMs = 10000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!ended()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
        return true;
    }

    static std::string quote(const std::string &s)
    {
        std::string q = "'";
        for (char c : s)
            q += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return q + "'";
    }

private:
    std::string tmux(const std::string &args) const { return "tmux -f /dev/null -S " + quote(socket_) + " " + args; }
    int run(const std::string &args) const { return std::system((tmux(args) + " >/dev/null 2>&1").c_str()); }
    std::string output(const std::string &args) const
    {
        std::string out;
        if (FILE *p = ::popen((tmux(args) + " 2>/dev/null").c_str(), "r")) {
            char buf[4096];
            while (size_t n = std::fread(buf, 1, sizeof buf, p))
                out.append(buf, n);
            ::pclose(p);
        }
        return out;
    }

    std::string dir_, socket_;
    bool started_ = false;
};
