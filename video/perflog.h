// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#ifndef PERFLOG_H
#define PERFLOG_H

#include <QImage>

#include <cstdint>
#include <cstdio>

// With OSTREL_PERF_LOG=FILE set, one line per shown picture: its frame time stamp, decode time,
// paint time and the time from capture to the end of the paint. Off (and free) otherwise.
namespace perflog {

bool enabled();
// Monotonic clock in milliseconds, the clock a module on this machine stamps its frames with.
double nowMs();
// Decoder side: the frame's stamp and decode time travel with the picture.
void tag(QImage &image, uint32_t stamp, double decodeMs);
bool stampOf(const QImage &image, uint32_t &stamp, double &decodeMs);
// Display side: one line for a picture whose paint ended at `paintedMs` after `paintMs` of painting.
void write(uint32_t stamp, double decodeMs, double paintMs, double paintedMs);

} // namespace perflog

#endif
