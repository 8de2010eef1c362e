// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
/* The benchmark owns its frames and reuses them, so giving one back is a no-op. */
#include "zoq_hox.h"

int ZOQ_HOX_Video_ReleaseVideoData(DeviceHandle handle, ZOQ_VIDEO_FRAME_S *frame)
{
    (void)handle;
    (void)frame;
    return 0;
}
