// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "i2c_ctrl.h"
#include "ui_i2c_ctrl.h"

#include "hex_token.h"

#include <QCloseEvent>
#include <QMessageBox>

#include <algorithm>

namespace {

const char *const kNoCount = QT_TRANSLATE_NOOP("I2C_Ctrl", "请指定读取字节长度");
const char *const kFailed = QT_TRANSLATE_NOOP("I2C_Ctrl", "I2C操作失败,没有该设备");
const char *const kWritten = QT_TRANSLATE_NOOP("I2C_Ctrl", "I2C写入成功 ");
const char *const kTooLong = QT_TRANSLATE_NOOP("I2C_Ctrl", "写入数据不能超过128字节");

uint8_t fieldByte(const QString &text)
{
    return static_cast<uint8_t>(hex_token_value(text.toLocal8Bit()) & 0xFF);
}

} // namespace

I2C_Ctrl::I2C_Ctrl(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::I2C_Ctrl)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() | Qt::Tool);
    setFixedSize(size());
    ui->radioButton_havestop->setChecked(true);
}

I2C_Ctrl::~I2C_Ctrl()
{
    delete ui;
}

void I2C_Ctrl::i2c_show(DeviceHandle h)
{
    handle = h;
    ui->lineEdit_address->setText(QStringLiteral("0"));
    ui->lineEdit_subaddress->setText(QStringLiteral("0"));
    ui->lineEdit_readbits->setText(QStringLiteral("0"));
    show();
}

void I2C_Ctrl::closeEvent(QCloseEvent *event)
{
    hide();
    event->accept();
}

void I2C_Ctrl::fillAddresses(I2CTransfer &transfer) const
{
    transfer.address = fieldByte(ui->lineEdit_address->text());
    transfer.subAddress = fieldByte(ui->lineEdit_subaddress->text());
    transfer.withStop = ui->radioButton_havestop->isChecked() ? 1 : 0;
}

void I2C_Ctrl::message(const QString &text)
{
    QMessageBox::information(this, windowTitle(), text, QMessageBox::Yes);
}

void I2C_Ctrl::on_pushButton_read_clicked()
{
    ui->plainTextEdit_Read->clear();
    bool ok = false;
    const int n = ui->lineEdit_readbits->text().toInt(&ok, 10);
    // Zero, no number, a negative count and anything beyond the data area are all refused alike.
    if (!ok || n <= 0 || n > ZOQ_I2C_MAX_DATA) {
        message(tr(kNoCount));
        return;
    }
    I2CTransfer transfer {};
    fillAddresses(transfer);
    transfer.count = static_cast<uint8_t>(n);
    if (ZOQ_HOX_I2C_GetValue(handle, &transfer) != 0) {
        message(tr(kFailed));
        return;
    }
    // The library may report any count; the data area holds 128 bytes.
    const int got = qMin<int>(transfer.count, ZOQ_I2C_MAX_DATA);
    QString text;
    for (int i = 0; i < got; ++i)
        text += QString::asprintf("%02x ", transfer.data[i]);
    ui->plainTextEdit_Read->insertPlainText(text);
}

void I2C_Ctrl::on_pushButton_write_clicked()
{
    I2CTransfer transfer {};
    fillAddresses(transfer); // a write takes the read-mode choice as its stop flag too
    const QByteArray bytes = hex_token_bytes(ui->plainTextEdit_Write->toPlainText());
    if (bytes.size() > ZOQ_I2C_MAX_DATA) {
        message(tr(kTooLong));
        return;
    }
    transfer.count = static_cast<uint8_t>(bytes.size());
    std::copy(bytes.cbegin(), bytes.cend(), transfer.data);
    if (ZOQ_HOX_I2C_SetValue(handle, &transfer) == 0)
        message(tr(kWritten));
    else
        message(tr(kFailed));
}
