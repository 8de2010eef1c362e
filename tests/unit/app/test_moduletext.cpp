// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Texts that come from a module are shown as they are: markup sent by a module (through the test
// double) is never rendered, in labels, their tooltips, the status line and the device table.
#include "app_test_support.h"

#include "advanced_ctrl.h"

#include <QAccessible>
#include <QTableWidget>
#include <QToolTip>

using namespace apptest;

namespace {

// A red heading and a local image: what a hostile module might send as its company text.
const QString kMarkup = QStringLiteral("<h1 style=\"color:red\">Owned</h1><img src=\"/usr/share/pixmaps/x.png\">");

// The text a label puts on the screen, as Qt's accessibility reads it: the words a reader sees.
QString shownText(QLabel *label)
{
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(label);
    return a ? a->text(QAccessible::Name) : QStringLiteral("<no accessible interface>");
}

// What a tooltip shows once Qt has opened it.
QString shownToolTip(QWidget *owner, const QString &tip)
{
    QToolTip::showText(owner->mapToGlobal(QPoint(1, 1)), tip, owner);
    QString text = QStringLiteral("<no tooltip>");
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("qtooltip_label") && w->isVisible())
            text = shownText(static_cast<QLabel *>(w));
    QToolTip::hideText();
    return text;
}

} // namespace

class TestModuleText : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<MainWindow> window;

private slots:
    void init()
    {
        forgetRememberedChoices();
        dev().reset();
        window = std::make_unique<MainWindow>();
        window->show();
    }
    void cleanup()
    {
        window.reset();
        dev().reset();
    }

    // The check itself: a label left to guess renders the markup, so the words shown differ.
    void aGuessingLabelWouldRenderIt()
    {
        QLabel guessing(window.get());
        guessing.setText(kMarkup);
        QVERIFY(shownText(&guessing) != kMarkup);
        QVERIFY(shownToolTip(window.get(), kMarkup) != kMarkup);
    }

    void companyTextAndItsTooltip()
    {
        dev().company = kMarkup.toStdString();
        Advanced_ctrl *dialog = widget<Advanced_ctrl>(window, "Advanced_ctrl");
        dialog->advanced_show(0x1234);
        auto *label = widget<QLabel>(dialog, "label_encrypt");
        QCOMPARE(label->text(), kMarkup);
        QCOMPARE(shownText(label), kMarkup);
        QCOMPARE(shownToolTip(label, label->toolTip()), kMarkup);
        dialog->hide();
    }

    // Addresses from the device table reach the status line, which shows them as they are.
    void statusLineAndDeviceTable()
    {
        ScanDeviceInfo d {};
        d.id = 7;
        std::strncpy(d.alias, "<b>cam</b><hr>", sizeof d.alias - 1);
        std::strncpy(d.ip, "<i>127.0.0.1</i>", sizeof d.ip - 1);
        {
            std::lock_guard<std::mutex> lock(dev().mutex);
            dev().scanList = { d };
        }
        auto *table = widget<QTableWidget>(window.get(), "tableWidget_DevScan");
        QTRY_VERIFY_WITH_TIMEOUT(!table->isRowHidden(0), 5000);
        QCOMPARE(table->item(0, 2)->text(), QStringLiteral("<b>cam</b><hr>"));
        QVERIFY(table->item(0, 2)->data(Qt::ToolTipRole).toString().isEmpty()
            || shownToolTip(table, table->item(0, 2)->data(Qt::ToolTipRole).toString()) == "<b>cam</b><hr>");
        MessageBoxCloser boxes;
        QVERIFY(QMetaObject::invokeMethod(window.get(), "on_tableWidget_DevScan_doubleClicked", Qt::DirectConnection,
            Q_ARG(QModelIndex, table->model()->index(0, 2))));
        auto *status = widget<QLabel>(window.get(), "label_status");
        QTRY_VERIFY_WITH_TIMEOUT(window->isConnected(), 5000);
        // The slot that marks the window connected also says so: no wait for the text.
        const QString connected = QStringLiteral("Connected to <i>127.0.0.1</i>");
        QCOMPARE(status->text(), connected);
        QCOMPARE(shownText(status), connected);
        QCOMPARE(shownToolTip(status, status->toolTip()), connected);
    }
};

QTEST_MAIN(TestModuleText)
#include "test_moduletext.moc"
