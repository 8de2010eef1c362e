// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// A second, independent statement of the hex token rule and the space split, for property tests.
#ifndef HEX_REFERENCE_H
#define HEX_REFERENCE_H

#include <QByteArray>
#include <QRandomGenerator>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

namespace hexref {

inline int32_t tokenValue(const std::string &token)
{
    const std::string body = (token.size() >= 2 && token[1] == 'x') ? token.substr(2) : token;
    if (body.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return -1;
    if (body.empty())
        return 0;
    // Only the last eight digits survive modulo 2^32.
    const std::string tail = body.size() > 8 ? body.substr(body.size() - 8) : body;
    return static_cast<int32_t>(static_cast<uint32_t>(std::stoul(tail, nullptr, 16)));
}

inline std::vector<std::string> split(const std::string &text)
{
    std::vector<std::string> tokens(1);
    for (char c : text) {
        if (c == ' ')
            tokens.emplace_back();
        else
            tokens.back() += c;
    }
    return tokens;
}

inline QByteArray bytesOf(const QString &text)
{
    QByteArray out;
    for (const std::string &token : split(text.toLocal8Bit().toStdString()))
        out.append(static_cast<char>(static_cast<uint32_t>(tokenValue(token)) & 0xFFu));
    return out;
}

// Tokens mostly made of hex digits (sometimes with a prefix), sometimes of anything.
inline QByteArray randomToken(QRandomGenerator &rng)
{
    static const char digits[] = "0123456789abcdefABCDEF";
    static const char anything[] = "0123456789abcdefABCDEFxXgGz-+ \n\t\x80\xc3\xa9\xff";
    const int length = rng.bounded(13);
    const bool plain = rng.bounded(10) < 7;
    QByteArray token;
    for (int i = 0; i < length; ++i) {
        if (plain)
            token.append(digits[rng.bounded(int(sizeof digits - 1))]);
        else
            token.append(anything[rng.bounded(int(sizeof anything - 1))]);
    }
    if (plain && token.size() >= 2 && rng.bounded(4) == 0)
        token[1] = 'x';
    return token;
}

// Texts of tokens joined by runs of spaces, with line breaks and non-ASCII characters now and then.
inline QString randomText(QRandomGenerator &rng)
{
    static const QString pieces[] = { QStringLiteral("12"), QStringLiteral("0x7F"), QStringLiteral("ab"),
        QStringLiteral("1G"), QStringLiteral("\n"), QStringLiteral("é"), QStringLiteral("中"), QStringLiteral("x"),
        QStringLiteral("123456789"), QStringLiteral("F") };
    QString text;
    const int parts = rng.bounded(8);
    for (int i = 0; i < parts; ++i) {
        text += pieces[rng.bounded(int(std::size(pieces)))];
        text += QString(rng.bounded(3), QLatin1Char(' '));
    }
    if (rng.bounded(3) == 0)
        text.prepend(QLatin1Char(' '));
    return text;
}

} // namespace hexref

#endif
