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

/* Why the last ZOQ_HOX_Mjpeg2Avi_* call on this handle failed, as an errno value: EEXIST (Begin
 * never replaces a file), ENOENT or EACCES (the folder), ENOSPC or EFBIG (the disk or a size limit
 * is full), EINVAL (a refused argument), EBADF (no recording open), ENOTCONN (an unknown handle);
 * 0 when that call succeeded. */
int ZOQHOX_Mjpeg2Avi_LastError(DeviceHandle handle);

/* Where connections and discovery may reach. */
#define ZOQHOX_NETWORK_LOOPBACK 0 /* 127.0.0.0/8 only: the default */
#define ZOQHOX_NETWORK_LAN 1 /* the local network too: no authentication, no encryption on the way */

/* Sets the process's network policy: from then on a connect to an address outside loopback is
 * refused with -1 before any socket exists (LOOPBACK) or tried (LAN), and discovery follows at its
 * next probe (LAN: bound to every interface, probing the limited broadcast address as well). The
 * environment's ZOQHOX_NETWORK=lan allows the network whatever is set here. Returns 0, or -1 for
 * an unknown policy, which changes nothing. */
int ZOQHOX_SetNetworkPolicy(int policy);

/* The policy in force: ZOQHOX_NETWORK_LAN when the program or the environment allows the network. */
int ZOQHOX_NetworkPolicy(void);

#ifdef __cplusplus
}
#endif

#endif
