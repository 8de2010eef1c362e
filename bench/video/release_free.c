// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
/* Each measured frame is a copy of its own, so giving it back frees it as the library would. */
#include "zoq_hox.h"

#include <stdlib.h>

int ZOQ_HOX_Video_ReleaseVideoData(DeviceHandle handle, ZOQ_VIDEO_FRAME_S *frame)
{
    (void)handle;
    free(frame);
    return 0;
}
