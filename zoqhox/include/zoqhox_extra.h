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

/* How long a request on this connection waits for its reply, in milliseconds (1 to 60000; 3000
 * until set). A caller that must not block long, such as a window's own thread, sets it shorter.
 * Connecting keeps its own time-out. 0, or -1 for an unknown handle or a value out of range. */
int ZOQHOX_SetRequestTimeout(DeviceHandle handle, int milliseconds);

/* A short English name of a library status ("timed out" for -2), "unknown status" for any other
 * number; never NULL, owned by the library. */
const char *ZOQHOX_StatusName(int status);

#ifdef __cplusplus
}
#endif

#endif
