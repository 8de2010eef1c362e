// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Arbitrary bytes as one token and as the text of a send box (UTF-8), checked against a second,
// independent statement of the rules.
#include "hex_reference.h"
#include "hex_token.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray raw(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    if (hex_token_value(raw) != hexref::tokenValue(raw.toStdString()))
        std::abort();

    const QString text = QString::fromUtf8(raw);
    const QList<QByteArray> tokens = hex_token_split(text);
    if (tokens.size() != text.count(QLatin1Char(' ')) + 1)
        std::abort();
    for (const QByteArray &t : tokens)
        if (t.contains(' '))
            std::abort();
    const QByteArray bytes = hex_token_bytes(text);
    if (bytes.size() != tokens.size() || bytes != hexref::bytesOf(text))
        std::abort();
    return 0;
}
