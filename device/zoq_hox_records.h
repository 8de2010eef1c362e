// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
/* Records and value codes exchanged with the ZOQ_HOX device library.
 * Layouts are binding: every size and offset is checked at compile time below.
 * All multi-byte fields are little-endian. */
#ifndef ZOQ_HOX_RECORDS_H
#define ZOQ_HOX_RECORDS_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Opaque connection handle; 0 means no connection. */
typedef uint32_t DeviceHandle;

/* Video format codes. */
enum ZOQ_VideoFormat {
    ZOQ_FORMAT_NONE = 0, /* ends the format list of VideoAbilityInfo */
    ZOQ_FORMAT_YUYV = 1,
    ZOQ_FORMAT_MJPEG = 2,
    ZOQ_FORMAT_H264 = 3
};

/* Event types reported by ZOQ_HOX_Poll. */
enum PollEventType {
    POLL_VIDEO_FRAME = 0,
    POLL_PICTURE = 1,
    POLL_AUDIO = 2,
    POLL_SERIAL_DATA = 3,
    POLL_ABILITY_CHANGED = 4,
    POLL_PARAM_CHANGED = 5,
    POLL_VCTRL_CHANGED = 6,
    POLL_RESERVED = 7,
    POLL_SERIAL_PARAM_CHANGED = 8,
    POLL_GPIO_CHANGED = 9
};
/* The number of event types: arrays indexed by a type are this long. */
#define ZOQ_POLL_EVENT_COUNT 10

/* Library statuses with a meaning of their own. */
enum ZOQ_Status {
    ZOQ_OK = 0,
    ZOQ_ERR_FAILED = -1,
    ZOQ_ERR_TIMEOUT = -2,
    ZOQ_ERR_CONNECTION = -3,
    ZOQ_ERR_REMOTE_DISCONNECT = -6
};

/* Transport modes (index of the advanced dialog's combo box). */
enum ZOQ_TransMode { ZOQ_TRANS_TCP = 0, ZOQ_TRANS_DRUNO = 1 };

/* A resolution code: width in bits 31..16, height in bits 15..0. */
typedef int32_t ResolutionCode;

/* The two lent records end in a C99 flexible array member. C++ has none, but GCC and Clang take it
 * there as an extension with this very layout; saying so keeps -pedantic builds of C++ users quiet. */
#if defined(__cplusplus) && defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
#endif

/* One lent video frame or picture: a 28-byte header followed by `length` payload bytes. */
typedef struct ZOQ_VIDEO_FRAME_S {
    int32_t channel;
    int32_t format;
    ResolutionCode resolution;
    uint32_t fps;
    uint32_t byteRate;
    uint32_t timestamp; /* milliseconds, differences taken modulo 2^32 */
    uint32_t length;
    unsigned char data[]; /* NOLINT: payload follows the header directly */
} ZOQ_VIDEO_FRAME_S;

/* One lent block of audio. */
typedef struct AudioPacket {
    uint32_t header[4]; /* not used by the system */
    uint32_t length;
    unsigned char data[]; /* NOLINT */
} AudioPacket;

#if defined(__cplusplus) && defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

typedef struct VideoParamInfo {
    int32_t format;
    ResolutionCode resolution;
    uint32_t fps;
} VideoParamInfo;

typedef struct ResolutionAbility {
    ResolutionCode resolution; /* 0 ends the list */
    uint32_t maxFps;
} ResolutionAbility;

#define ZOQ_MAX_FORMATS 4
#define ZOQ_MAX_RESOLUTIONS 12

typedef struct VideoFormatAbility {
    int32_t format; /* 0: this entry and all after it are unused */
    ResolutionAbility resolutions[ZOQ_MAX_RESOLUTIONS];
} VideoFormatAbility;

typedef struct VideoAbilityInfo {
    VideoFormatAbility formats[ZOQ_MAX_FORMATS];
} VideoAbilityInfo;

#define ZOQ_SCAN_TEXT_LEN 20
#define ZOQ_SCAN_MAX_DEVICES 20

typedef struct ScanDeviceInfo {
    uint32_t id;
    char alias[ZOQ_SCAN_TEXT_LEN]; /* zero-terminated within the field, unless it fills it */
    char ip[ZOQ_SCAN_TEXT_LEN];
} ScanDeviceInfo;

typedef struct SerialParamInfo {
    int32_t speed;
    int32_t dataBits;
    int32_t stopBits;
    int32_t parity;
    int32_t reserved;
} SerialParamInfo;

#define ZOQ_VCTRL_COUNT 10

typedef struct VideoCtrlInfo {
    int32_t supported; /* exactly 1 when the control exists */
    int32_t minimum;
    int32_t value;
    int32_t maximum;
    int32_t step;
    int32_t reserved;
    int32_t autoAvailable;
    int32_t autoOn;
} VideoCtrlInfo;

#define ZOQ_I2C_MAX_DATA 128

typedef struct I2CTransfer {
    uint8_t address;
    uint8_t subAddress;
    uint8_t withStop;
    uint8_t count;
    uint8_t data[ZOQ_I2C_MAX_DATA];
} I2CTransfer;

typedef struct DeviceTime {
    uint16_t year;
    uint8_t month;
    uint8_t day;
    uint8_t weekday; /* 1 = Monday .. 7 = Sunday */
    uint8_t hour;
    uint8_t minute;
    uint8_t second;
} DeviceTime;

#define ZOQ_MAC_LEN 6
#define ZOQ_COMPANY_INFO_LEN 100
#define ZOQ_GPIO_LINES 5

#ifdef __cplusplus
} /* extern "C" */
#define ZOQ_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#else
#define ZOQ_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

ZOQ_STATIC_ASSERT(sizeof(DeviceHandle) == 4, "handle is 32-bit");
ZOQ_STATIC_ASSERT(POLL_GPIO_CHANGED + 1 == ZOQ_POLL_EVENT_COUNT, "the last event type ends the count");
ZOQ_STATIC_ASSERT(sizeof(ZOQ_VIDEO_FRAME_S) == 28, "frame header is 28 bytes");
ZOQ_STATIC_ASSERT(offsetof(ZOQ_VIDEO_FRAME_S, channel) == 0, "channel");
ZOQ_STATIC_ASSERT(offsetof(ZOQ_VIDEO_FRAME_S, format) == 4, "format");
ZOQ_STATIC_ASSERT(offsetof(ZOQ_VIDEO_FRAME_S, resolution) == 8, "resolution");
ZOQ_STATIC_ASSERT(offsetof(ZOQ_VIDEO_FRAME_S, fps) == 12, "fps");
ZOQ_STATIC_ASSERT(offsetof(ZOQ_VIDEO_FRAME_S, byteRate) == 16, "byteRate");
ZOQ_STATIC_ASSERT(offsetof(ZOQ_VIDEO_FRAME_S, timestamp) == 20, "timestamp");
ZOQ_STATIC_ASSERT(offsetof(ZOQ_VIDEO_FRAME_S, length) == 24, "length");
ZOQ_STATIC_ASSERT(offsetof(ZOQ_VIDEO_FRAME_S, data) == 28, "data");
ZOQ_STATIC_ASSERT(sizeof(AudioPacket) == 20, "audio header is 20 bytes");
ZOQ_STATIC_ASSERT(offsetof(AudioPacket, length) == 16, "audio length");
ZOQ_STATIC_ASSERT(offsetof(AudioPacket, data) == 20, "audio data");
ZOQ_STATIC_ASSERT(sizeof(VideoParamInfo) == 12, "param record");
ZOQ_STATIC_ASSERT(offsetof(VideoParamInfo, resolution) == 4, "param resolution");
ZOQ_STATIC_ASSERT(offsetof(VideoParamInfo, fps) == 8, "param fps");
ZOQ_STATIC_ASSERT(sizeof(ResolutionAbility) == 8, "resolution ability");
ZOQ_STATIC_ASSERT(offsetof(ResolutionAbility, maxFps) == 4, "maxFps");
ZOQ_STATIC_ASSERT(sizeof(VideoFormatAbility) == 100, "format ability");
ZOQ_STATIC_ASSERT(offsetof(VideoFormatAbility, resolutions) == 4, "resolutions");
ZOQ_STATIC_ASSERT(sizeof(VideoAbilityInfo) == 400, "ability record");
ZOQ_STATIC_ASSERT(offsetof(VideoAbilityInfo, formats[1]) == 100, "second format entry");
ZOQ_STATIC_ASSERT(offsetof(VideoAbilityInfo, formats[3]) == 300, "fourth format entry");
ZOQ_STATIC_ASSERT(sizeof(ScanDeviceInfo) == 44, "scan record");
ZOQ_STATIC_ASSERT(offsetof(ScanDeviceInfo, alias) == 4, "alias");
ZOQ_STATIC_ASSERT(offsetof(ScanDeviceInfo, ip) == 24, "ip");
ZOQ_STATIC_ASSERT(sizeof(SerialParamInfo) == 20, "serial record");
ZOQ_STATIC_ASSERT(offsetof(SerialParamInfo, parity) == 12, "parity");
ZOQ_STATIC_ASSERT(sizeof(VideoCtrlInfo) == 32, "video control record");
ZOQ_STATIC_ASSERT(offsetof(VideoCtrlInfo, value) == 8, "value");
ZOQ_STATIC_ASSERT(offsetof(VideoCtrlInfo, step) == 16, "step");
ZOQ_STATIC_ASSERT(offsetof(VideoCtrlInfo, autoAvailable) == 24, "autoAvailable");
ZOQ_STATIC_ASSERT(offsetof(VideoCtrlInfo, autoOn) == 28, "autoOn");
ZOQ_STATIC_ASSERT(sizeof(I2CTransfer) == 132, "I2C record");
ZOQ_STATIC_ASSERT(offsetof(I2CTransfer, count) == 3, "I2C count");
ZOQ_STATIC_ASSERT(offsetof(I2CTransfer, data) == 4, "I2C data");
ZOQ_STATIC_ASSERT(sizeof(DeviceTime) == 8, "clock record");
ZOQ_STATIC_ASSERT(offsetof(DeviceTime, month) == 2, "month");
ZOQ_STATIC_ASSERT(offsetof(DeviceTime, weekday) == 4, "weekday");
ZOQ_STATIC_ASSERT(offsetof(DeviceTime, second) == 7, "second");

#endif /* ZOQ_HOX_RECORDS_H */
