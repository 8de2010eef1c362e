// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
/* Extra functions of this library beyond the device operations, for tests and tools. */
#ifndef ZOQHOX_EXTRA_H
#define ZOQHOX_EXTRA_H

#include "zoq_hox_records.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Items of one kind (0 frames, 1 pictures, 2 audio, 3 serial) dropped because their queue was full;
 * -1 for an unknown handle. */
long long ZOQHOX_DroppedCount(DeviceHandle handle, int kind);

/* A short English name of a library status ("timed out" for -2), "unknown status" for any other
 * number; never NULL, owned by the library. */
const char *ZOQHOX_StatusName(int status);

/* Why the last ZOQ_HOX_Mjpeg2Avi_* call on this handle failed, as an errno value: EEXIST (Begin
 * never replaces a file), ENOENT or EACCES (the folder), ENOSPC or EFBIG (the disk or a size limit
 * is full), EINVAL (a refused argument), EBADF (no recording open), ENOTCONN (an unknown handle);
 * 0 when that call succeeded. */
int ZOQHOX_Mjpeg2Avi_LastError(DeviceHandle handle);

#ifdef __cplusplus
}
#endif

#endif
