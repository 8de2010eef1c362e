// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// zoqhox-ctl: the module from the command line, through the device library's public operations.
#include "args.h"
#include "commands.h"
#include "device.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>
#include <map>
#include <sstream>

#ifndef ZOQHOX_CTL_VERSION
#define ZOQHOX_CTL_VERSION "0"
#endif

namespace {

constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;

std::string positionalUsage(const CLI::App *cmd)
{
    std::string u;
    if (!cmd->get_options([](const CLI::Option *o) {
                return !o->get_positional() && o->get_name() != "-h,--help" && o->get_name() != "--help";
            })
             .empty())
        u += " [OPTIONS]";
    for (const CLI::Option *o : cmd->get_options([](const CLI::Option *o) { return o->get_positional(); })) {
        std::string name = o->get_name() + (o->get_items_expected_max() > 1 ? "..." : "");
        u += " " + (o->get_required() ? name : "[" + name + "]");
    }
    return u;
}

// One entry in the layout of an option list: "  TAG  description", the description in column 30.
void item(std::ostream &out, const std::string &tag, const std::string &description)
{
    out << "  " << tag;
    if (tag.size() + 2 < 28)
        out << std::string(28 - tag.size(), ' ');
    else
        out << "\n" << std::string(30, ' ');
    out << description << "\n";
}

void describeOptions(std::ostream &out, const CLI::App *cmd)
{
    for (const CLI::Option *o : cmd->get_options()) {
        if (o->get_name() == "--help" || o->get_name() == "-h,--help" || o->get_name().empty())
            continue;
        std::string name = o->get_name(false, true);
        if (o->get_positional())
            name = o->get_name();
        else if (o->get_type_size() != 0)
            name += " " + o->get_type_name();
        item(out, name, o->get_description());
    }
}

void describeCommand(std::ostream &out, const CLI::App *cmd, const std::string &path)
{
    const auto subs = cmd->get_subcommands({});
    item(out,
        path
            + (subs.empty()                             ? positionalUsage(cmd)
                    : cmd->get_require_subcommand_min() ? " COMMAND"
                                                        : " [COMMAND]"),
        cmd->get_description());
    describeOptions(out, cmd);
    for (const CLI::App *sub : subs)
        describeCommand(out, sub, path + " " + sub->get_name());
}

// Every command with every option, one section a command: the source of the manual page.
std::string reference(const CLI::App &app)
{
    std::ostringstream out;
    out << app.help();
    for (const CLI::App *cmd : app.get_subcommands({})) {
        out << "\nCommand " << cmd->get_name() << ":\n";
        describeCommand(out, cmd, "zoqhox-ctl " + cmd->get_name());
    }
    return out.str();
}

// Value names that say what to type ("--seconds SECONDS", not "--seconds FLOAT:POSITIVE"); the
// descriptions give the ranges.
void tidyValueNames(CLI::App *app)
{
    static const std::map<std::string, std::string> names { { "--seconds", "SECONDS" }, { "--wait", "SECONDS" },
        { "--wait-ms", "MS" }, { "--timeout-ms", "MS" }, { "--fps", "FPS" }, { "--speed", "BAUD" },
        { "--data-bits", "BITS" }, { "--stop-bits", "BITS" }, { "--parity", "PARITY" }, { "--format", "FORMAT" },
        { "--resolution", "WxH" }, { "--output", "FILE" } };
    for (CLI::Option *o : app->get_options()) {
        if (o->get_positional() || o->get_type_size() == 0)
            continue;
        for (const std::string &n : o->get_lnames()) {
            const auto it = names.find("--" + n);
            if (it == names.end())
                continue;
            o->type_name(it->second);
            for (int i = 0;; ++i) {
                try {
                    o->get_validator(i)->description("");
                } catch (const CLI::OptionNotFound &) {
                    break;
                }
            }
        }
    }
    for (CLI::App *sub : app->get_subcommands([](CLI::App *) { return true; }))
        tidyValueNames(sub);
}

int fail(const std::string &line, int code)
{
    std::cout.flush();
    std::cerr << "zoqhox-ctl: " << line << std::endl;
    return code;
}

} // namespace

int main(int argc, char **argv)
{
    ctl::Context ctx;
    CLI::App app { "Drives a camera and I/O module through the zoqhox device library: discovery, identity, "
                   "pictures, recordings, live statistics, GPIO lines, the I2C bus, the UART, camera "
                   "controls and the clock.",
        "zoqhox-ctl" };
    app.set_version_flag("--version", std::string("zoqhox-ctl ") + ZOQHOX_CTL_VERSION);
    app.add_flag_callback(
        "--help-all",
        [&app] {
            std::cout << reference(app);
            throw CLI::Success();
        },
        "Print help for every command and every option, and exit");
    app.require_subcommand(1);
    // Global options are also taken after the command ("zoqhox-ctl gpio get 1 --json").
    app.fallthrough();
    app.add_option("-d,--device", ctx.address, "The module, ADDR[:PORT] (default 127.0.0.1, port 6200)")
        ->type_name("ADDR[:PORT]")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.add_flag("--json", ctx.json, "Print results as JSON, one object per line");

    ctl::addListCommand(app, ctx);
    ctl::addInfoCommand(app, ctx);
    ctl::addSnapshotCommand(app, ctx);
    ctl::addRecordCommand(app, ctx);
    ctl::addStreamCommand(app, ctx);
    ctl::addGpioCommand(app, ctx);
    ctl::addI2cCommand(app, ctx);
    ctl::addSerialCommand(app, ctx);
    ctl::addControlsCommand(app, ctx);
    ctl::addClockCommand(app, ctx);

    app.footer("Exit status: 0 on success, 1 when the module or the library failed (the message names the "
               "library status: operation failed (-1), timed out (-2), connection error (-3), remote "
               "disconnect (-6)), 2 for bad input, in which case nothing is sent to the module; 130 when a "
               "recording was interrupted.\n\nEnvironment: ZOQHOX_PORT (default port), ZOQHOX_SCAN_PORTS "
               "(discovery targets), ZOQHOX_NETWORK=lan (allow addresses outside 127.0.0.0/8).");

    tidyValueNames(&app);
    ctl::installStopHandlers();
    try {
        // CLI11 only says that a command is missing; name the word it did not know.
        for (int i = 1; i < argc; ++i) {
            const std::string a = argv[i];
            if (a == "-d" || a == "--device") {
                ++i;
                continue;
            }
            if (!a.empty() && a[0] == '-')
                continue;
            bool known = true;
            try {
                app.get_subcommand_ptr(a);
            } catch (const CLI::OptionNotFound &) {
                known = false;
            }
            if (!known) {
                std::string all;
                for (const CLI::App *c : app.get_subcommands({}))
                    all += (all.empty() ? "" : ", ") + c->get_name();
                throw ctl::UsageError("unknown command '" + a + "' (commands: " + all + ")");
            }
            break;
        }
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp &e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp &e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion &e) {
        return app.exit(e);
    } catch (const CLI::Success &) {
        return 0; // --help-all, already printed
    } catch (const CLI::ParseError &e) {
        return fail(e.what(), ExitUsage);
    } catch (const ctl::UsageError &e) {
        return fail(e.what(), ExitUsage);
    } catch (const ctl::Failure &e) {
        return fail(e.what(), ExitFailure);
    } catch (const ctl::Interrupted &e) {
        return fail(e.what(), 130);
    } catch (const std::exception &e) {
        return fail(e.what(), ExitFailure);
    }
    return 0;
}
