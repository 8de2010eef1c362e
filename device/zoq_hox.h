// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
/* Operations of the ZOQ_HOX device library. Every function returns a status, 0 on success;
 * out-parameters are valid only after a 0 status. Records are those of zoq_hox_records.h. */
#ifndef ZOQ_HOX_H
#define ZOQ_HOX_H

#include "zoq_hox_records.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Connection, events, discovery, identity */
int ZOQ_HOX_ConnectDevice(DeviceHandle *handle, const char *ip);
int ZOQ_HOX_Disconnect(DeviceHandle handle);
int ZOQ_HOX_Poll(DeviceHandle handle, int *type, int reserved, int timeoutMs);
int ZOQ_HOX_ScanDevice_Init(int mode);
int ZOQ_HOX_Scan_GetDeviceInfo(ScanDeviceInfo *list, int *count);
int ZOQ_HOX_GetMac(DeviceHandle handle, unsigned char *mac);
int ZOQ_HOX_GetEncrypt(DeviceHandle handle, char *companyInfo);
int ZOQ_HOX_GetSystemTime(DeviceHandle handle, DeviceTime *time);
int ZOQ_HOX_SetSystemTime(DeviceHandle handle, DeviceTime *time);
int ZOQ_HOX_SetTransMode(DeviceHandle handle, int index);

/* Video */
int ZOQ_HOX_Video_Begin(DeviceHandle handle);
int ZOQ_HOX_Video_End(DeviceHandle handle);
int ZOQ_HOX_Video_SetFormat(DeviceHandle handle, int format);
int ZOQ_HOX_Video_SetResolu(DeviceHandle handle, ResolutionCode resolution);
int ZOQ_HOX_Video_SetFPS(DeviceHandle handle, int fps);
int ZOQ_HOX_Video_GetParam(DeviceHandle handle, VideoParamInfo *param);
int ZOQ_HOX_Video_GetAbility(DeviceHandle handle, VideoAbilityInfo *ability);
int ZOQ_HOX_Video_RequestVideoData(DeviceHandle handle, ZOQ_VIDEO_FRAME_S **frame);
int ZOQ_HOX_Video_RequestPicData(DeviceHandle handle, ZOQ_VIDEO_FRAME_S **frame);
int ZOQ_HOX_Video_ReleaseVideoData(DeviceHandle handle, ZOQ_VIDEO_FRAME_S *frame);
int ZOQ_HOX_Video_SnapShot(DeviceHandle handle);
int ZOQ_HOX_Video_SnapShotResolu(DeviceHandle handle, ResolutionCode resolution);
int ZOQ_HOX_Video_GetVideoCtrl(DeviceHandle handle, int index, VideoCtrlInfo *ctrl);
int ZOQ_HOX_Video_SetVideoCtrl(DeviceHandle handle, int index, VideoCtrlInfo *ctrl);
int ZOQ_HOX_Video_ResetVCtrl(DeviceHandle handle);
int ZOQ_HOX_Video_GetPeerMaxFrameNum(DeviceHandle handle, unsigned int *frames);
int ZOQ_HOX_Video_SetPeerMaxFrameNum(DeviceHandle handle, int frames);
int ZOQ_HOX_Video_GetLocalMaxFrameNum(DeviceHandle handle, unsigned int *frames);
int ZOQ_HOX_Video_SetLocalMaxFrameNum(DeviceHandle handle, int frames);

/* Audio */
int ZOQ_HOX_Audio_Begin(DeviceHandle handle);
int ZOQ_HOX_Audio_End(DeviceHandle handle);
int ZOQ_HOX_Audio_RequestData(DeviceHandle handle, AudioPacket **packet);
int ZOQ_HOX_Audio_ReleaseData(DeviceHandle handle, AudioPacket *packet);

/* Serial passthrough */
int ZOQ_HOX_Serial_Begin(DeviceHandle handle);
int ZOQ_HOX_Serial_End(DeviceHandle handle);
int ZOQ_HOX_Serial_GetParam(DeviceHandle handle, SerialParamInfo *param);
int ZOQ_HOX_Serial_SetSpeed(DeviceHandle handle, int speed);
int ZOQ_HOX_Serial_SetDataBit(DeviceHandle handle, int dataBits);
int ZOQ_HOX_Serial_SetStopBit(DeviceHandle handle, int stopBits);
int ZOQ_HOX_Serial_SetTimeout(DeviceHandle handle, int timeout);
int ZOQ_HOX_Serial_SetParity(DeviceHandle handle, int parity);
int ZOQ_HOX_Serial_SendData(DeviceHandle handle, const unsigned char *bytes, int count);
int ZOQ_HOX_Serial_RequestData(DeviceHandle handle, unsigned char **bytes, int *count);
int ZOQ_HOX_Serial_ReleaseData(DeviceHandle handle, unsigned char *bytes);

/* GPIO and I2C */
int ZOQ_HOX_Gpio_GetStatus(DeviceHandle handle, int line, int *level);
int ZOQ_HOX_Gpio_SetStatus(DeviceHandle handle, int line, int level);
int ZOQ_HOX_I2C_GetValue(DeviceHandle handle, I2CTransfer *transfer);
int ZOQ_HOX_I2C_SetValue(DeviceHandle handle, I2CTransfer *transfer);

/* AVI writer for MJPEG recordings */
int ZOQ_HOX_Mjpeg2Avi_Begin(DeviceHandle handle, const char *path);
int ZOQ_HOX_Mjpeg2Avi_SetParam(DeviceHandle handle, int width, int height, int fps);
int ZOQ_HOX_Mjpeg2Avi_PutData(DeviceHandle handle, const unsigned char *jpeg, unsigned int length);
int ZOQ_HOX_Mjpeg2Avi_End(DeviceHandle handle);

/* Resolution codes: the library packs, the program exports the split. */
ResolutionCode ZOQ_Video_GroupResolu(int width, int height);
void ZOQ_Video_AnalysisResolu(int32_t code, int32_t *width, int32_t *height);

/* Records currently lent out and not yet released (0 when every loan came back). */
int ZOQ_HOX_LentRecordCount(void);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* ZOQ_HOX_H */
