// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "serial_ctrl.h"
#include "ui_serial_ctrl.h"

#include "hex_token.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDebug>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTextCursor>

#include <cstring>
#include <iterator>
#include <utility>

namespace {

// Counters wrap like the 32-bit registers they stand for instead of overflowing.
int32_t wrappingAdd(int32_t total, int32_t count)
{
    return static_cast<int32_t>(static_cast<uint32_t>(total) + static_cast<uint32_t>(count));
}

// Selects the first of the first `limit` items whose text, read as a decimal number, equals
// `value`; without such an item the selection stays.
void selectNumber(QComboBox *box, int value, int limit)
{
    const int n = qMin(box->count(), limit);
    for (int i = 0; i < n; ++i) {
        bool ok = false;
        if (box->itemText(i).toInt(&ok, 10) == value && ok) {
            box->setCurrentIndex(i);
            return;
        }
    }
}

// The parity code the setter sends for an item: the first byte of its own name, sign-extended.
int parityCode(const QString &name)
{
    const QByteArray bytes = name.toLocal8Bit();
    return bytes.isEmpty() ? 0 : static_cast<int>(static_cast<signed char>(bytes.at(0)));
}

// The parity items' own names, in the form's order: a translated name still sends the code of its
// own (N, O, E, S).
const char *const kParityNames[] = { "NONE", "ODD", "EVEN", "SPACE" };

// Received bytes behind one character of an ASCII-mode piece: its length in UTF-8 (a surrogate pair
// is one character of four bytes, counted on its first half).
int utf8Length(const QString &text, qsizetype i)
{
    const char16_t u = text.at(i).unicode();
    if (u < 0x80)
        return 1;
    if (u < 0x800)
        return 2;
    if (QChar::isHighSurrogate(u))
        return 4;
    if (QChar::isLowSurrogate(u))
        return 0;
    return 3;
}

// The shortest front of a piece made of whole characters that holds at least `bytes` bytes: its
// length in characters and the bytes it stands for. A CR LF pair is never split.
std::pair<qsizetype, int> frontCut(const QString &text, bool hex, int bytes)
{
    if (hex) {
        const int n = qMin<qsizetype>(bytes, text.size() / 3);
        return { qsizetype(n) * 3, n };
    }
    qsizetype chars = 0;
    int cut = 0;
    while (chars < text.size() && cut < bytes) {
        cut += utf8Length(text, chars);
        ++chars;
        if (chars < text.size()
            && (text.at(chars).isLowSurrogate()
                || (text.at(chars - 1) == QLatin1Char('\r') && text.at(chars) == QLatin1Char('\n')))) {
            cut += utf8Length(text, chars);
            ++chars;
        }
    }
    return { chars, cut };
}

// Document positions taken by the first `chars` characters of inserted text: each character is one,
// except that a CR LF pair becomes a single line break.
qsizetype documentLength(const QString &text, qsizetype chars)
{
    qsizetype n = chars;
    for (qsizetype i = 0; i + 1 < chars; ++i)
        if (text.at(i) == QLatin1Char('\r') && text.at(i + 1) == QLatin1Char('\n'))
            --n;
    return n;
}

} // namespace

Serial_Ctrl::Serial_Ctrl(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::Serial_Ctrl)
    , sendTimer(new QTimer(this))
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() | Qt::Tool);
    setFixedSize(size());
    ui->plainTextEdit_recv->setReadOnly(true);
    ui->radioButton_recv_ascii->setChecked(true);
    ui->radioButton_send_ascii->setChecked(true);
    for (int i = 0; i < ui->comboBox_parity->count() && i < int(std::size(kParityNames)); ++i)
        ui->comboBox_parity->setItemData(i, parityCode(QLatin1String(kParityNames[i])));

    // Qt 6 has no activated(QString); the operator's choice arrives as textActivated.
    connect(ui->comboBox_speed, &QComboBox::textActivated, this, &Serial_Ctrl::on_comboBox_speed_activated);
    connect(ui->comboBox_databit, &QComboBox::textActivated, this, &Serial_Ctrl::on_comboBox_databit_activated);
    connect(ui->comboBox_stopbit, &QComboBox::textActivated, this, &Serial_Ctrl::on_comboBox_stopbit_activated);
    connect(ui->comboBox_parity, &QComboBox::textActivated, this, &Serial_Ctrl::on_comboBox_parity_activated);
    connect(ui->comboBox_timeout, &QComboBox::textActivated, this, &Serial_Ctrl::on_comboBox_timeout_activated);

    sendTimer->setObjectName(QStringLiteral("timer_autosend"));
    connect(sendTimer, &QTimer::timeout, this, &Serial_Ctrl::send_timerout);
}

Serial_Ctrl::~Serial_Ctrl()
{
    delete ui;
}

void Serial_Ctrl::serial_show(DeviceHandle h)
{
    handle = h;
    on_pushButton_recv_clear_clicked();
    on_pushButton_send_clear_clicked();
    // A passthrough the module refused must not look open: nothing could be sent or received.
    const int begun = ZOQ_HOX_Serial_Begin(handle);
    passthroughOpen = begun == 0;
    ui->pushButton_serial_send->setEnabled(passthroughOpen);
    ui->checkBox->setEnabled(passthroughOpen);
    say(passthroughOpen ? QString() : tr("The serial passthrough did not open: %1.").arg(reasonFor(begun)));
    show();
    serial_refresh();
}

QString Serial_Ctrl::reasonFor(int status)
{
    switch (status) {
    case ZOQ_ERR_TIMEOUT:
        return tr("the module did not answer in time");
    case ZOQ_ERR_CONNECTION:
    case ZOQ_ERR_REMOTE_DISCONNECT:
        return tr("the connection to the module is lost");
    default:
        return tr("the module refused (status %1)").arg(status);
    }
}

void Serial_Ctrl::say(const QString &text)
{
    ui->label_serial_status->setText(text);
    ui->label_serial_status->setToolTip(text);
}

void Serial_Ctrl::serial_end()
{
    hide();
    sendTimer->stop();
    ui->spinBox_timerout->setEnabled(true);
    // Nothing is sent after reopening until the operator checks the box again, so it must not show checked.
    ui->checkBox->setChecked(false);
    ZOQ_HOX_Serial_End(handle);
}

void Serial_Ctrl::closeEvent(QCloseEvent *event)
{
    if (isVisible())
        serial_end();
    event->accept();
}

void Serial_Ctrl::reject()
{
    // Escape closes the window like its close button.
    if (isVisible())
        serial_end();
}

void Serial_Ctrl::serial_refresh()
{
    if (!isVisible())
        return;
    SerialParamInfo record {};
    if (ZOQ_HOX_Serial_GetParam(handle, &record) != 0)
        return;
    param = record;
    selectNumber(ui->comboBox_speed, param.speed, 10);
    selectNumber(ui->comboBox_databit, param.dataBits, 2);
    selectNumber(ui->comboBox_stopbit, param.stopBits, 2);
    // Parity mapping (our convention, shared with our library): the record carries the same character
    // code that SetParity takes, the first letter of the item's name ('N' 78, 'O' 79, 'E' 69, 'S' 83),
    // so a setting reads back as it was set. The first item with that code is selected; any other
    // value, lower-case letters included, leaves the selection as it was.
    for (int i = 0; i < ui->comboBox_parity->count(); ++i) {
        if (ui->comboBox_parity->itemData(i).toInt() == param.parity) {
            ui->comboBox_parity->setCurrentIndex(i);
            break;
        }
    }
}

void Serial_Ctrl::serial_recv_show(const unsigned char *bytes, int count)
{
    if (!isVisible())
        return;
    if (count < 0 || (count > 0 && !bytes))
        return; // not a chunk: nothing to read
    recvTotal = wrappingAdd(recvTotal, count);
    ui->label_recvtotal->setText(QString::number(recvTotal));

    ViewPiece piece;
    piece.hex = ui->radioButton_recv_hex->isChecked();
    if (piece.hex != lastChunkHex) {
        // Half a character left from before the switch belongs to no later text.
        utf8.resetState();
        lastChunkHex = piece.hex;
    }
    if (!piece.hex) {
        // Stop at the first zero byte, but never read past the chunk: it carries no terminator.
        const void *zero = count > 0 ? std::memchr(bytes, 0, static_cast<size_t>(count)) : nullptr;
        const qsizetype length = zero ? static_cast<const unsigned char *>(zero) - bytes : count;
        // The whole chunk goes through the decoder, so a character split across chunks comes out whole.
        piece.text = utf8.decode(QByteArrayView(reinterpret_cast<const char *>(bytes), length));
        if (zero)
            utf8.resetState();
        for (qsizetype i = 0; i < piece.text.size(); ++i)
            piece.bytes += utf8Length(piece.text, i);
    } else {
        // Only the tail of a chunk larger than the view can be seen; the rest is not even formatted.
        const int shown = qMin(count, recvViewLimit);
        const unsigned char *from = bytes + (count - shown);
        static const char digits[] = "0123456789abcdef";
        piece.text.resize(qsizetype(shown) * 3);
        QChar *out = piece.text.data();
        for (int i = 0; i < shown; ++i) {
            *out++ = QLatin1Char(digits[from[i] >> 4]);
            *out++ = QLatin1Char(digits[from[i] & 0x0F]);
            *out++ = QLatin1Char(' ');
        }
        piece.bytes = shown;
    }
    appendToView(std::move(piece));
    ui->plainTextEdit_recv->moveCursor(QTextCursor::End);
}

void Serial_Ctrl::appendToView(ViewPiece piece)
{
    if (piece.text.isEmpty())
        return;
    QPlainTextEdit *view = ui->plainTextEdit_recv;
    if (piece.bytes >= recvViewLimit) {
        // This piece alone fills the window: everything older goes, and so does its own front.
        const auto [chars, cut] = frontCut(piece.text, piece.hex, piece.bytes - recvViewLimit);
        piece.text.remove(0, chars);
        piece.bytes -= cut;
        view->clear();
        viewPieces.clear();
        viewBytes = 0;
    }
    // Appended at the end, wherever the operator left the cursor, so the pieces stay in order.
    QTextCursor end(view->document());
    end.movePosition(QTextCursor::End);
    end.insertText(piece.text);
    viewBytes += piece.bytes;
    viewPieces.push_back(std::move(piece));

    qsizetype drop = 0; // document positions to remove from the top

    while (viewBytes > recvViewLimit && !viewPieces.empty()) {
        ViewPiece &oldest = viewPieces.front();
        const int excess = viewBytes - recvViewLimit;
        if (oldest.bytes <= excess) {
            drop += documentLength(oldest.text, oldest.text.size());
            viewBytes -= oldest.bytes;
            viewPieces.pop_front();
            continue;
        }
        const auto [chars, cut] = frontCut(oldest.text, oldest.hex, excess);
        drop += documentLength(oldest.text, chars);
        oldest.text.remove(0, chars);
        oldest.bytes -= cut;
        viewBytes -= cut;
    }
    if (drop > 0) {
        QTextCursor top(view->document());
        top.movePosition(QTextCursor::Start);
        top.setPosition(int(drop), QTextCursor::KeepAnchor);
        top.removeSelectedText();
    }
}

void Serial_Ctrl::clearView()
{
    ui->plainTextEdit_recv->clear();
    viewPieces.clear();
    viewBytes = 0;
    utf8.resetState();
}

QString Serial_Ctrl::refusedTitle()
{
    return tr("Setting refused ");
}

QString Serial_Ctrl::refusedText()
{
    return tr("The module refused the serial setting; the window shows the module's settings again. ");
}

void Serial_Ctrl::settingDone(int status)
{
    if (status == 0)
        return;
    serial_refresh();
    QMessageBox::information(this, refusedTitle(), refusedText(), QMessageBox::Yes);
}

void Serial_Ctrl::on_comboBox_speed_activated(const QString &text)
{
    settingDone(ZOQ_HOX_Serial_SetSpeed(handle, text.toInt(nullptr, 10)));
}

void Serial_Ctrl::on_comboBox_databit_activated(const QString &text)
{
    settingDone(ZOQ_HOX_Serial_SetDataBit(handle, text.toInt(nullptr, 10)));
}

void Serial_Ctrl::on_comboBox_stopbit_activated(const QString &text)
{
    settingDone(ZOQ_HOX_Serial_SetStopBit(handle, text.toInt(nullptr, 10)));
}

void Serial_Ctrl::on_comboBox_parity_activated(const QString &text)
{
    const int index = ui->comboBox_parity->findText(text);
    const int code = index >= 0 ? ui->comboBox_parity->itemData(index).toInt() : parityCode(text);
    settingDone(ZOQ_HOX_Serial_SetParity(handle, code));
}

void Serial_Ctrl::on_comboBox_timeout_activated(const QString &text)
{
    // "2000ms" -> 20: the library counts in units of 100 ms.
    const qsizetype cut = text.indexOf(QLatin1String("ms"));
    const QString number = cut < 0 ? text : text.left(cut);
    if (ZOQ_HOX_Serial_SetTimeout(handle, number.toInt(nullptr, 10) / 100) == 0) {
        timeoutIndex = ui->comboBox_timeout->currentIndex();
        return;
    }
    ui->comboBox_timeout->setCurrentIndex(timeoutIndex);
    QMessageBox::information(this, refusedTitle(), refusedText(), QMessageBox::Yes);
}

void Serial_Ctrl::on_pushButton_serial_send_clicked()
{
    const QString text = ui->plainTextEdit_send->toPlainText();
    const QByteArray bytes = ui->radioButton_send_hex->isChecked() ? hex_token_bytes(text) : text.toLocal8Bit();
    const int count = static_cast<int>(bytes.size());
    const int ret = ZOQ_HOX_Serial_SendData(handle, reinterpret_cast<const unsigned char *>(bytes.constData()), count);
    if (ret != 0) {
        qDebug("serial send error ret = %#x", static_cast<unsigned int>(ret));
        say(tr("Not sent: %1.").arg(reasonFor(ret)));
        return;
    }
    sendTotal = wrappingAdd(sendTotal, count);
    ui->label_sendtotal->setText(QString::number(sendTotal));
    say(QString());
}

void Serial_Ctrl::send_timerout()
{
    on_pushButton_serial_send_clicked();
}

void Serial_Ctrl::on_pushButton_recv_clear_clicked()
{
    clearView();
    recvTotal = 0;
    ui->label_recvtotal->setText(QStringLiteral("0"));
}

void Serial_Ctrl::on_pushButton_send_clear_clicked()
{
    ui->plainTextEdit_send->clear();
    sendTotal = 0;
    ui->label_sendtotal->setText(QStringLiteral("0"));
}

void Serial_Ctrl::on_pushButton_clear_count_clicked()
{
    on_pushButton_recv_clear_clicked();
    on_pushButton_send_clear_clicked();
}

void Serial_Ctrl::on_checkBox_clicked(bool checked)
{
    if (checked) {
        sendTimer->start(ui->spinBox_timerout->value());
        ui->spinBox_timerout->setEnabled(false);
    } else {
        sendTimer->stop();
        ui->spinBox_timerout->setEnabled(true);
    }
}
