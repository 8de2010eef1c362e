// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The hexadecimal token rule and the space split shared by the serial and I2C windows.
#include "hex_reference.h"
#include "hex_token.h"

#include <QtTest>

// Checks the hexadecimal token rule against hand-picked tables and, on random input, against the
// reference in hexref. A token gives one 32-bit value, with -1 for an invalid one, and an x in
// second place ends a prefix that is dropped. Splitting cuts at every single space, so empty
// pieces are tokens too and have the value 0, and the byte form keeps the low 8 bits of each
// value. The random tests use fixed seeds, so a failure comes back on the next run.
class HexTokenTest : public QObject {
    Q_OBJECT

private slots:
    void value_data();
    void value();
    void split_data();
    void split();
    void valueMatchesReference();
    void bytesMatchReference();
};

void HexTokenTest::value_data()
{
    QTest::addColumn<QByteArray>("token");
    QTest::addColumn<int>("expected");

    QTest::newRow("empty") << QByteArray() << 0;
    QTest::newRow("one digit") << QByteArray("7") << 0x7;
    QTest::newRow("two digits") << QByteArray("12") << 0x12;
    QTest::newRow("upper letters") << QByteArray("AF") << 0xAF;
    QTest::newRow("lower letters") << QByteArray("ff") << 0xFF;
    QTest::newRow("0x prefix") << QByteArray("0x1F") << 0x1F;
    QTest::newRow("1x prefix") << QByteArray("1x1F") << 0x1F;
    // The character before the x is dropped unread, so even Z, which is no hex digit, leaves 1F
    // and the value 0x1F.
    QTest::newRow("Zx prefix") << QByteArray("Zx1F") << 0x1F;
    QTest::newRow("prefix only") << QByteArray("0x") << 0;
    // The first x is the dropped character and the second ends the prefix, so nothing is left and
    // the value is 0. In "0xx" a third character follows, and x is no digit.
    QTest::newRow("xx is a prefix") << QByteArray("xx") << 0;
    QTest::newRow("x after prefix") << QByteArray("0xx") << -1;
    QTest::newRow("upper X no prefix") << QByteArray("0X12") << -1;
    QTest::newRow("single x") << QByteArray("x") << -1;
    QTest::newRow("x first") << QByteArray("x5") << -1;
    QTest::newRow("letter beyond f") << QByteArray("1G") << -1;
    QTest::newRow("g") << QByteArray("g") << -1;
    QTest::newRow("three digits") << QByteArray("123") << 0x123;
    // The x is the second character, so "5x" is dropped and 12 gives 0x12.
    QTest::newRow("x in third place") << QByteArray("5x12") << 0x12;
    QTest::newRow("line break inside") << QByteArray("12\n34") << -1;
    QTest::newRow("space") << QByteArray(" 1") << -1;
    QTest::newRow("minus sign") << QByteArray("-1") << -1;
    QTest::newRow("plus sign") << QByteArray("+1") << -1;
    QTest::newRow("high byte") << QByteArray("1\xff") << -1;
    QTest::newRow("utf-8 letter") << QByteArray("\xc3\xa9") << -1;
    QTest::newRow("eight digits") << QByteArray("7FFFFFFF") << 0x7FFFFFFF;
    // Eight F digits fill all 32 bits, which reads as -1 in an int, so this valid token cannot be
    // told from an invalid one by its value.
    QTest::newRow("all ones is -1") << QByteArray("FFFFFFFF") << -1;
    QTest::newRow("sign bit") << QByteArray("80000000") << int(0x80000000u);
    // The value is kept modulo 2^32: the leading 1 is shifted out and 0x23456789 remains.
    QTest::newRow("nine digits wrap") << QByteArray("123456789") << 0x23456789;
    QTest::newRow("2^32 wraps to 0") << QByteArray("100000000") << 0;
    QTest::newRow("prefix and long") << QByteArray("0xABCDEF012") << int(0xBCDEF012u);
}

void HexTokenTest::value()
{
    QFETCH(QByteArray, token);
    QFETCH(int, expected);
    QCOMPARE(hex_token_value(token), expected);
}

void HexTokenTest::split_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<QByteArray>>("tokens");
    QTest::addColumn<QByteArray>("bytes");

    using L = QList<QByteArray>;
    QTest::newRow("one space") << "12 34" << L { "12", "34" } << QByteArray("\x12\x34", 2);
    QTest::newRow("prefixed") << "0x12 0x34" << L { "0x12", "0x34" } << QByteArray("\x12\x34", 2);
    // The empty token between the two spaces becomes a zero byte and is not skipped. The length is
    // passed because QByteArray would otherwise end the literal at that zero.
    QTest::newRow("two spaces") << "12  34" << L { "12", "", "34" } << QByteArray("\x12\x00\x34", 3);
    QTest::newRow("trailing space") << "12 34 " << L { "12", "34", "" } << QByteArray("\x12\x34\x00", 3);
    QTest::newRow("leading space") << " 12" << L { "", "12" } << QByteArray("\x00\x12", 2);
    // Empty text is still one empty token, hence one zero byte and not an empty array.
    QTest::newRow("empty") << "" << L { "" } << QByteArray("\x00", 1);
    QTest::newRow("only spaces") << "  " << L { "", "", "" } << QByteArray(3, '\0');
    // A line break does not separate, so this is one invalid token, and its -1 cut to a byte is
    // 0xff.
    QTest::newRow("line break joins") << "12\n34" << L { "12\n34" } << QByteArray("\xff", 1);
    QTest::newRow("tab joins") << "1\t2" << L { "1\t2" } << QByteArray("\xff", 1);
    QTest::newRow("invalid tokens") << "1G 0X12 x5" << L { "1G", "0X12", "x5" } << QByteArray("\xff\xff\xff", 3);
    // 0x123 loses its upper digit in a byte and goes out as 0x23.
    QTest::newRow("long tokens") << "123 5x12" << L { "123", "5x12" } << QByteArray("\x23\x12", 2);
    QTest::newRow("non-ascii token") << "é 1" << L { "\xc3\xa9", "1" } << QByteArray("\xff\x01", 2);
}

void HexTokenTest::split()
{
    QFETCH(QString, text);
    QFETCH(QList<QByteArray>, tokens);
    QFETCH(QByteArray, bytes);
    QCOMPARE(hex_token_split(text), tokens);
    QCOMPARE(hex_token_bytes(text), bytes);
}

void HexTokenTest::valueMatchesReference()
{
    QRandomGenerator rng(20261230);
    int valid = 0;
    for (int i = 0; i < 20000; ++i) {
        const QByteArray token = hexref::randomToken(rng);
        const int32_t expected = hexref::tokenValue(token.toStdString());
        if (expected != -1)
            ++valid;
        // The token is reported as text and as hex, since a random token can hold bytes that do
        // not print.
        if (hex_token_value(token) != expected)
            QFAIL(qPrintable(QStringLiteral("token \"%1\" (hex %2): got %3, expected %4")
                                 .arg(QString::fromLatin1(token), QString::fromLatin1(token.toHex()))
                                 .arg(hex_token_value(token))
                                 .arg(expected)));
    }
    // The sample must exercise both outcomes in earnest.
    QVERIFY(valid > 5000);
    // With the line above, this asks for at least 5001 valid and 1001 invalid tokens out of 20000.
    QVERIFY(valid < 19000);
}

void HexTokenTest::bytesMatchReference()
{
    QRandomGenerator rng(7);
    for (int i = 0; i < 3000; ++i) {
        const QString text = hexref::randomText(rng);
        QCOMPARE(hex_token_bytes(text), hexref::bytesOf(text));
        // Empty pieces are kept, so n spaces give n + 1 tokens.
        QCOMPARE(hex_token_split(text).size(), qsizetype(text.count(QLatin1Char(' ')) + 1));
    }
}

// No application object is created, because the functions under test handle strings and no
// widgets.
QTEST_APPLESS_MAIN(HexTokenTest)
#include "test_hex_token.moc"
