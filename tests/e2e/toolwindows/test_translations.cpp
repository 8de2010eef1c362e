// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Each translation, loaded, leaves no text of the other language in the windows the operator
// sees: the main window connected with video, the video window and every tool window, their
// menus and tooltips, and every translatable text the program has. Real library, emulator on
// loopback.
#include "advanced_ctrl.h"
#include "emulator_process.h"
#include "gpio_ctrl.h"
#include "i2c_ctrl.h"
#include "language.h"
#include "mainwindow.h"
#include "serial_ctrl.h"
#include "video_ctrl.h"
#include "videoability_view.h"
#include "videodisplay.h"
#include "window_test_support.h"
#include "zoq_hox.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <memory>

namespace {

// where holds the widget's object name and the kind of text, such as "pushButton_record tooltip",
// so that a failure can be traced to its widget.
struct Text {
    QString where;
    QString text;
};

// What the module reports, not what the program says.
const QStringList kModuleData = { "label_Mac", "label_time", "label_encrypt", "label_status" };

// One character is enough: an ideograph, or just a Chinese full stop or a full-width comma left in
// an otherwise English text.
bool hasChinese(const QString &s)
{
    static const QRegularExpression cjk(QStringLiteral("[\\x{3000}-\\x{303f}\\x{4e00}-\\x{9fff}\\x{ff00}-\\x{ffef}]"));
    return s.contains(cjk);
}

// An English word: three or more letters, not all capitals (GPIO, MJPEG, NONE and fps after a
// number are names and units, the same in both languages, as are key names and size units).
bool hasEnglish(const QString &s)
{
    // Needs at least one lower-case letter between word boundaries: "Record" matches and "GPIO"
    // does not. In "25fps" there is no boundary between the digit and the f, so the unit is not
    // taken for a word.
    static const QRegularExpression word(QStringLiteral("\\b[A-Za-z]*[a-z][A-Za-z]*\\b"));
    auto it = word.globalMatch(s);
    while (it.hasNext()) {
        const QString w = it.next().captured();
        static const QStringList names = { "Ostrel", "Ctrl", "Shift", "KiB", "MiB", "GiB" };
        if (w.size() >= 3 && !names.contains(w))
            return true;
    }
    return false;
}

// Adds the texts of this one widget, not of its children; visibleTexts() goes through those. Blank
// texts given to add() are dropped.
void collect(QWidget *w, QList<Text> &out)
{
    const QString name = w->objectName();
    auto add = [&](const QString &what, const QString &text) {
        if (!text.trimmed().isEmpty())
            out.append({ name + ' ' + what, text });
    };
    if (w->isWindow())
        add("title", w->windowTitle());
    // Comes after the window title but before the rest, so for these labels neither text, tooltip
    // nor actions are collected.
    if (kModuleData.contains(name))
        return;
    add("tooltip", w->toolTip());
    if (auto *l = qobject_cast<QLabel *>(w))
        add("text", l->text());
    // The base class covers check boxes and radio buttons along with push buttons.
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        add("text", b->text());
    if (auto *g = qobject_cast<QGroupBox *>(w))
        add("title", g->title());
    if (auto *c = qobject_cast<QComboBox *>(w))
        for (int i = 0; i < c->count(); ++i)
            add("item", c->itemText(i));
    // A column without a header item returns null and is passed over.
    if (auto *t = qobject_cast<QTableWidget *>(w))
        for (int i = 0; i < t->columnCount(); ++i)
            if (t->horizontalHeaderItem(i))
                add("header", t->horizontalHeaderItem(i)->text());
    for (QAction *a : w->actions()) {
        out.append({ name + " action " + a->objectName(), a->text() });
        add("action tooltip", a->toolTip());
    }
}

// Every visible widget of every visible window of the program.
QList<Text> visibleTexts(MainWindow *w)
{
    QList<Text> out;
    // findChildren() leaves out the widget it is called on, so the main window is put in by hand.
    // The tool windows are found although they are windows of their own, because they are its
    // children.
    QList<QWidget *> all { w };
    all += w->findChildren<QWidget *>();
    // The context menu is closed at this point and would fail the visibility test, so it is let
    // through by name.
    for (QWidget *x : all)
        if (x->isVisible() || x == contextMenu(w))
            collect(x, out);
    return out;
}

struct Message {
    QString context;
    QString source;
    bool numerus;
};

// Reads the elements in document order: a context's name comes before its messages, and a
// message's numerus attribute before its source. Each source can therefore take the values of
// context and numerus last seen.
QList<Message> messagesOf(const QString &tsFile)
{
    QList<Message> out;
    QFile f(tsFile);
    // Ends the program, so that a file which cannot be read is not mistaken for one without
    // messages.
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(tsFile));
    QXmlStreamReader xml(&f);
    QString context;
    bool numerus = false;
    while (!xml.atEnd()) {
        // Also returns false at every closing tag, which is not the end of the file; the loop goes
        // on until atEnd().
        if (!xml.readNextStartElement())
            continue;
        if (xml.name() == QLatin1String("name"))
            context = xml.readElementText();
        else if (xml.name() == QLatin1String("message"))
            numerus = xml.attributes().value(QLatin1String("numerus")) == QLatin1String("yes");
        else if (xml.name() == QLatin1String("source"))
            out.append({ context, xml.readElementText(), numerus });
    }
    return out;
}

// Texts that are style sheets or numbers, never shown as words.
bool isWords(const QString &source)
{
    // Drops a text that starts like a lower-case property, such as "color: red", or has a
    // semicolon anywhere. "Error: x" stays, as it starts with a capital.
    static const QRegularExpression styleSheet(QStringLiteral("^[a-z-]+\\s*:|;"));
    return !source.contains(styleSheet) && (hasChinese(source) || hasEnglish(source));
}

} // namespace

// check() tests a translation twice: first each message of the catalogue by lookup, then the texts
// actually on screen in a connected, recording window with its tool windows open. The lookup
// reaches texts that are seldom shown, and the screen shows those that are put together at run
// time. The installed language belongs to the whole process, so tests that load one remove it
// again at the end.
class TestTranslations : public QObject {
    Q_OBJECT

    QString startDir;

    void check(const QString &language)
    {
        QVERIFY(installLanguage(language));
        // Picks the detector for the language that must not appear: English words under "zh",
        // Chinese characters under "en".
        auto wrong = language == QLatin1String("zh") ? &hasEnglish : &hasChinese;

        // Every text of the program that is words has a translation that is not the other language.
        const QList<Message> messages = messagesOf(QStringLiteral(OSTREL_I18N_DIR "/ostrel_en.ts"));
        // A floor, so that a catalogue read as nearly empty cannot pass for lack of messages.
        QVERIFY(messages.size() > 100);
        QStringList untranslated;
        for (const Message &m : messages) {
            if (!isWords(m.source))
                continue;
            // Plural messages are looked up for the count 2, others with -1, which means no count.
            // A message without a translation comes back as its source, so a Chinese one missing
            // from the English translation is caught by wrong().
            const QString t = QCoreApplication::translate(
                m.context.toUtf8().constData(), m.source.toUtf8().constData(), nullptr, m.numerus ? 2 : -1);
            if (wrong(t))
                untranslated << m.context + ": " + m.source + " -> " + t;
        }
        QVERIFY2(untranslated.isEmpty(), qPrintable(untranslated.join(QLatin1Char('\n'))));

        // And the windows, connected and running video, show none.
        QTemporaryDir dir;
        QVERIFY(QDir::setCurrent(dir.path()));
        EmulatorProcess emu;
        QVERIFY(emu.start());
        {
            // The inner block ends the window before the emulator stops, the directory changes
            // back and the language is removed.
            MainWindow w;
            w.show();
            widget<QLineEdit>(&w, "lineEdit_IP")->setText(emu.address());
            widget<QPushButton>(&w, "pushButton_Connect")->click();
            QTRY_VERIFY_WITH_TIMEOUT(w.isConnected() && w.isVideoOn(), 15000);
            QTRY_VERIFY_WITH_TIMEOUT(widget<VideoDisplay>(&w, "VideoDisplay")->isVisible(), 15000);
            // The title names the picture size only once video is shown; waiting for it brings the
            // finished title into the check.
            QTRY_VERIFY_WITH_TIMEOUT(
                widget<VideoDisplay>(&w, "VideoDisplay")->windowTitle().contains(QStringLiteral("640x480")), 15000);
            widget<QPushButton>(&w, "pushButton_record")->click();
            QVERIFY(w.isRecording());
            // Waits for a recording time of 00:01 to 00:09; 00:00 does not match, so the clock
            // must have moved on.
            QTRY_VERIFY_WITH_TIMEOUT(widget<VideoDisplay>(&w, "VideoDisplay")
                                         ->windowTitle()
                                         .contains(QRegularExpression(QStringLiteral("00:0[1-9]"))),
                15000);
            for (QAction *a : toolWindowActions(&w))
                a->trigger();
            QTRY_VERIFY_WITH_TIMEOUT(
                widget<I2C_Ctrl>(&w, "I2C_Ctrl")->isVisible() && widget<Serial_Ctrl>(&w, "Serial_Ctrl")->isVisible(),
                5000);
            // Only two of the tool windows are waited for by name; this gives the others time to
            // appear and fill in.
            QTest::qWait(300);
            const QList<Text> texts = visibleTexts(&w);
            // Guards against passing because hardly any text was collected.
            QVERIFY(texts.size() > 60);
            QStringList left;
            for (const Text &t : texts)
                if (wrong(t.text))
                    left << t.where + ": " + t.text;
            QVERIFY2(left.isEmpty(), qPrintable(left.join(QLatin1Char('\n'))));
            widget<QPushButton>(&w, "pushButton_record")->click();
        }
        QVERIFY(QDir::setCurrent(startDir));
        QVERIFY(installLanguage(QString()));
    }

private slots:
    void initTestCase() { startDir = QDir::currentPath(); }

    // An empty result means no translation, as for "C" or an empty list. Otherwise the first
    // language in the list that has a translation wins, so German followed by Chinese gives "zh",
    // and a list with none, such as German alone, falls back to "en".
    void chooseByUiLanguages_data()
    {
        QTest::addColumn<QStringList>("ui");
        QTest::addColumn<QString>("language");
        QTest::newRow("C locale") << QStringList { "C" } << QString();
        QTest::newRow("no languages") << QStringList {} << QString();
        QTest::newRow("Chinese") << QStringList { "zh-CN", "zh-Hans-CN", "zh" } << QStringLiteral("zh");
        QTest::newRow("Taiwan") << QStringList { "zh-TW" } << QStringLiteral("zh");
        QTest::newRow("English") << QStringList { "en-US", "en" } << QStringLiteral("en");
        QTest::newRow("German, then Chinese") << QStringList { "de-DE", "de", "zh-CN" } << QStringLiteral("zh");
        QTest::newRow("German only") << QStringList { "de-DE", "de" } << QStringLiteral("en");
    }

    void chooseByUiLanguages()
    {
        QFETCH(QStringList, ui);
        QFETCH(QString, language);
        QCOMPARE(languageFor(ui), language);
    }

    void englishLeavesNoChinese() { check(QStringLiteral("en")); }
    void chineseLeavesNoEnglish() { check(QStringLiteral("zh")); }

    // With no translation the form's own texts show exactly, trailing blanks and all.
    void noneKeepsTheOwnTexts()
    {
        // Chinese is loaded first to show that an empty name takes away a translation already in
        // place, not merely that none was loaded.
        QVERIFY(installLanguage(QStringLiteral("zh")));
        QVERIFY(installLanguage(QString()));
        MainWindow w;
        QCOMPARE(widget<QPushButton>(&w, "pushButton_record")->text(), QStringLiteral("videotape"));
        QCOMPARE(widget<QGroupBox>(&w, "groupBox_Advanced")->title(), QStringLiteral("高级功能"));
        QCOMPARE(toolWindowActions(&w).value(3)->text(), QStringLiteral("串口功能"));
        // The two blanks at the end are part of the expected text.
        QCOMPARE(
            MainWindow::error_text(ZOQ_ERR_TIMEOUT), QStringLiteral("Operation timed out, please check the network  "));
    }

    // check() cannot notice these: an untranslated "videotape" is English already and passes
    // there, so the intended wording is compared directly.
    void plainEnglishForTheFormsWords()
    {
        QVERIFY(installLanguage(QStringLiteral("en")));
        {
            MainWindow w;
            QCOMPARE(widget<QPushButton>(&w, "pushButton_record")->text(), QStringLiteral("Record"));
            QCOMPARE(widget<QPushButton>(&w, "pushButton_snapresolu")->text(), QStringLiteral("Full-size snapshot"));
            QCOMPARE(toolWindowActions(&w).value(3)->text(), QStringLiteral("Serial port"));
        }
        QVERIFY(installLanguage(QString()));
    }
};

QTEST_MAIN(TestTranslations)
#include "test_translations.moc"
