// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#ifndef HEX_TOKEN_H
#define HEX_TOKEN_H

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>

// Value of one hexadecimal token given as bytes in the local 8-bit encoding.
// A second character 'x' (lower case only) drops the first two characters; the digits
// accumulate modulo 2^32; any other character gives -1; an empty token gives 0.
int32_t hex_token_value(const QByteArray &token);

// Splits at every space, keeping empty tokens: n spaces give n + 1 tokens.
QList<QByteArray> hex_token_split(const QString &text);

// One byte per token of the split: the low 8 bits of each token's value.
QByteArray hex_token_bytes(const QString &text);

#endif
