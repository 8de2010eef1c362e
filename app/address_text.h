// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QString>

// What an address typed into the IP field names: a module on this computer (127.0.0.0/8), one on
// the network, or nothing the library could connect to ("a.b.c.d" with an optional ":port").
enum class AddressKind { Loopback, Network, Invalid };

AddressKind addressKind(const QString &text);
