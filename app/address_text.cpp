// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "address_text.h"

#include <QStringList>

namespace {

// A decimal number of 1 to `digits` digits no greater than `max`.
bool decimal(const QString &text, int digits, uint max, uint &value)
{
    if (text.isEmpty() || text.size() > digits)
        return false;
    value = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        value = value * 10 + uint(c.unicode() - '0');
    }
    return value <= max;
}

} // namespace

AddressKind addressKind(const QString &text)
{
    QString host = text;
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon >= 0) {
        uint port = 0;
        if (!decimal(text.mid(colon + 1), 5, 65535, port) || port == 0)
            return AddressKind::Invalid;
        host = text.left(colon);
    }
    const QStringList parts = host.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return AddressKind::Invalid;
    uint octets[4] = {};
    for (int i = 0; i < 4; ++i)
        if (!decimal(parts[i], 3, 255, octets[i]))
            return AddressKind::Invalid;
    if (octets[0] == 127)
        return AddressKind::Loopback;
    if (octets[0] == 0 && octets[1] == 0 && octets[2] == 0 && octets[3] == 0)
        return AddressKind::Invalid;
    return AddressKind::Network;
}
