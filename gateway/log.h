// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// One line per event on standard error (the journal adds the time). Any thread.
#pragma once

#include <string>

namespace gw {

void logLine(const std::string &line);

} // namespace gw
