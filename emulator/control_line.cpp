// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "control_line.h"

#include "options.h"

#include <CLI/CLI.hpp>

#include <memory>
#include <sstream>
#include <vector>

namespace emu {

namespace {

    ControlCommand error(std::string text)
    {
        ControlCommand c;
        c.kind = ControlCommand::Kind::Error;
        c.text = std::move(text);
        return c;
    }

    std::string helpText(const CLI::App &switches)
    {
        std::string names;
        for (const CLI::Option *o : switches.get_options())
            names += (names.empty() ? "" : ", ") + o->get_name().substr(2);
        return "commands: drop, refuse SECONDS, clear, help, or a fault switch and its value (" + names + ")";
    }

    // The command line's fault switches, writing into `faults`.
    std::unique_ptr<CLI::App> switchTable(FaultConfig &faults)
    {
        auto app = std::make_unique<CLI::App>();
        app->set_help_flag();
        addFaultOptions(*app, faults);
        return app;
    }

    ControlCommand setSwitch(std::vector<std::string> words, const FaultConfig &current)
    {
        ControlCommand c;
        c.faults = current;
        const auto app = switchTable(c.faults);
        if (words[0].rfind("--", 0) != 0)
            words[0] = "--" + words[0];
        if (!app->get_option_no_throw(words[0].substr(0, words[0].find('='))))
            return error("unknown command " + words[0].substr(2) + " (help lists them)");
        std::vector<std::string> reversed(words.rbegin(), words.rend());
        try {
            app->parse(reversed);
        } catch (const CLI::ParseError &e) {
            return error(e.what());
        }
        c.kind = ControlCommand::Kind::Faults;
        return c;
    }

} // namespace

ControlCommand parseControlLine(const std::string &line, const FaultConfig &current)
{
    if (line.size() > MaxControlLine)
        return error("line too long");
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    if (words.empty())
        return error("empty line");
    ControlCommand c;
    if (words[0] == "drop" || words[0] == "clear") {
        if (words.size() != 1)
            return error(words[0] + " takes no value");
        c.kind = words[0] == "drop" ? ControlCommand::Kind::Drop : ControlCommand::Kind::Faults;
        return c; // "clear": the default switches, every fault off
    }
    if (words[0] == "help") {
        c.kind = ControlCommand::Kind::Help;
        c.text = helpText(*switchTable(c.faults));
        return c;
    }
    if (words[0] == "refuse") {
        if (words.size() != 2 || !parseSeconds(words[1], c.refuseMs))
            return error("refuse takes a number of seconds above 0");
        c.kind = ControlCommand::Kind::Refuse;
        return c;
    }
    return setSwitch(std::move(words), current);
}

} // namespace emu
