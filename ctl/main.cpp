// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// zoqhox-ctl: the module from the command line, through the device library's public operations.
#include "args.h"
#include "command_table.h"
#include "commands.h"
#include "device.h"

#include <CLI/CLI.hpp>

#include <iostream>

#ifndef ZOQHOX_CTL_VERSION
#define ZOQHOX_CTL_VERSION "0"
#endif

namespace {

constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;

int fail(const std::string &line, int code)
{
    // Results still buffered go out before the message, which keeps the order right when both
    // streams share a terminal.
    std::cout.flush();
    std::cerr << "zoqhox-ctl: " << line << std::endl;
    return code;
}

// Holds the two flags as parsed; main() turns them into one Verbosity when parsing is complete.
struct Levels {
    bool quiet = false;
    bool verbose = false;
};

// The options keep references to ctx and levels and write to them during parse(), so both must
// still exist then.
void addGlobalOptions(CLI::App &app, ctl::Context &ctx, Levels &levels)
{
    app.set_version_flag("-V,--version", std::string("zoqhox-ctl ") + ZOQHOX_CTL_VERSION);
    app.add_flag_callback(
        "--help-all",
        [&app] {
            std::cout << ctl::reference(app);
            // Leaves parse() by exception, so no command runs; main() turns it into exit status 0.
            throw CLI::Success();
        },
        "Print help for every command and every option, and exit");
    // Made at build time and installed; not for the help.
    app.add_flag_callback("--bash-completion",
           [&app] {
               std::cout << ctl::bashCompletion(app);
               throw CLI::Success();
           })
        ->group("");
    app.require_subcommand(1);
    // Global options are also taken after the command ("zoqhox-ctl gpio get 1 --json").
    app.fallthrough();
    // With TakeLast a repeated option is no error: "-d A -d B" uses B.
    app.add_option("-d,--device", ctx.address, "The module, ADDR[:PORT] (default 127.0.0.1, port 6200)")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.add_flag("--json", ctx.json, "Print results as JSON, one object per line");
    auto *quietFlag = app.add_flag("-q,--quiet", levels.quiet, "Print results and errors only: no notes, no progress");
    // Giving both -q and -v is a parse error and ends with status 2, so at most one of the two
    // levels is set.
    app.add_flag("-v,--verbose", levels.verbose,
           "Also say each step on standard error: the connection, every library call "
           "and its status")
        ->excludes(quietFlag);
}

void addCommands(CLI::App &app, ctl::Context &ctx)
{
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
               "library status: operation failed (-1), timed out (-2), connection failed (-3), module "
               "disconnected (-6)), 2 for bad input, in which case nothing is sent to the module; 130 when a "
               "recording was interrupted.\n\nEnvironment: ZOQHOX_PORT (default port), ZOQHOX_SCAN_PORTS "
               "(discovery targets), ZOQHOX_NETWORK=lan (allow addresses outside 127.0.0.0/8).");
}

} // namespace

int main(int argc, char **argv)
{
    ctl::Context ctx;
    CLI::App app { "Drives a camera and I/O module through the zoqhox device library: discovery, identity, "
                   "pictures, recordings, live statistics, GPIO lines, the I2C bus, the UART, camera "
                   "controls and the clock.",
        "zoqhox-ctl" };
    Levels levels;
    addGlobalOptions(app, ctx, levels);
    addCommands(app, ctx);

    // Called only when every command has been added, as it is handed the finished app.
    ctl::applyValueKinds(app);
    // Must come before parse(), because the command callbacks run inside it and rely on
    // stopRequested.
    ctl::installStopHandlers();
    try {
        ctl::checkCommandWords(app, argc, argv);
        // The level is known before any callback runs: the flags are parsed first.
        app.parse_complete_callback([&] {
            ctl::setVerbosity(levels.quiet ? ctl::Verbosity::Quiet
                    : levels.verbose       ? ctl::Verbosity::Verbose
                                           : ctl::Verbosity::Normal);
        });
        // Parsing and the chosen command both happen here, so the handlers below receive command
        // failures as well as bad options.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp &e) {
        // The help, version and Success types all derive from CLI::ParseError, and the first three
        // from Success. Specific handlers must stay above general ones, or a request for help
        // would be reported as bad input. exit() prints the text and gives the status.
        return app.exit(e);
    } catch (const CLI::CallForAllHelp &e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion &e) {
        return app.exit(e);
    } catch (const CLI::Success &) {
        return 0; // --help-all or the completion, already printed
    } catch (const CLI::RequiredError &e) {
        const std::string what = e.what();
        // CLI11 uses the same exception for a missing subcommand and a missing option, so the
        // message text tells them apart. Only the first gets the app's own wording.
        return fail(what.find("subcommand") != std::string::npos ? ctl::subcommandRequired(app) : what, ExitUsage);
    } catch (const CLI::ParseError &e) {
        return fail(e.what(), ExitUsage);
    } catch (const ctl::UsageError &e) {
        return fail(e.what(), ExitUsage);
    } catch (const ctl::Failure &e) {
        return fail(e.what(), ExitFailure);
    } catch (const ctl::Interrupted &e) {
        // 130 is the shell's convention for a command ended by SIGINT: 128 + 2.
        return fail(e.what(), 130);
    } catch (const std::exception &e) {
        // Last resort for library exceptions such as std::bad_alloc, so that they too end with a
        // message and status 1.
        return fail(e.what(), ExitFailure);
    }
    return 0;
}
