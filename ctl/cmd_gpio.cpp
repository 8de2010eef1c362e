// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// gpio: get, set and watch the five lines.
#include "args.h"
#include "commands.h"
#include "device.h"

#include <CLI/CLI.hpp>

#include <array>

namespace ctl {

namespace {

    // Returns exactly 0 or 1 whatever nonzero value the call stores, so 255 becomes 1. gpioWatch
    // depends on this: it compares two readings with ==, and two different nonzero values must not
    // look like a change.
    int readLine(const Device &dev, int line)
    {
        int level = 0;
        dev.check(ZOQ_HOX_Gpio_GetStatus(dev.handle(), line, &level), "reading GPIO line " + std::to_string(line));
        return level != 0 ? 1 : 0;
    }

    // Reads the lines one call after another, index equal to line number, so the result is not a
    // snapshot of a single instant.
    std::array<int, ZOQ_GPIO_LINES> readAllLines(const Device &dev)
    {
        std::array<int, ZOQ_GPIO_LINES> levels {};
        for (int i = 0; i < ZOQ_GPIO_LINES; ++i)
            levels[static_cast<size_t>(i)] = readLine(dev, i);
        return levels;
    }

    // A template because it serves both the fixed array of readAllLines and the vector gpioGet
    // builds for named lines. Levels 1, 0, 1 give "1 0 1".
    template <typename Levels> std::string levelsText(const Levels &levels)
    {
        std::string t;
        for (int v : levels)
            t += (t.empty() ? "" : " ") + std::to_string(v);
        return t;
    }

    // One line as {"line", "level"}; several as {"levels": [...]}, in the order given.
    json assignmentsJson(const std::vector<GpioAssignment> &lines)
    {
        if (lines.size() == 1)
            return { { "line", lines[0].line }, { "level", lines[0].level } };
        json all = json::array();
        for (const GpioAssignment &a : lines)
            all.push_back({ { "line", a.line }, { "level", a.level } });
        return { { "levels", all } };
    }

    void gpioGet(const Context &ctx, const std::vector<std::string> &words)
    {
        const std::vector<int> lines = parseGpioLines(words);
        Device dev(ctx.address);
        if (lines.empty()) {
            const auto levels = readAllLines(dev);
            emit(ctx, { { "lines", levels } }, levelsText(levels));
            return;
        }
        std::vector<GpioAssignment> read;
        std::vector<int> levels;
        for (int line : lines) {
            read.push_back({ line, readLine(dev, line) });
            levels.push_back(read.back().level);
        }
        emit(ctx, assignmentsJson(read), levelsText(levels));
    }

    // The whole list is parsed before the first write, so a bad last word leaves every line
    // untouched. Writes then go out one by one in the order given, with no rollback if a later one
    // fails. The JSON echoes the levels requested; they are not read back.
    void gpioSet(const Context &ctx, const std::vector<std::string> &words)
    {
        const std::vector<GpioAssignment> lines = parseGpioAssignments(words);
        Device dev(ctx.address);
        for (const GpioAssignment &a : lines)
            dev.check(
                ZOQ_HOX_Gpio_SetStatus(dev.handle(), a.line, a.level), "setting GPIO line " + std::to_string(a.line));
        emit(ctx, assignmentsJson(lines), "");
    }

    // Prints the starting levels, then one entry per line whose level differs from the previous
    // reading. A line that changes and returns before the reread therefore leaves no trace.
    void gpioWatch(const Context &ctx, double seconds)
    {
        Device dev(ctx.address);
        auto levels = readAllLines(dev);
        emit(ctx, { { "time", localTimeText() }, { "lines", levels } }, "lines " + levelsText(levels));
        // The clock starts after the first output, so opening the device and the first reading do
        // not use up the time allowed.
        const auto start = std::chrono::steady_clock::now();
        while (!stopRequested && withinSeconds(start, seconds)) {
            if (dev.pollOnce(250) != POLL_GPIO_CHANGED)
                continue;
            const auto next = readAllLines(dev);
            for (size_t i = 0; i < next.size(); ++i) {
                if (next[i] == levels[i])
                    continue;
                const std::string now = localTimeText();
                if (ctx.json)
                    emitLine(jsonLine({ { "time", now }, { "line", i }, { "level", next[i] } }));
                else
                    emitLine(now + " line " + std::to_string(i) + " " + std::to_string(levels[i]) + " -> "
                        + std::to_string(next[i]));
            }
            // Replaced only after the comparison, because the text output still needs the old
            // level.
            levels = next;
        }
    }

} // namespace

void addGpioCommand(CLI::App &app, Context &ctx)
{
    auto *cmd = app.add_subcommand("gpio", "The five GPIO lines, 0 to 4: get, set, watch");
    cmd->require_subcommand(1);

    auto *get = cmd->add_subcommand("get", "Print the levels (0 or 1) of the lines named, or of all five");
    // The parser fills this vector after addGpioCommand has returned, so it lives on the heap and
    // the callback's copy of the pointer keeps it alive. ctx is captured by reference and must
    // outlive the parsing.
    auto lines = std::make_shared<std::vector<std::string>>();
    get->add_option("LINE", *lines, "GPIO lines, 0 to 4");
    get->callback([&ctx, lines] { gpioGet(ctx, *lines); });

    auto *set = cmd->add_subcommand(
        "set", "Set lines, in the order given, after checking them all: LINE=LEVEL for each (0=1 2=0), or LINE LEVEL");
    auto levels = std::make_shared<std::vector<std::string>>();
    set->add_option(
           "LEVELS", *levels, "LINE=LEVEL for each line, or one LINE and its LEVEL; lines 0 to 4, levels 0 or 1")
        ->required();
    set->callback([&ctx, levels] { gpioSet(ctx, *levels); });

    auto *watch = cmd->add_subcommand("watch", "Print the five levels, then every change, until Ctrl-C");
    auto seconds = std::make_shared<double>(0);
    watch->add_option("--seconds", *seconds, "Stop after this many seconds");
    watch->callback([&ctx, seconds] { gpioWatch(ctx, *seconds); });
}

} // namespace ctl
