// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "mainwindow.h"

#include "mainwindow_support.h"
#include "names.h"
#include "ui_mainwindow.h"

#include <QDesktopServices>
#include <QHeaderView>
#include <QUrl>

// ---- discovery and web links --------------------------------------------------------------

void MainWindow::setupDeviceTable()
{
    QTableWidget *table = ui->tableWidget_DevScan;
    table->setColumnCount(3);
    table->setRowCount(ZOQ_SCAN_MAX_DEVICES);
    table->setHorizontalHeaderLabels({ tr("Device address"), QStringLiteral("ID"), tr("alias") });
    table->setColumnWidth(0, 100);
    table->setColumnWidth(1, 32);
    table->setColumnWidth(2, 72);
    // The alias takes what the table has left, also when a scroll bar comes or goes.
    table->horizontalHeader()->setStretchLastSection(true);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int r = 0; r < ZOQ_SCAN_MAX_DEVICES; ++r) {
        table->setRowHeight(r, 25);
        for (int c = 0; c < 3; ++c) {
            cells[c][r] = new QTableWidgetItem();
            table->setItem(r, c, cells[c][r]);
        }
        table->hideRow(r);
    }
}

void MainWindow::Devscan_timer_timeout()
{
    ScanDeviceInfo list[ZOQ_SCAN_MAX_DEVICES];
    std::memset(list, 0, sizeof list);
    int count = 0;
    ZOQ_HOX_Scan_GetDeviceInfo(list, &count);
    QTableWidget *table = ui->tableWidget_DevScan;
    for (int r = 0; r < ZOQ_SCAN_MAX_DEVICES; ++r) {
        if (static_cast<unsigned>(r) < static_cast<unsigned>(count)) {
            const ScanDeviceInfo &d = list[r];
            // A field may fill all 20 bytes without a terminator.
            cells[0][r]->setText(QString::fromUtf8(d.ip, static_cast<qsizetype>(strnlen(d.ip, sizeof d.ip))));
            cells[1][r]->setText(QString::number(d.id));
            cells[2][r]->setText(QString::fromUtf8(d.alias, static_cast<qsizetype>(strnlen(d.alias, sizeof d.alias))));
            table->showRow(r);
        } else {
            table->hideRow(r);
        }
    }
    if (devscanTimer->interval() != 1000)
        devscanTimer->start(1000);
}

void MainWindow::on_tableWidget_DevScan_clicked(const QModelIndex &index)
{
    const int row = index.row();
    if (row < 0 || row >= ZOQ_SCAN_MAX_DEVICES)
        return;
    ui->lineEdit_IP->setText(cells[0][row]->text());
}

void MainWindow::on_tableWidget_DevScan_doubleClicked(const QModelIndex &index)
{
    const int row = index.row();
    if (row < 0 || row >= ZOQ_SCAN_MAX_DEVICES)
        return;
    ui->lineEdit_IP->setText(cells[0][row]->text());
    connectButtonAction();
}

void MainWindow::on_pushButton_Web_clicked()
{
    QDesktopServices::openUrl(QUrl(QStringLiteral("http://") + ui->lineEdit_IP->text()));
}

void MainWindow::on_pushButton_Web_2_clicked()
{
    QDesktopServices::openUrl(QUrl(QString::fromLatin1(kMakerSiteUrl)));
}
