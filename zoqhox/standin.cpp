// Answers every operation with "the device may not exist" (-1); discovery finds nothing.
#include "zoq_hox.h"

#include <cstring>

extern "C" {

int ZOQ_HOX_ConnectDevice(DeviceHandle *, const char *) { return ZOQ_ERR_FAILED; }
int ZOQ_HOX_Disconnect(DeviceHandle) { return ZOQ_ERR_FAILED; }
int ZOQ_HOX_Poll(DeviceHandle, int *, int, int) { return ZOQ_ERR_FAILED; }
int ZOQ_HOX_ScanDevice_Init(int) { return ZOQ_OK; }
int ZOQ_HOX_Scan_GetDeviceInfo(ScanDeviceInfo *, int *count)
{
    *count = 0;
    return ZOQ_OK;
}
int ZOQ_HOX_GetMac(DeviceHandle, unsigned char *) { return ZOQ_ERR_FAILED; }
int ZOQ_HOX_GetEncrypt(DeviceHandle, char *) { return ZOQ_ERR_FAILED; }
int ZOQ_HOX_GetSystemTime(DeviceHandle, DeviceTime *) { return ZOQ_ERR_FAILED; }
int ZOQ_HOX_SetSystemTime(DeviceHandle, DeviceTime *) { return ZOQ_ERR_FAILED; }
int ZOQ_HOX_SetTransMode(DeviceHandle, int) { return ZOQ_ERR_FAILED; }
int ZOQ_HOX_Video_Begin(DeviceHandle) { return ZOQ_ERR_FAILED; }
int ZOQ_HOX_Video_End(DeviceHandle) { return ZOQ_ERR_FAILED; }
int ZOQ_HOX_Video_SetFormat(DeviceHandle, int) { return ZOQ_ERR_FAILED; }
int ZOQ_HOX_Video_SetResolu(DeviceHandle, ResolutionCode) { return ZOQ_ERR_FAILED; }
int ZOQ_HOX_Video_SetFPS(DeviceHandle, int) { return ZOQ_ERR_FAILED; }
int ZOQ_HOX_Video_GetParam(DeviceHandle, VideoParamInfo *) { return ZOQ_ERR_FAILED; }
int ZOQ_HOX_Video_GetAbility(DeviceHandle, VideoAbilityInfo *) { return ZOQ_ERR_FAILED; }
int ZOQ_HOX_Video_RequestVideoData(DeviceHandle, ZOQ_VIDEO_FRAME_S **) { return ZOQ_ERR_FAILED; }
int ZOQ_HOX_Video_RequestPicData(DeviceHandle, ZOQ_VIDEO_FRAME_S **) { return ZOQ_ERR_FAILED; }
int ZOQ_HOX_Video_ReleaseVideoData(DeviceHandle, ZOQ_VIDEO_FRAME_S *) { return ZOQ_ERR_FAILED; }
int ZOQ_HOX_Video_SnapShot(DeviceHandle) { return ZOQ_ERR_FAILED; }
int ZOQ_HOX_Video_SnapShotResolu(DeviceHandle, ResolutionCode) { return ZOQ_ERR_FAILED; }
int ZOQ_HOX_Video_GetVideoCtrl(DeviceHandle, int, VideoCtrlInfo *) { return ZOQ_ERR_FAILED; }
int ZOQ_HOX_Video_SetVideoCtrl(DeviceHandle, int, VideoCtrlInfo *) { return ZOQ_ERR_FAILED; }
int ZOQ_HOX_Video_ResetVCtrl(DeviceHandle) { return ZOQ_ERR_FAILED; }
int ZOQ_HOX_Video_GetPeerMaxFrameNum(DeviceHandle, unsigned int *) { return ZOQ_ERR_FAILED; }
int ZOQ_HOX_Video_SetPeerMaxFrameNum(DeviceHandle, int) { return ZOQ_ERR_FAILED; }
int ZOQ_HOX_Video_GetLocalMaxFrameNum(DeviceHandle, unsigned int *) { return ZOQ_ERR_FAILED; }
int ZOQ_HOX_Video_SetLocalMaxFrameNum(DeviceHandle, int) { return ZOQ_ERR_FAILED; }
int ZOQ_HOX_Audio_Begin(DeviceHandle) { return ZOQ_ERR_FAILED; }
int ZOQ_HOX_Audio_End(DeviceHandle) { return ZOQ_ERR_FAILED; }
int ZOQ_HOX_Audio_RequestData(DeviceHandle, AudioPacket **) { return ZOQ_ERR_FAILED; }
int ZOQ_HOX_Audio_ReleaseData(DeviceHandle, AudioPacket *) { return ZOQ_ERR_FAILED; }
int ZOQ_HOX_Serial_Begin(DeviceHandle) { return ZOQ_ERR_FAILED; }
int ZOQ_HOX_Serial_End(DeviceHandle) { return ZOQ_ERR_FAILED; }
int ZOQ_HOX_Serial_GetParam(DeviceHandle, SerialParamInfo *) { return ZOQ_ERR_FAILED; }
int ZOQ_HOX_Serial_SetSpeed(DeviceHandle, int) { return ZOQ_ERR_FAILED; }
int ZOQ_HOX_Serial_SetDataBit(DeviceHandle, int) { return ZOQ_ERR_FAILED; }
int ZOQ_HOX_Serial_SetStopBit(DeviceHandle, int) { return ZOQ_ERR_FAILED; }
int ZOQ_HOX_Serial_SetTimeout(DeviceHandle, int) { return ZOQ_ERR_FAILED; }
int ZOQ_HOX_Serial_SetParity(DeviceHandle, int) { return ZOQ_ERR_FAILED; }
int ZOQ_HOX_Serial_SendData(DeviceHandle, const unsigned char *, int) { return ZOQ_ERR_FAILED; }
int ZOQ_HOX_Serial_RequestData(DeviceHandle, unsigned char **, int *) { return ZOQ_ERR_FAILED; }
int ZOQ_HOX_Serial_ReleaseData(DeviceHandle, unsigned char *) { return ZOQ_ERR_FAILED; }
int ZOQ_HOX_Gpio_GetStatus(DeviceHandle, int, int *) { return ZOQ_ERR_FAILED; }
int ZOQ_HOX_Gpio_SetStatus(DeviceHandle, int, int) { return ZOQ_ERR_FAILED; }
int ZOQ_HOX_I2C_GetValue(DeviceHandle, I2CTransfer *) { return ZOQ_ERR_FAILED; }
int ZOQ_HOX_I2C_SetValue(DeviceHandle, I2CTransfer *) { return ZOQ_ERR_FAILED; }
int ZOQ_HOX_Mjpeg2Avi_Begin(DeviceHandle, const char *) { return ZOQ_ERR_FAILED; }
int ZOQ_HOX_Mjpeg2Avi_SetParam(DeviceHandle, int, int, int) { return ZOQ_ERR_FAILED; }
int ZOQ_HOX_Mjpeg2Avi_PutData(DeviceHandle, const unsigned char *, unsigned int) { return ZOQ_ERR_FAILED; }
int ZOQ_HOX_Mjpeg2Avi_End(DeviceHandle) { return ZOQ_ERR_FAILED; }
int ZOQ_HOX_LentRecordCount(void) { return 0; }

ResolutionCode ZOQ_Video_GroupResolu(int width, int height)
{
    return static_cast<ResolutionCode>((static_cast<uint32_t>(width) << 16) | (static_cast<uint32_t>(height) & 0xFFFFu));
}
}
