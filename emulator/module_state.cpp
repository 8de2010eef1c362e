// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "module_state.h"

#include <algorithm>
#include <cstring>

namespace emu {

namespace {

    // Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
    int64_t daysFromCivil(int64_t y, unsigned m, unsigned d)
    {
        y -= m <= 2;
        const int64_t era = (y >= 0 ? y : y - 399) / 400;
        const unsigned yoe = static_cast<unsigned>(y - era * 400);
        const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
        const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
        return era * 146097 + static_cast<int64_t>(doe) - 719468;
    }

    void civilFromDays(int64_t z, int64_t &y, unsigned &m, unsigned &d)
    {
        z += 719468;
        const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
        const unsigned doe = static_cast<unsigned>(z - era * 146097);
        const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
        const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
        const unsigned mp = (5 * doy + 2) / 153;
        d = doy - (153 * mp + 2) / 5 + 1;
        m = mp < 10 ? mp + 3 : mp - 9;
        y = static_cast<int64_t>(yoe) + era * 400 + (m <= 2);
    }

    Control makeControl(int32_t minimum, int32_t maximum, int32_t step, int32_t def, bool autoAvailable = false,
        bool defaultAuto = false)
    {
        Control c;
        c.supported = true;
        c.minimum = minimum;
        c.maximum = maximum;
        c.step = step;
        c.defaultValue = def;
        c.autoAvailable = autoAvailable;
        c.defaultAuto = defaultAuto;
        c.value = def;
        c.autoOn = defaultAuto;
        return c;
    }

    const int32_t kSerialSpeeds[] = { 300, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400 };

} // namespace

int daysInMonth(int year, int month)
{
    static const int days[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    if (month < 1 || month > 12)
        return 0;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

int weekdayOf(int year, int month, int day)
{
    const int64_t days = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    // 1970-01-01 was a Thursday (4).
    const int64_t wd = ((days % 7) + 7 + 3) % 7; // 0 = Monday
    return static_cast<int>(wd) + 1;
}

int64_t toEpochSeconds(const ClockTime &t)
{
    return daysFromCivil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

ClockTime fromEpochSeconds(int64_t seconds)
{
    int64_t days = seconds / 86400;
    int64_t rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    int64_t y;
    unsigned m, d;
    civilFromDays(days, y, m, d);
    ClockTime t;
    t.year = static_cast<uint16_t>(std::clamp<int64_t>(y, 0, 65535));
    t.month = static_cast<uint8_t>(m);
    t.day = static_cast<uint8_t>(d);
    t.weekday = static_cast<uint8_t>(weekdayOf(static_cast<int>(y), static_cast<int>(m), static_cast<int>(d)));
    t.hour = static_cast<uint8_t>(rest / 3600);
    t.minute = static_cast<uint8_t>(rest / 60 % 60);
    t.second = static_cast<uint8_t>(rest % 60);
    return t;
}

ModuleState::ModuleState(uint32_t id, std::string alias)
    : id_(id)
    , alias_(std::move(alias))
    , company_("Zoqhox emulated camera and I/O module")
{
    buildCapabilities();

    controls_[CtrlBrightness] = makeControl(-64, 64, 1, 0);
    controls_[CtrlContrast] = makeControl(0, 64, 1, 32);
    controls_[CtrlSaturation] = makeControl(0, 128, 1, 64);
    controls_[CtrlHue] = makeControl(-180, 180, 1, 0);
    controls_[CtrlWhiteBalance] = makeControl(2800, 6500, 10, 4600, true, true);
    controls_[CtrlGamma] = makeControl(72, 500, 1, 100);
    controls_[CtrlGain] = makeControl(0, 100, 1, 0, true, false);
    controls_[CtrlSharpness] = makeControl(0, 6, 1, 3);
    controls_[CtrlBacklight] = Control {}; // this camera has no backlight compensation
    controls_[CtrlExposure] = makeControl(1, 5000, 1, 156, true, true);

    // A locally administered address that tells emulated modules apart by id.
    mac_ = { 0x02, 0x5a, static_cast<uint8_t>(id >> 24), static_cast<uint8_t>(id >> 16), static_cast<uint8_t>(id >> 8),
        static_cast<uint8_t>(id) };
}

void ModuleState::useSource(uint32_t resolution, uint32_t fps, int32_t nativeFormat)
{
    source_ = { resolution, fps };
    sourceFormat_ = nativeFormat;
    buildCapabilities();
    params_ = { nativeFormat, resolution, fps };
}

void ModuleState::buildCapabilities()
{
    caps_.clear();
    if (source_.resolution) {
        caps_ = { { sourceFormat_, { source_ } } };
        for (int32_t f : { ZOQ_FORMAT_MJPEG, ZOQ_FORMAT_YUYV, ZOQ_FORMAT_H264 })
            if (f != sourceFormat_)
                caps_.push_back({ f, { source_ } });
        return;
    }
    FormatCap mjpeg { ZOQ_FORMAT_MJPEG,
        { { resolutionCode(320, 240), 30 }, { resolutionCode(640, 480), 30 }, { resolutionCode(1280, 720), 30 },
            { resolutionCode(1920, 1080), 30 } } };
    FormatCap yuyv { ZOQ_FORMAT_YUYV,
        { { resolutionCode(320, 240), 30 }, { resolutionCode(640, 480), 30 }, { resolutionCode(1280, 720), 10 },
            { resolutionCode(1920, 1080), 5 } } };
    FormatCap h264 { ZOQ_FORMAT_H264,
        { { resolutionCode(640, 480), 30 }, { resolutionCode(1280, 720), 30 }, { resolutionCode(1920, 1080), 30 } } };
    if (alternate_) {
        // The other set: MJPEG gains a size and loses its largest, H264 leaves.
        mjpeg.resolutions = { { resolutionCode(320, 240), 30 }, { resolutionCode(640, 480), 30 },
            { resolutionCode(800, 600), 25 }, { resolutionCode(1280, 720), 15 } };
        caps_ = { mjpeg, yuyv };
    } else {
        caps_ = { mjpeg, yuyv, h264 };
    }
    if (maxFpsOverride_)
        for (auto &f : caps_)
            for (auto &r : f.resolutions)
                r.maxFps = maxFpsOverride_;
}

void ModuleState::setMaxFps(uint32_t fps)
{
    maxFpsOverride_ = fps;
    buildCapabilities();
    fitParams();
}

void ModuleState::fillAbility(VideoAbilityInfo &out) const
{
    std::memset(&out, 0, sizeof out);
    for (size_t f = 0; f < caps_.size() && f < ZOQ_MAX_FORMATS; ++f) {
        out.formats[f].format = caps_[f].format;
        const auto &res = caps_[f].resolutions;
        for (size_t r = 0; r < res.size() && r < ZOQ_MAX_RESOLUTIONS; ++r) {
            out.formats[f].resolutions[r].resolution = static_cast<ResolutionCode>(res[r].resolution);
            out.formats[f].resolutions[r].maxFps = res[r].maxFps;
        }
    }
}

const FormatCap *ModuleState::findFormat(int32_t format) const
{
    for (const auto &f : caps_)
        if (f.format == format)
            return &f;
    return nullptr;
}

const ResolutionCap *ModuleState::findResolution(int32_t format, uint32_t resolution) const
{
    const FormatCap *f = findFormat(format);
    if (!f)
        return nullptr;
    for (const auto &r : f->resolutions)
        if (r.resolution == resolution)
            return &r;
    return nullptr;
}

void ModuleState::fitParams()
{
    const FormatCap *f = findFormat(params_.format);
    if (!f) {
        f = &caps_.front();
        params_.format = f->format;
    }
    const ResolutionCap *r = findResolution(params_.format, params_.resolution);
    if (!r) {
        // Prefer the same size's nearest neighbour by area: the first that is not smaller.
        const uint64_t area = uint64_t(widthOf(params_.resolution)) * heightOf(params_.resolution);
        r = &f->resolutions.back();
        for (const auto &cand : f->resolutions)
            if (uint64_t(widthOf(cand.resolution)) * heightOf(cand.resolution) >= area) {
                r = &cand;
                break;
            }
        params_.resolution = r->resolution;
    }
    if (params_.fps == 0 || params_.fps > r->maxFps)
        params_.fps = r->maxFps;
}

int ModuleState::setFormat(int32_t format)
{
    if (!findFormat(format))
        return -1;
    params_.format = format;
    fitParams();
    return 0;
}

int ModuleState::setResolution(uint32_t resolution)
{
    if (!holds(params_.format, resolution))
        return -1;
    params_.resolution = resolution;
    fitParams();
    return 0;
}

int ModuleState::setFps(uint32_t fps)
{
    const ResolutionCap *r = findResolution(params_.format, params_.resolution);
    if (!r || fps == 0 || fps > r->maxFps)
        return -1;
    params_.fps = fps;
    return 0;
}

int ModuleState::setParams(const VideoParams &p)
{
    const ResolutionCap *r = findResolution(p.format, p.resolution);
    if (!r || p.fps == 0 || p.fps > r->maxFps)
        return -1;
    params_ = p;
    return 0;
}

bool ModuleState::toggleCapabilities()
{
    alternate_ = !alternate_;
    buildCapabilities();
    const VideoParams before = params_;
    fitParams();
    return before != params_;
}

int ModuleState::getControl(int index, VideoCtrlInfo &out) const
{
    if (index < 0 || index >= CtrlCount)
        return -1;
    const Control &c = controls_[static_cast<size_t>(index)];
    std::memset(&out, 0, sizeof out);
    out.supported = c.supported ? 1 : 0;
    if (!c.supported)
        return 0;
    out.minimum = c.minimum;
    out.value = c.value;
    out.maximum = c.maximum;
    out.step = c.step;
    out.reserved = c.defaultValue;
    out.autoAvailable = c.autoAvailable ? 1 : 0;
    out.autoOn = c.autoOn ? 1 : 0;
    return 0;
}

int ModuleState::setControl(int index, int32_t value, int32_t autoOn)
{
    if (index < 0 || index >= CtrlCount)
        return -1;
    Control &c = controls_[static_cast<size_t>(index)];
    if (!c.supported || value < c.minimum || value > c.maximum)
        return -1;
    if (autoOn && !c.autoAvailable)
        return -1;
    // A dragged slider gives any integer; the camera keeps only values on its step grid.
    const int64_t steps = (int64_t(value) - c.minimum + c.step / 2) / c.step;
    c.value = static_cast<int32_t>(std::min<int64_t>(c.minimum + steps * c.step, c.maximum));
    c.autoOn = autoOn != 0;
    return 0;
}

void ModuleState::resetControls()
{
    for (auto &c : controls_) {
        c.value = c.defaultValue;
        c.autoOn = c.defaultAuto;
    }
}

bool ModuleState::controlsAtDefaults() const
{
    return std::all_of(controls_.begin(), controls_.end(),
        [](const Control &c) { return c.value == c.defaultValue && c.autoOn == c.defaultAuto; });
}

void ModuleState::fillSerial(SerialParamInfo &out) const
{
    out.speed = serial_.speed;
    out.dataBits = serial_.dataBits;
    out.stopBits = serial_.stopBits;
    out.parity = serial_.parity;
    out.reserved = serial_.timeout;
}

int ModuleState::setSerialSpeed(int32_t speed)
{
    if (std::find(std::begin(kSerialSpeeds), std::end(kSerialSpeeds), speed) == std::end(kSerialSpeeds))
        return -1;
    serial_.speed = speed;
    return 0;
}

int ModuleState::setSerialDataBits(int32_t bits)
{
    if (bits < 5 || bits > 8)
        return -1;
    serial_.dataBits = bits;
    return 0;
}

int ModuleState::setSerialStopBits(int32_t bits)
{
    if (bits < 0 || bits > 2)
        return -1;
    serial_.stopBits = bits;
    return 0;
}

int ModuleState::setSerialParity(int32_t parity)
{
    switch (parity) {
    case 'N':
    case 'O':
    case 'E':
    case 'S':
    case 'M':
        serial_.parity = parity;
        return 0;
    default:
        return -1;
    }
}

int ModuleState::setSerialTimeout(int32_t timeout)
{
    if (timeout < 0 || timeout > 255)
        return -1;
    serial_.timeout = timeout;
    return 0;
}

int ModuleState::gpio(int line, int32_t &level) const
{
    if (line < 0 || line >= GpioLines)
        return -1;
    level = gpio_[static_cast<size_t>(line)];
    return 0;
}

int ModuleState::setGpio(int line, int32_t level, bool *changed)
{
    if (line < 0 || line >= GpioLines || (level != 0 && level != 1))
        return -1;
    int32_t &cur = gpio_[static_cast<size_t>(line)];
    if (changed)
        *changed = cur != level;
    cur = level;
    return 0;
}

ClockTime ModuleState::clock(int64_t hostEpochSeconds) const
{
    return fromEpochSeconds(hostEpochSeconds + clockOffset_);
}

int ModuleState::setClock(const ClockTime &t, int64_t hostEpochSeconds)
{
    if (t.year < 1970 || t.month < 1 || t.month > 12 || t.day < 1 || t.day > daysInMonth(t.year, t.month) || t.hour > 23
        || t.minute > 59 || t.second > 59)
        return -1;
    // The weekday follows from the date; a caller's disagreeing weekday is not an error.
    clockOffset_ = toEpochSeconds(t) - hostEpochSeconds;
    return 0;
}

int ModuleState::setPeerFrames(int32_t n)
{
    if (n < 1 || static_cast<uint32_t>(n) > MaxPeerFrames)
        return -1;
    peerFrames_ = static_cast<uint32_t>(n);
    return 0;
}

int ModuleState::setLocalFrames(int32_t n)
{
    if (n < 1 || static_cast<uint32_t>(n) > MaxLocalFrames)
        return -1;
    localFrames_ = static_cast<uint32_t>(n);
    return 0;
}

int ModuleState::setTransportMode(int32_t mode)
{
    if (mode != ZOQ_TRANS_TCP && mode != ZOQ_TRANS_DRUNO)
        return -1;
    transportMode_ = mode;
    return 0;
}

} // namespace emu
