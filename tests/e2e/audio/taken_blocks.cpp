// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "taken_blocks.h"

#include "zoq_hox.h"

#include <chrono>
#include <mutex>

namespace {
std::mutex g_mutex;
std::vector<TakenBlock> g_blocks;
} // namespace

uint32_t monotonicMs()
{
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

double nowMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::vector<TakenBlock> takenBlocks()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_blocks;
}

extern "C" int __real_ZOQ_HOX_Audio_RequestData(DeviceHandle handle, AudioPacket **packet);
extern "C" int __wrap_ZOQ_HOX_Audio_RequestData(DeviceHandle handle, AudioPacket **packet)
{
    const int status = __real_ZOQ_HOX_Audio_RequestData(handle, packet);
    if (status == 0 && packet && *packet) {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_blocks.push_back({ (*packet)->header[0], (*packet)->header[1], monotonicMs(), (*packet)->length });
    }
    return status;
}

// QProcess starts the emulator and the recorder through a vfork-style clone, which
// ThreadSanitizer takes for a fork of a threaded process; the child only calls exec.
extern "C" const char *__tsan_default_options()
{
    return "die_after_fork=0";
}
