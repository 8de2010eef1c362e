// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// list, info and clock.
#include "args.h"
#include "commands.h"
#include "device.h"

#include <CLI/CLI.hpp>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <map>
#include <sstream>
#include <thread>

namespace ctl {

namespace {

    // The field may fill its whole array with no closing NUL. strnlen stops at the first NUL or at
    // size, so an 8-byte field holding 8 letters gives all 8 and nothing beyond the array is read.
    // Callers must pass the array's own sizeof.
    std::string fieldText(const char *field, size_t size)
    {
        return std::string(field, strnlen(field, size));
    }

    // All three members form the identity of an entry. A module that keeps its address but changes
    // its alias is therefore a different entry: a watch reports the new one as found and the old
    // one as lost.
    struct Found {
        std::string address;
        uint32_t id;
        std::string alias;
        // The sort in scan() and the binary searches in runList() both use this order, so a new
        // member must be added here too or it will not count in comparisons.
        bool operator<(const Found &o) const
        {
            return std::tie(address, id, alias) < std::tie(o.address, o.id, o.alias);
        }
    };

    std::vector<Found> scan()
    {
        ScanDeviceInfo list[ZOQ_SCAN_MAX_DEVICES];
        // Entries the call does not fill then read as empty text and id 0.
        std::memset(list, 0, sizeof list);
        int count = 0;
        const int rc = ZOQ_HOX_Scan_GetDeviceInfo(list, &count);
        if (rc != ZOQ_OK)
            throw statusFailure("reading the discovery list", rc);
        std::vector<Found> out;
        // The second bound keeps the index inside the array whatever count comes back; a count of
        // zero gives an empty list.
        for (int i = 0; i < count && i < ZOQ_SCAN_MAX_DEVICES; ++i)
            out.push_back({ fieldText(list[i].ip, sizeof list[i].ip), list[i].id,
                fieldText(list[i].alias, sizeof list[i].alias) });
        // runList() searches these lists with std::binary_search, which gives wrong answers on
        // unsorted data.
        std::sort(out.begin(), out.end());
        return out;
    }

    json foundJson(const Found &f)
    {
        return { { "address", f.address }, { "id", f.id }, { "alias", f.alias } };
    }

    // The column widths repeat those of the header in runList(); change both together.
    std::string foundRow(const Found &f)
    {
        // At most 95 characters fit. With an address of up to 21 characters the alias starts after
        // 34, so 61 bytes of it remain and the rest is cut; foundJson() carries it whole.
        char buf[96];
        std::snprintf(buf, sizeof buf, "%-21s %10u  %s", f.address.c_str(), f.id, f.alias.c_str());
        return buf;
    }

    // Sleeps in small steps so that Ctrl-C ends a wait at once.
    void pause(std::chrono::milliseconds d)
    {
        // A deadline on the steady clock is not moved by a change of the host's time. The wait can
        // run over by about one 20 ms step.
        const auto end = std::chrono::steady_clock::now() + d;
        while (!stopRequested && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }

    // Prints one table after the first wait, then, when watching, compares a fresh scan with the
    // previous one each second and reports the differences.
    void runList(const Context &ctx, bool watch, double seconds, int waitMs)
    {
        const int rc = ZOQ_HOX_ScanDevice_Init(2);
        if (rc != ZOQ_OK)
            throw statusFailure("starting discovery", rc);
        // Taken before the first wait, so that wait counts towards the seconds: with 1500 ms of
        // waiting and a limit of 5 s, about 3.5 s are left for watching.
        const auto start = std::chrono::steady_clock::now();
        pause(std::chrono::milliseconds(waitMs));
        std::vector<Found> current = scan();

        // An explicit array makes an empty result print as [] and not as null.
        json modules = json::array();
        char header[96];
        std::snprintf(header, sizeof header, "%-21s %10s  %s\n", "ADDRESS", "ID", "ALIAS");
        std::string text = header;
        for (const Found &f : current) {
            modules.push_back(foundJson(f));
            text += foundRow(f) + "\n";
        }
        emit(ctx, { { "modules", modules } }, text);
        if (!watch)
            return;

        while (!stopRequested && withinSeconds(start, seconds)) {
            pause(std::chrono::milliseconds(1000));
            // A stop during the pause leaves here, without another scan or any late events.
            if (stopRequested)
                break;
            const std::vector<Found> next = scan();
            // Each event stands on a line of its own, so a reader of the JSON form can take the
            // events one by one as they come.
            auto report = [&](const Found &f, const char *event) {
                json j = foundJson(f);
                j["event"] = event;
                j["time"] = localTimeText();
                if (ctx.json)
                    emitLine(jsonLine(j));
                else
                    emitLine(localTimeText() + " " + event + " " + foundRow(f));
            };
            // Set difference in both directions: with A and B before and B and C now, this loop
            // reports C as found and the next one reports A as lost. B gives no line.
            for (const Found &f : next)
                if (!std::binary_search(current.begin(), current.end(), f))
                    report(f, "found");
            for (const Found &f : current)
                if (!std::binary_search(next.begin(), next.end(), f))
                    report(f, "lost");
            // The new list becomes the base for the next round; without this the same change would
            // be reported every second.
            current = next;
        }
    }

    // Reads exactly six bytes, so the caller's array must hold at least that many. The text takes
    // 17 characters and the NUL.
    std::string macText(const unsigned char *mac)
    {
        char buf[24];
        std::snprintf(buf, sizeof buf, "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
        return buf;
    }

    // Zero padding gives every number its fixed width, as in 2026-03-05 07:08:09. Values are
    // printed as the module gave them, with no range check.
    std::string clockText(const DeviceTime &t)
    {
        char buf[64];
        std::snprintf(
            buf, sizeof buf, "%04u-%02u-%02u %02u:%02u:%02u", t.year, t.month, t.day, t.hour, t.minute, t.second);
        return buf;
    }

    // Days count from 1 for Monday to 7 for Sunday, the numbering hostClock() writes. Another
    // number is shown as it is, so 0 gives "weekday 0" and does not index outside the table.
    std::string weekdayName(unsigned weekday)
    {
        static const char *names[] = { "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday" };
        return weekday >= 1 && weekday <= 7 ? names[weekday - 1] : "weekday " + std::to_string(weekday);
    }

    json clockJson(const DeviceTime &t)
    {
        return { { "text", clockText(t) }, { "year", t.year }, { "month", t.month }, { "day", t.day },
            { "weekday", t.weekday }, { "hour", t.hour }, { "minute", t.minute }, { "second", t.second } };
    }

    // Shared by info and clock get, so both report a failed read in the same words.
    DeviceTime readClock(const Device &dev)
    {
        DeviceTime t {};
        dev.check(ZOQ_HOX_GetSystemTime(dev.handle(), &t), "reading the module clock");
        return t;
    }

    // All values are read from the module before the output is built, and the JSON and the text
    // are made from the same readings, so the two forms cannot disagree.
    void runInfo(const Context &ctx)
    {
        Device dev(ctx.address);
        const DeviceHandle h = dev.handle();
        unsigned char mac[ZOQ_MAC_LEN] = {};
        dev.check(ZOQ_HOX_GetMac(h, mac), "reading the MAC address");
        char company[ZOQ_COMPANY_INFO_LEN] = {};
        dev.check(ZOQ_HOX_GetEncrypt(h, company), "reading the company text");
        const DeviceTime clock = readClock(dev);
        const VideoParamInfo p = dev.params();
        const VideoAbilityInfo a = dev.ability();
        unsigned peer = 0, local = 0;
        dev.check(ZOQ_HOX_Video_GetPeerMaxFrameNum(h, &peer), "reading the module's video buffer depth");
        dev.check(ZOQ_HOX_Video_GetLocalMaxFrameNum(h, &local), "reading the library's video buffer depth");
        // The text may fill the whole buffer, hence the bounded conversion.
        const std::string companyText = fieldText(company, sizeof company);

        // One pass over the ability table fills both the JSON array and the text rows.
        json caps = json::array();
        std::ostringstream capText;
        for (const VideoFormatAbility &f : a.formats) {
            // The table has a fixed size and ends early at the first empty format; what follows is
            // not read.
            if (f.format == ZOQ_FORMAT_NONE)
                break;
            json res = json::array();
            for (const ResolutionAbility &r : f.resolutions) {
                // A resolution of 0 ends the inner list in the same way.
                if (r.resolution == 0)
                    break;
                res.push_back(
                    { { "resolution", resolutionText(static_cast<uint32_t>(r.resolution)) }, { "max_fps", r.maxFps } });
                char line[64];
                std::snprintf(line, sizeof line, "  %-6s %-11s %u\n", formatName(f.format).c_str(),
                    resolutionText(static_cast<uint32_t>(r.resolution)).c_str(), r.maxFps);
                capText << line;
            }
            caps.push_back({ { "format", formatName(f.format) }, { "resolutions", res } });
        }

        json j = {
            { "address", dev.address() },
            { "mac", macText(mac) },
            { "company", companyText },
            { "clock", clockJson(clock) },
            { "video",
                { { "format", formatName(p.format) },
                    { "resolution", resolutionText(static_cast<uint32_t>(p.resolution)) }, { "fps", p.fps } } },
            { "capabilities", caps },
            { "buffers", { { "module_frames", peer }, { "local_frames", local } } },
            // The module takes a transport mode but never reports one back.
            { "transport", { { "connection", "tcp" }, { "mode", nullptr } } },
        };
        std::ostringstream t;
        t << "address:      " << dev.address() << "\n"
          << "MAC:          " << macText(mac) << "\n"
          << "company:      " << companyText << "\n"
          << "clock:        " << clockText(clock) << " " << weekdayName(clock.weekday) << "\n"
          << "video:        " << formatName(p.format) << " " << resolutionText(static_cast<uint32_t>(p.resolution))
          << " " << p.fps << " fps\n"
          << "buffers:      module " << peer << " frames, local " << local << " frames\n"
          << "transport:    TCP connection; mode not reported by the module\n"
          << "capabilities: format resolution  max fps\n"
          << capText.str();
        emit(ctx, j, t.str());
    }

    // Local time, not UTC, in the module's numbering.
    DeviceTime hostClock()
    {
        const std::time_t now = std::time(nullptr);
        std::tm tm {};
        localtime_r(&now, &tm);
        DeviceTime t {};
        // tm counts years from 1900 and months from 0: 126 and 2 become 2026 and 3.
        t.year = static_cast<uint16_t>(tm.tm_year + 1900);
        t.month = static_cast<uint8_t>(tm.tm_mon + 1);
        t.day = static_cast<uint8_t>(tm.tm_mday);
        // tm_wday has Sunday as 0 and Monday as 1, so Sunday alone needs changing to fit
        // weekdayName().
        t.weekday = static_cast<uint8_t>(tm.tm_wday == 0 ? 7 : tm.tm_wday);
        t.hour = static_cast<uint8_t>(tm.tm_hour);
        t.minute = static_cast<uint8_t>(tm.tm_min);
        t.second = static_cast<uint8_t>(std::min(tm.tm_sec, 59)); // a leap second is no valid clock value
        return t;
    }

} // namespace

// The callback runs while the command line is parsed, after this function has returned. The option
// values therefore live in shared pointers, which the callback's copies keep alive; ctx is held by
// reference and must outlive the parse.
void addListCommand(CLI::App &app, Context &ctx)
{
    auto *cmd = app.add_subcommand("list", "List the modules that answer discovery: address, id, alias");
    auto watch = std::make_shared<bool>(false);
    auto seconds = std::make_shared<double>(0);
    auto waitMs = std::make_shared<int>(1500);
    cmd->add_flag("--watch", *watch, "Keep listening and report modules found and lost, until Ctrl-C");
    cmd->add_option("--seconds", *seconds, "With --watch: stop after this many seconds");
    cmd->add_option("--wait-ms", *waitMs, "How long to collect answers before the first table")
        ->capture_default_str()
        ->check(CLI::Range(100, 60000));
    cmd->callback([&ctx, watch, seconds, waitMs] { runList(ctx, *watch, *seconds, *waitMs); });
}

void addInfoCommand(CLI::App &app, Context &ctx)
{
    auto *cmd = app.add_subcommand("info",
        "MAC, company text, clock, current format, resolution and frame rate, capability table, buffer depths, "
        "transport");
    cmd->callback([&ctx] { runInfo(ctx); });
}

void addClockCommand(CLI::App &app, Context &ctx)
{
    auto *cmd = app.add_subcommand("clock",
        "Read the module clock (get, the default) or set it to this computer's "
        "local time (sync)");
    // Zero is allowed so that a bare "clock" works; naming both get and sync is refused.
    cmd->require_subcommand(0, 1);
    auto *get = cmd->add_subcommand("get", "Print the module clock");
    auto *sync = cmd->add_subcommand("sync", "Set the module clock to this computer's local time");
    // Copied into two callbacks: the one for get and the one for the bare command.
    auto doGet = [&ctx] {
        Device dev(ctx.address);
        const DeviceTime t = readClock(dev);
        emit(ctx, clockJson(t), clockText(t) + " " + weekdayName(t.weekday));
    };
    get->callback(doGet);
    sync->callback([&ctx] {
        Device dev(ctx.address);
        // Read after the Device has been made, so the time that takes does not make the value
        // stale.
        DeviceTime t = hostClock();
        dev.check(ZOQ_HOX_SetSystemTime(dev.handle(), &t), "setting the module clock");
        json j = clockJson(t);
        // This reports the value that was sent; the module's clock is not read back.
        emit(ctx, { { "set", j } }, "module clock set to " + clockText(t));
    });
    // CLI11 also runs the parent's callback when a subcommand was given. Without the test, "clock
    // get" would print twice and "clock sync" would be followed by an extra reading.
    cmd->callback([cmd, doGet] {
        if (cmd->get_subcommands().empty())
            doGet();
    });
}

} // namespace ctl
