// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The gateway's settings: the command line and the config file, checked before anything starts.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace gw {

// Bad settings: one line, exit status 2, nothing started.
struct SettingsError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct ModuleSettings {
    std::string name; // topics and RTSP path; empty: the module's id, learnt when it first answers
    std::string address; // ADDR[:PORT], as the library takes it
    bool video = true;
    bool audio = true;
    std::vector<int> inputs; // GPIO lines shown as binary sensors rather than switches
};

struct MqttSettings {
    std::string host; // empty: no broker
    int port = 1883;
    std::string user;
    std::string password;
    std::string caFile;
    std::string certFile;
    std::string keyFile;
    std::string topicPrefix = "zoqhox";
    std::string discoveryPrefix = "homeassistant";
};

struct RtspSettings {
    std::string address = "127.0.0.1";
    int port = 8554;
    std::string user;
    std::string password;
    std::string method = "digest"; // or "basic"
};

struct Settings {
    std::vector<ModuleSettings> modules;
    MqttSettings mqtt;
    RtspSettings rtsp;
    double graceSeconds = 5;
    bool alwaysOn = false;
    bool verbose = false;
};

// What the command line asks for.
enum class Action { Run, Exit };

// Parses argv (and the config file it names); throws SettingsError. `help` receives the help or
// version text when that is what was asked for.
Action parseSettings(int argc, const char *const *argv, Settings &out, std::string &help);

// [NAME=]ADDR[:PORT]
ModuleSettings parseModuleArgument(const std::string &text);
// A name fit for a topic level, an RTSP path and a discovery id: 1 to 64 of A-Z a-z 0-9 _ -.
bool isValidName(const std::string &name);
// HOST[:PORT] and [ADDR]:PORT forms; the port stays `port` when none is given. Port 0 (pick a
// free one) only with `anyPort`.
void splitHostPort(const std::string &text, std::string &host, int &port, bool anyPort = false);

// Throws when a file that holds a password can be read by its group or by others.
void checkSecretFileMode(const std::string &path);

} // namespace gw
