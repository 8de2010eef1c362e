// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "hex_token.h"

int32_t hex_token_value(const QByteArray &token)
{
    qsizetype i = 0;
    if (token.size() >= 2 && token.at(1) == 'x')
        i = 2;
    uint32_t value = 0;
    for (; i < token.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(token.at(i));
        uint32_t digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else
            return -1;
        value = value * 16u + digit; // unsigned: wraps modulo 2^32
    }
    return static_cast<int32_t>(value);
}

QList<QByteArray> hex_token_split(const QString &text)
{
    QList<QByteArray> tokens;
    for (const QString &part : text.split(QLatin1Char(' '), Qt::KeepEmptyParts))
        tokens.append(part.toLocal8Bit());
    return tokens;
}

QByteArray hex_token_bytes(const QString &text)
{
    const QList<QByteArray> tokens = hex_token_split(text);
    QByteArray bytes;
    bytes.reserve(tokens.size());
    for (const QByteArray &token : tokens)
        bytes.append(static_cast<char>(hex_token_value(token) & 0xFF));
    return bytes;
}
