// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// State of one emulated module: video settings and capabilities, camera controls, serial port,
// GPIO lines, I2C bus, identity, clock and buffer settings. No network code and no threads: the
// owner serialises access (the emulator touches it only from its network thread).
#pragma once

#include "i2c_chips.h"
#include "resolution_code.h"
#include "zoq_hox_records.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace emu {

constexpr uint32_t resolutionCode(uint32_t width, uint32_t height)
{
    return zoq_resolution_code(width, height);
}
constexpr uint32_t widthOf(uint32_t code)
{
    return zoq_resolution_width(code);
}
constexpr uint32_t heightOf(uint32_t code)
{
    return zoq_resolution_height(code);
}

struct ResolutionCap {
    uint32_t resolution = 0;
    uint32_t maxFps = 0;
};

struct FormatCap {
    int32_t format = 0;
    std::vector<ResolutionCap> resolutions;
};

struct VideoParams {
    int32_t format = ZOQ_FORMAT_MJPEG;
    uint32_t resolution = resolutionCode(640, 480);
    uint32_t fps = 30;
    bool operator==(const VideoParams &o) const
    {
        return format == o.format && resolution == o.resolution && fps == o.fps;
    }
    bool operator!=(const VideoParams &o) const { return !(*this == o); }
};

struct Control {
    bool supported = false;
    int32_t minimum = 0;
    int32_t maximum = 0;
    int32_t step = 1;
    int32_t defaultValue = 0;
    bool autoAvailable = false;
    bool defaultAuto = false;
    int32_t value = 0;
    bool autoOn = false;
};

// Indices of the camera controls, in the order the controls dialog shows them.
enum ControlIndex {
    CtrlBrightness = 0,
    CtrlContrast,
    CtrlSaturation,
    CtrlHue,
    CtrlWhiteBalance,
    CtrlGamma,
    CtrlGain,
    CtrlSharpness,
    CtrlBacklight,
    CtrlExposure,
    CtrlCount
};

struct SerialSettings {
    int32_t speed = 115200;
    int32_t dataBits = 8;
    int32_t stopBits = 1;
    int32_t parity = 'N'; // reported as the character code the setter takes
    int32_t timeout = 1; // units of 100 ms
};

struct ClockTime {
    uint16_t year = 2000;
    uint8_t month = 1;
    uint8_t day = 1;
    uint8_t weekday = 6; // 1 = Monday .. 7 = Sunday
    uint8_t hour = 0;
    uint8_t minute = 0;
    uint8_t second = 0;
};

// Weekday (1 = Monday .. 7 = Sunday) of a proleptic Gregorian date.
int weekdayOf(int year, int month, int day);
int daysInMonth(int year, int month);
// Seconds since 1970-01-01 00:00:00 of a broken-down time, and back.
int64_t toEpochSeconds(const ClockTime &t);
ClockTime fromEpochSeconds(int64_t seconds);

class ModuleState {
public:
    static constexpr int GpioLines = ZOQ_GPIO_LINES;
    static constexpr uint32_t MaxPeerFrames = 1000;
    static constexpr uint32_t MaxLocalFrames = 1000;

    explicit ModuleState(uint32_t id = 1, std::string alias = "zoqhox-emu");
    // Every resolution offers up to `fps` (0: the built-in ceilings); the stream settings are refitted.
    void setMaxFps(uint32_t fps);

    uint32_t id() const { return id_; }
    const std::string &alias() const { return alias_; }

    // Video parameters and capabilities. Setters return 0, or -1 for a value the capabilities do
    // not hold; a format or resolution change keeps the other settings where they still fit.
    const std::vector<FormatCap> &capabilities() const { return caps_; }
    void fillAbility(VideoAbilityInfo &out) const;
    const VideoParams &params() const { return params_; }
    int setFormat(int32_t format);
    int setResolution(uint32_t resolution);
    int setFps(uint32_t fps);
    int setParams(const VideoParams &p); // all three at once (start-up options)
    const FormatCap *findFormat(int32_t format) const;
    const ResolutionCap *findResolution(int32_t format, uint32_t resolution) const;
    bool holds(int32_t format, uint32_t resolution) const { return findResolution(format, resolution) != nullptr; }
    // Switches between the two capability sets; returns true if the current parameters had to
    // move because they no longer fit.
    bool toggleCapabilities();
    bool alternateCapabilities() const { return alternate_; }
    // A real picture source offers its own size and rate, in every format (its own first).
    void useSource(uint32_t resolution, uint32_t fps, int32_t nativeFormat);

    // Camera controls.
    const Control &control(int index) const { return controls_.at(static_cast<size_t>(index)); }
    int getControl(int index, VideoCtrlInfo &out) const;
    int setControl(int index, int32_t value, int32_t autoOn);
    void resetControls();
    bool controlsAtDefaults() const;

    // Serial port.
    const SerialSettings &serial() const { return serial_; }
    void fillSerial(SerialParamInfo &out) const;
    int setSerialSpeed(int32_t speed);
    int setSerialDataBits(int32_t bits);
    int setSerialStopBits(int32_t bits);
    int setSerialParity(int32_t parity);
    int setSerialTimeout(int32_t timeout);
    void restoreSerial(const SerialSettings &s) { serial_ = s; }

    // GPIO; `changed` tells whether the level actually moved.
    int gpio(int line, int32_t &level) const;
    int setGpio(int line, int32_t level, bool *changed = nullptr);

    // I2C: the chips of i2c_chips.h (a register file at 0x50, a temperature sensor at 0x48, a
    // clock at 0x68); other addresses fail.
    int i2cRead(I2CTransfer &t) const { return i2c_.read(t); }
    int i2cWrite(const I2CTransfer &t) { return i2c_.write(t); }
    uint8_t i2cRegister(uint8_t reg) const { return i2c_.registerFile().at(reg); }

    // Identity, clock, buffers, transport.
    const std::array<uint8_t, 6> &mac() const { return mac_; }
    const std::string &company() const { return company_; }
    // The clock runs from the host's wall clock plus an offset that setClock moves.
    ClockTime clock(int64_t hostEpochSeconds) const;
    int setClock(const ClockTime &t, int64_t hostEpochSeconds);
    uint32_t peerFrames() const { return peerFrames_; }
    int setPeerFrames(int32_t n);
    uint32_t localFrames() const { return localFrames_; }
    int setLocalFrames(int32_t n);
    int32_t transportMode() const { return transportMode_; }
    int setTransportMode(int32_t mode);

private:
    void buildCapabilities();
    ResolutionCap source_ {}; // resolution 0: the generated pattern
    int32_t sourceFormat_ = 0;
    void fitParams();

    uint32_t id_;
    std::string alias_;
    std::vector<FormatCap> caps_;
    bool alternate_ = false;
    uint32_t maxFpsOverride_ = 0;
    VideoParams params_;
    std::array<Control, CtrlCount> controls_;
    SerialSettings serial_;
    std::array<int32_t, GpioLines> gpio_ {};
    I2cBus i2c_;
    std::array<uint8_t, 6> mac_ {};
    std::string company_;
    int64_t clockOffset_ = 0;
    uint32_t peerFrames_ = 100;
    uint32_t localFrames_ = 100;
    int32_t transportMode_ = ZOQ_TRANS_TCP;
};

} // namespace emu
