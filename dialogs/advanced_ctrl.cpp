// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "advanced_ctrl.h"
#include "plaintext.h"
#include "ui_advanced_ctrl.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QMessageBox>
#include <QStringList>

#include <cstdio>
#include <cstring>

Advanced_ctrl::Advanced_ctrl(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::Advanced_ctrl)
{
    ui->setupUi(this);
    // What the module reports is shown as it is, never read as markup.
    for (QLabel *fromModule : { ui->label_Mac, ui->label_time, ui->label_encrypt })
        fromModule->setTextFormat(Qt::PlainText);
    setWindowFlags(windowFlags() | Qt::Tool);
    setFixedSize(size());
    lower();
}

Advanced_ctrl::~Advanced_ctrl()
{
    delete ui;
}

void Advanced_ctrl::advanced_show(DeviceHandle h)
{
    handle = h;
    advanced_refresh();
    show();
}

QString Advanced_ctrl::mac_text(const unsigned char *bytes)
{
    QStringList parts;
    for (int i = 0; i < ZOQ_MAC_LEN; ++i)
        parts << QString::number(bytes[i], 16);
    return parts.join(QLatin1Char(':'));
}

QString Advanced_ctrl::clock_text(const DeviceTime &t)
{
    char text[100];
    std::snprintf(
        text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
    return QString::fromLatin1(text);
}

DeviceTime Advanced_ctrl::device_time_of(const QDateTime &when)
{
    const QDate d = when.date();
    const QTime t = when.time();
    DeviceTime out {};
    out.year = static_cast<uint16_t>(d.year());
    out.month = static_cast<uint8_t>(d.month());
    out.day = static_cast<uint8_t>(d.day());
    out.weekday = static_cast<uint8_t>(d.dayOfWeek()); // Qt counts 1 = Monday .. 7 = Sunday too
    out.hour = static_cast<uint8_t>(t.hour());
    out.minute = static_cast<uint8_t>(t.minute());
    out.second = static_cast<uint8_t>(t.second());
    return out;
}

void Advanced_ctrl::advanced_refresh()
{
    if (ZOQ_HOX_GetMac(handle, mac) == 0)
        ui->label_Mac->setText(mac_text(mac));

    if (ZOQ_HOX_GetSystemTime(handle, &clock) == 0)
        ui->label_time->setText(clock_text(clock));

    if (ZOQ_HOX_GetEncrypt(handle, companyInfo) == 0) {
        // The module may fill all 100 bytes without a terminator: never read past the buffer.
        const size_t n = strnlen(companyInfo, sizeof companyInfo);
        ui->label_encrypt->setText(QString::fromLocal8Bit(companyInfo, static_cast<qsizetype>(n)));
        // The label is narrower than the longest text; the whole of it stays readable on hover.
        ui->label_encrypt->setToolTip(plainToolTip(ui->label_encrypt->text()));
    }

    unsigned int frames = 0;
    if (ZOQ_HOX_Video_GetPeerMaxFrameNum(handle, &frames) == 0)
        ui->lineEdit_buff->setText(QString::number(frames));
    if (ZOQ_HOX_Video_GetLocalMaxFrameNum(handle, &frames) == 0)
        ui->lineEdit_localvideobuff->setText(QString::number(frames));
}

void Advanced_ctrl::sync_time(const QDateTime &now)
{
    DeviceTime sent = device_time_of(now);
    if (ZOQ_HOX_SetSystemTime(handle, &sent) == 0)
        ui->label_time->setText(clock_text(sent));
}

void Advanced_ctrl::on_pushButton_synctime_clicked()
{
    sync_time(QDateTime::currentDateTime());
}

QString Advanced_ctrl::refusedTitle()
{
    return tr("Setting refused ");
}

QString Advanced_ctrl::refusedText()
{
    return tr("The module refused the setting; the window shows the module's value again. ");
}

void Advanced_ctrl::showRefused()
{
    QMessageBox::information(this, refusedTitle(), refusedText(), QMessageBox::Yes);
}

// Each depth is read back after it is set, so the field shows what the module holds (it may
// clamp the value); a refusal is said as well.
void Advanced_ctrl::on_pushButton_setbuff_clicked()
{
    const int status = ZOQ_HOX_Video_SetPeerMaxFrameNum(handle, ui->lineEdit_buff->text().toInt());
    unsigned int frames = 0;
    if (ZOQ_HOX_Video_GetPeerMaxFrameNum(handle, &frames) == 0)
        ui->lineEdit_buff->setText(QString::number(frames));
    if (status != 0)
        showRefused();
}

// The box's items are the transport modes in code order.
static_assert(ZOQ_TRANS_TCP == 0 && ZOQ_TRANS_DRUNO == 1, "an item's index is its mode");

void Advanced_ctrl::on_comboBox_transmode_activated(int index)
{
    if (ZOQ_HOX_SetTransMode(handle, index) == 0) {
        transMode = index;
        return;
    }
    ui->comboBox_transmode->setCurrentIndex(transMode);
    showRefused();
}

void Advanced_ctrl::on_pushButton_setlocalvideobuff_clicked()
{
    const int status = ZOQ_HOX_Video_SetLocalMaxFrameNum(handle, ui->lineEdit_localvideobuff->text().toInt());
    unsigned int frames = 0;
    if (ZOQ_HOX_Video_GetLocalMaxFrameNum(handle, &frames) == 0)
        ui->lineEdit_localvideobuff->setText(QString::number(frames));
    if (status != 0)
        showRefused();
}

void Advanced_ctrl::closeEvent(QCloseEvent *event)
{
    hide();
    event->accept();
}
