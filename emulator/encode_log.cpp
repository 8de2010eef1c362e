// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "encode_log.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace emu {

namespace {

    std::FILE *logFile()
    {
        // The initialiser runs once, at the first frame, even with several threads calling; later
        // changes to the variable have no effect. Null means logging is off.
        static std::FILE *f = [] {
            const char *path = std::getenv("ZOQHOX_EMU_ENCODE_LOG");
            std::FILE *out = path && *path ? std::fopen(path, "w") : nullptr;
            if (out)
                std::fputs("# stamp_ms encode_ms encoded_at_ms\n", out);
            return out;
        }();
        return f;
    }

    double ms(std::chrono::steady_clock::duration d)
    {
        return std::chrono::duration<double, std::milli>(d).count();
    }

} // namespace

void logEncoded(uint32_t stamp, std::chrono::steady_clock::time_point captured)
{
    std::FILE *f = logFile();
    if (!f)
        return;
    // Taken before the lock, so waiting for another worker does not count as encoding time.
    const auto now = std::chrono::steady_clock::now();
    static std::mutex lock; // two channels' workers write lines of their own
    std::lock_guard<std::mutex> hold(lock);
    std::fprintf(f, "%u %.3f %.3f\n", stamp, ms(now - captured), ms(now.time_since_epoch()));
    // Flushed per line so that a killed emulator loses nothing already logged.
    std::fflush(f);
}

} // namespace emu
