// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The families the forms name are Windows fonts; on Debian they must fall back to a font that
// has the Chinese glyphs, or every Chinese label is drawn as boxes.
#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QRawFont>
#include <QtTest>

class TestFonts : public QObject {
    Q_OBJECT

private slots:
    void aFontWritesSimplifiedChinese()
    {
        QVERIFY2(!QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty(),
            "no font for Simplified Chinese: install fonts-wqy-microhei (scripts/install-deps.sh)");
    }

    void formFamiliesFallBackToChineseGlyphs_data()
    {
        QTest::addColumn<QString>("family");
        QTest::newRow("UI family") << QString::fromUtf8("微软雅黑");
        QTest::newRow("IP field family") << QString::fromUtf8("新宋体");
        QTest::newRow("default") << QApplication::font().family();
    }

    void formFamiliesFallBackToChineseGlyphs()
    {
        QFETCH(QString, family);
        const QRawFont raw = QRawFont::fromFont(QFont(family, 10), QFontDatabase::SimplifiedChinese);
        QVERIFY2(raw.isValid(), qPrintable(family));
        // 串 口 功 能 视 频 高 级: characters of the tool-window buttons.
        for (const char32_t c :
            { U'\u4e32', U'\u53e3', U'\u529f', U'\u80fd', U'\u89c6', U'\u9891', U'\u9ad8', U'\u7ea7' })
            QVERIFY2(raw.supportsCharacter(c), qPrintable(raw.familyName() + QString::number(c, 16)));
    }
};

QTEST_MAIN(TestFonts)
#include "test_fonts.moc"
