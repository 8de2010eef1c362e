// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "options.h"

#include <CLI/CLI.hpp>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <set>

#ifndef ZOQHOX_GATEWAY_VERSION
#define ZOQHOX_GATEWAY_VERSION "0"
#endif

namespace gw {

namespace {

    bool digitsOnly(const std::string &s)
    {
        return !s.empty() && s.size() <= 5
            && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    }

    int parsePort(const std::string &text, const std::string &whole, bool zero)
    {
        const int least = zero ? 0 : 1;
        if (!digitsOnly(text) || std::stoi(text) < least || std::stoi(text) > 65535)
            throw SettingsError("'" + whole + "': port '" + text + "' is not " + std::to_string(least) + " to 65535");
        return std::stoi(text);
    }

    std::vector<int> parseLines(const std::vector<std::string> &items)
    {
        std::vector<int> lines;
        for (const std::string &item : items) {
            std::string token;
            for (size_t i = 0; i <= item.size(); ++i) {
                if (i < item.size() && item[i] != ',' && item[i] != ' ') {
                    token += item[i];
                    continue;
                }
                if (token.empty())
                    continue;
                if (token.size() != 1 || token[0] < '0' || token[0] > '4')
                    throw SettingsError("GPIO line '" + token + "' is not one of 0 to 4");
                lines.push_back(token[0] - '0');
                token.clear();
            }
        }
        std::sort(lines.begin(), lines.end());
        lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
        return lines;
    }

    bool parseBool(const std::string &text, const std::string &key)
    {
        if (text == "true" || text == "1" || text == "on" || text == "yes")
            return true;
        if (text == "false" || text == "0" || text == "off" || text == "no")
            return false;
        throw SettingsError("'" + key + "' is not true or false: '" + text + "'");
    }

    std::string only(const CLI::ConfigItem &item)
    {
        if (item.inputs.size() != 1)
            throw SettingsError("'" + item.fullname() + "' takes one value");
        return item.inputs.front();
    }

    // The [module.NAME] sections of the config file; every other key must be one of the options.
    std::vector<ModuleSettings> readModuleSections(const std::string &path, const CLI::App &app)
    {
        std::vector<CLI::ConfigItem> items;
        try {
            items = CLI::ConfigTOML().from_file(path);
        } catch (const CLI::Error &e) {
            throw SettingsError(path + ": " + e.what());
        }
        std::vector<ModuleSettings> modules;
        std::vector<std::string> order;
        std::vector<std::string> sections;
        for (const CLI::ConfigItem &item : items) {
            if (item.name == "++" || item.name == "--")
                continue; // the parser's marks of a section's start and end
            if (item.parents.empty()) {
                if (item.name == "config")
                    throw SettingsError(path + ": a config file cannot name another one");
                try {
                    app.get_option("--" + item.name);
                } catch (const CLI::OptionNotFound &) {
                    throw SettingsError(path + ": unknown setting '" + item.name + "'");
                }
                continue;
            }
            if (item.parents.size() != 2 || item.parents[0] != "module")
                throw SettingsError(path + ": unknown section '" + item.fullname() + "' (modules go in [module.NAME])");
            const std::string &section = item.parents[1];
            auto at = std::find(sections.begin(), sections.end(), section);
            if (at == sections.end()) {
                sections.push_back(section);
                modules.emplace_back();
                modules.back().name = section;
                at = sections.end() - 1;
            }
            ModuleSettings &m = modules[static_cast<size_t>(at - sections.begin())];
            if (item.name == "address")
                m.address = only(item);
            else if (item.name == "name")
                m.name = only(item);
            else if (item.name == "video")
                m.video = parseBool(only(item), item.fullname());
            else if (item.name == "audio")
                m.audio = parseBool(only(item), item.fullname());
            else if (item.name == "inputs")
                m.inputs = parseLines(item.inputs);
            else
                throw SettingsError(path + ": unknown setting '" + item.fullname() + "'");
        }
        for (size_t i = 0; i < modules.size(); ++i) {
            if (modules[i].address.empty())
                throw SettingsError(path + ": [module." + sections[i] + "] has no address");
            if (!isValidName(modules[i].name))
                throw SettingsError(path + ": module name '" + modules[i].name + "' is not 1 to 64 of A-Z a-z 0-9 _ -");
        }
        return modules;
    }

    bool fileHoldsPassword(const std::string &path)
    {
        try {
            for (const CLI::ConfigItem &item : CLI::ConfigTOML().from_file(path))
                if (item.name.find("password") != std::string::npos)
                    return true;
        } catch (const CLI::Error &e) {
            throw SettingsError(path + ": " + e.what());
        }
        return false;
    }

} // namespace

bool isValidName(const std::string &name)
{
    return !name.empty() && name.size() <= 64 && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
}

void splitHostPort(const std::string &text, std::string &host, int &port, bool anyPort)
{
    if (!text.empty() && text[0] == '[') {
        const size_t close = text.find(']');
        if (close == std::string::npos || close == 1)
            throw SettingsError("'" + text + "' is not [ADDRESS]:PORT");
        host = text.substr(1, close - 1);
        if (close + 1 < text.size()) {
            if (text[close + 1] != ':')
                throw SettingsError("'" + text + "' is not [ADDRESS]:PORT");
            port = parsePort(text.substr(close + 2), text, anyPort);
        }
        return;
    }
    const size_t colon = text.rfind(':');
    if (colon != std::string::npos && text.find(':') != colon)
        throw SettingsError("'" + text + "': an IPv6 address goes in brackets, [::1]:PORT");
    host = text.substr(0, colon);
    if (colon != std::string::npos)
        port = parsePort(text.substr(colon + 1), text, anyPort);
    if (host.empty())
        throw SettingsError("'" + text + "' names no host");
}

ModuleSettings parseModuleArgument(const std::string &text)
{
    ModuleSettings m;
    const size_t eq = text.find('=');
    m.address = eq == std::string::npos ? text : text.substr(eq + 1);
    if (eq != std::string::npos) {
        m.name = text.substr(0, eq);
        if (!isValidName(m.name))
            throw SettingsError("module name '" + m.name + "' is not 1 to 64 of A-Z a-z 0-9 _ -");
    }
    if (m.address.empty())
        throw SettingsError("--module '" + text + "' names no address");
    return m;
}

void checkSecretFileMode(const std::string &path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        throw SettingsError(path + ": cannot be read");
    if ((st.st_mode & (S_IRGRP | S_IROTH)) == 0)
        return;
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    throw SettingsError(path + " holds a password but others can read it (mode " + mode + "): chmod 600 " + path);
}

namespace {

    // What the command line gives that is not a setting as it stands.
    struct Given {
        std::vector<std::string> moduleArgs;
        std::vector<std::string> inputs;
        std::string rtspListen = "127.0.0.1:8554";
        std::string mqtt;
        CLI::Option *config = nullptr;
    };

    void addOptions(CLI::App &app, Settings &s, Given &g)
    {
        app.set_version_flag("--version", std::string("zoqhox-gateway ") + ZOQHOX_GATEWAY_VERSION);
        app.get_formatter()->column_width(34);
        app.add_option("-m,--module", g.moduleArgs,
               "A module, [NAME=]ADDR[:PORT] (repeatable); NAME names its topics and RTSP path, the module's id "
               "when none is given")
            ->type_name("[NAME=]ADDR[:PORT]");
        g.config = app.set_config("-c,--config", "", "Read settings and [module.NAME] sections from FILE");
        g.config->type_name("FILE");
        app.allow_config_extras(CLI::config_extras_mode::ignore);
        app.add_option("--rtsp-listen", g.rtspListen,
               "Where the RTSP server listens (default 127.0.0.1:8554; port 0 picks a free one)")
            ->type_name("ADDR:PORT");
        app.add_option("--rtsp-user", s.rtsp.user, "Require this user name of RTSP viewers")->type_name("USER");
        app.add_option("--rtsp-password", s.rtsp.password, "Their password (better in the config file)")
            ->type_name("PASSWORD");
        app.add_option("--rtsp-auth", s.rtsp.method, "How viewers prove it: digest (default) or basic")
            ->type_name("METHOD")
            ->check(CLI::IsMember({ "digest", "basic" }));
        app.add_option("--mqtt", g.mqtt, "Publish the I/O to this MQTT broker (default: none)")
            ->type_name("HOST[:PORT]");
        app.add_option("--mqtt-user", s.mqtt.user, "MQTT user name")->type_name("USER");
        app.add_option("--mqtt-password", s.mqtt.password, "MQTT password (better in the config file)")
            ->type_name("PASSWORD");
        app.add_option("--mqtt-cafile", s.mqtt.caFile, "Use TLS, trusting the CA certificates in FILE")
            ->type_name("FILE");
        app.add_option("--mqtt-cert", s.mqtt.certFile, "Client certificate for TLS (PEM)")->type_name("FILE");
        app.add_option("--mqtt-key", s.mqtt.keyFile, "Its private key (PEM)")->type_name("FILE");
        app.add_option("--mqtt-prefix", s.mqtt.topicPrefix, "First topic level (default zoqhox)")->type_name("TEXT");
        app.add_option("--discovery-prefix", s.mqtt.discoveryPrefix,
               "Home Assistant discovery prefix (default homeassistant; empty: no discovery messages)")
            ->type_name("TEXT");
        app.add_option("--gpio-inputs", g.inputs, "GPIO lines of --module modules shown as binary sensors, e.g. 3,4")
            ->type_name("LINES");
        app.add_option("--grace", s.graceSeconds, "Seconds the video runs on after the last viewer left (default 5)")
            ->type_name("SECONDS")
            ->check(CLI::Range(0.0, 3600.0));
        app.add_flag("--always-on", s.alwaysOn, "Keep every module's video running, viewers or not");
        app.add_flag("-v,--verbose", s.verbose, "Also log viewers coming and going");
    }

    // The config file's modules first, then those of the command line; names are unique.
    void collectModules(const CLI::App &app, const Given &g, Settings &s)
    {
        if (g.config->count() > 0) {
            const std::string path = g.config->as<std::string>();
            if (fileHoldsPassword(path))
                checkSecretFileMode(path);
            s.modules = readModuleSections(path, app);
        }
        const std::vector<int> lines = parseLines(g.inputs);
        for (const std::string &arg : g.moduleArgs) {
            s.modules.push_back(parseModuleArgument(arg));
            s.modules.back().inputs = lines;
        }
        if (s.modules.empty())
            throw SettingsError("no module: give --module [NAME=]ADDR[:PORT] or a config file with [module.NAME]");
        std::set<std::string> names;
        for (const ModuleSettings &m : s.modules)
            if (!m.name.empty() && !names.insert(m.name).second)
                throw SettingsError("module name '" + m.name + "' is given twice");
    }

    // Settings that only make sense together.
    void checkPairs(const Settings &s)
    {
        if (s.rtsp.user.empty() != s.rtsp.password.empty())
            throw SettingsError("--rtsp-user and --rtsp-password go together");
        if (!s.mqtt.password.empty() && s.mqtt.user.empty())
            throw SettingsError("--mqtt-password needs --mqtt-user");
        if (s.mqtt.certFile.empty() != s.mqtt.keyFile.empty())
            throw SettingsError("--mqtt-cert and --mqtt-key go together");
        if (!s.mqtt.certFile.empty() && s.mqtt.caFile.empty())
            throw SettingsError("--mqtt-cert needs --mqtt-cafile");
        if (s.mqtt.topicPrefix.empty() || s.mqtt.topicPrefix.find_first_of("+#") != std::string::npos)
            throw SettingsError("--mqtt-prefix must be a plain topic level");
    }

} // namespace

Action parseSettings(int argc, const char *const *argv, Settings &out, std::string &help)
{
    Settings s;
    CLI::App app("Republishes camera and I/O modules: pictures and sound over RTSP, GPIO, serial, I2C and "
                 "controls over MQTT, one connection to each module.",
        "zoqhox-gateway");
    Given given;
    addOptions(app, s, given);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForVersion &) {
        help = std::string("zoqhox-gateway ") + ZOQHOX_GATEWAY_VERSION + "\n";
        return Action::Exit;
    } catch (const CLI::Success &) {
        help = app.help();
        return Action::Exit;
    } catch (const CLI::Error &e) {
        throw SettingsError(e.what());
    }
    collectModules(app, given, s);
    splitHostPort(given.rtspListen, s.rtsp.address, s.rtsp.port, true);
    if (!given.mqtt.empty())
        splitHostPort(given.mqtt, s.mqtt.host, s.mqtt.port);
    checkPairs(s);
    out = s;
    return Action::Run;
}

} // namespace gw
