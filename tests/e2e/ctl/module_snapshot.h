// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Everything a command could change on the module, read through the device library: serial
// settings, GPIO levels, the registers of the three I2C chips, camera controls, video settings and
// both clocks. Two snapshots differ in words, so a test says what a refused command changed.
#pragma once

#include "zoq_hox.h"

#include <array>
#include <cstdint>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

struct ModuleSnapshot {
    SerialParamInfo serial {};
    std::array<int, ZOQ_GPIO_LINES> gpio {};
    std::vector<uint8_t> registerFile, sensor, clockChip;
    std::array<VideoCtrlInfo, ZOQ_VCTRL_COUNT> controls {};
    VideoParamInfo video {};
    int64_t moduleClockOffset = 0; // module clock less this computer's, in seconds
    int64_t chipClockOffset = 0; // the I2C clock chip's likewise
    bool complete = true; // every read succeeded

    static ModuleSnapshot take(DeviceHandle h)
    {
        ModuleSnapshot s;
        s.complete = ZOQ_HOX_Serial_GetParam(h, &s.serial) == 0 && ZOQ_HOX_Video_GetParam(h, &s.video) == 0;
        for (int i = 0; i < ZOQ_GPIO_LINES; ++i)
            s.complete = ZOQ_HOX_Gpio_GetStatus(h, i, &s.gpio[static_cast<size_t>(i)]) == 0 && s.complete;
        for (int i = 0; i < ZOQ_VCTRL_COUNT; ++i)
            s.complete = ZOQ_HOX_Video_GetVideoCtrl(h, i, &s.controls[static_cast<size_t>(i)]) == 0 && s.complete;
        s.registerFile = s.read(h, 0x50, 0x00, 128);
        const auto upper = s.read(h, 0x50, 0x80, 128);
        s.registerFile.insert(s.registerFile.end(), upper.begin(), upper.end());
        s.sensor = s.read(h, 0x48, 0x02, 6); // past the reading, which moves by itself
        const std::vector<uint8_t> chip = s.read(h, 0x68, 0x00, 64);
        if (chip.size() == 64) {
            s.clockChip.assign(chip.begin() + 7, chip.end());
            s.chipClockOffset = chipSeconds(chip) - std::time(nullptr);
        }
        DeviceTime t {};
        s.complete = ZOQ_HOX_GetSystemTime(h, &t) == 0 && s.complete;
        std::tm tm {};
        tm.tm_year = t.year - 1900;
        tm.tm_mon = t.month - 1;
        tm.tm_mday = t.day;
        tm.tm_hour = t.hour;
        tm.tm_min = t.minute;
        tm.tm_sec = t.second;
        s.moduleClockOffset = static_cast<int64_t>(timegm(&tm)) - std::time(nullptr);
        return s;
    }

    // What differs from `after`, one line each; empty when nothing does. Clocks may differ by the
    // two seconds a test can take between the readings.
    std::string differences(const ModuleSnapshot &after) const
    {
        std::ostringstream d;
        auto differ = [&](bool changed, const char *what) {
            if (changed)
                d << what << " changed\n";
        };
        differ(!complete || !after.complete, "readability (a read failed)");
        differ(serial.speed != after.serial.speed || serial.dataBits != after.serial.dataBits
                || serial.stopBits != after.serial.stopBits || serial.parity != after.serial.parity
                || serial.reserved != after.serial.reserved,
            "serial settings");
        differ(gpio != after.gpio, "GPIO levels");
        differ(registerFile != after.registerFile, "registers at 0x50");
        differ(sensor != after.sensor, "sensor settings at 0x48");
        differ(clockChip != after.clockChip, "clock chip's control and RAM at 0x68");
        differ(std::llabs(chipClockOffset - after.chipClockOffset) > 2, "clock chip's time at 0x68");
        for (size_t i = 0; i < controls.size(); ++i)
            differ(controls[i].value != after.controls[i].value || controls[i].autoOn != after.controls[i].autoOn,
                "a camera control");
        differ(video.format != after.video.format || video.resolution != after.video.resolution
                || video.fps != after.video.fps,
            "video settings");
        differ(std::llabs(moduleClockOffset - after.moduleClockOffset) > 2, "module clock");
        return d.str();
    }

private:
    std::vector<uint8_t> read(DeviceHandle h, uint8_t chip, uint8_t reg, uint8_t count)
    {
        I2CTransfer t {};
        t.address = chip;
        t.subAddress = reg;
        t.count = count;
        t.withStop = 1;
        if (ZOQ_HOX_I2C_GetValue(h, &t) != 0) {
            complete = false;
            return {};
        }
        return std::vector<uint8_t>(t.data, t.data + count);
    }

    static int bcd(uint8_t b) { return (b >> 4) * 10 + (b & 0x0f); }
    static int64_t chipSeconds(const std::vector<uint8_t> &r)
    {
        std::tm tm {};
        tm.tm_sec = bcd(r[0]);
        tm.tm_min = bcd(r[1]);
        tm.tm_hour = bcd(r[2]);
        tm.tm_mday = bcd(r[4]);
        tm.tm_mon = bcd(r[5]) - 1;
        tm.tm_year = 100 + bcd(r[6]);
        return static_cast<int64_t>(timegm(&tm));
    }
};
