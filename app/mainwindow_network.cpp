// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The local network: the library reaches only this computer's loopback addresses unless the
// operator allows modules on the local network (remembered) or the program was started with
// --allow-lan (that run only). An address outside loopback while it is off gets one box that says
// why it is not tried and offers to allow it. The address field starts with the last address that
// connected.
#include "mainwindow.h"

#include "address_text.h"
#include "appsettings.h"
#include "ui_mainwindow.h"
#include "zoqhox_extra.h"

#include <QAction>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

void MainWindow::setupNetwork()
{
    allowLanAction = new QAction(tr("Allow modules on the local network"), this);
    allowLanAction->setObjectName(QStringLiteral("actionAllowLan"));
    allowLanAction->setCheckable(true);
    allowLanAction->setToolTip(tr("Connect to and look for modules beyond this computer. Nothing on the way is "
                                  "authenticated or encrypted."));
    allowLanAction->setChecked(appsettings::store().value(QLatin1String(appsettings::kAllowLan), false).toBool());
    // Only the operator's own choice is remembered, not a run's --allow-lan.
    connect(allowLanAction, &QAction::triggered, this,
        [](bool on) { appsettings::store().setValue(QLatin1String(appsettings::kAllowLan), on); });
    auto apply = [this](bool on) {
        ZOQHOX_SetNetworkPolicy(on ? ZOQHOX_NETWORK_LAN : ZOQHOX_NETWORK_LOOPBACK);
        setStatus(on ? tr("Modules on the local network are allowed: nothing on the way is authenticated or encrypted")
                     : tr("Only modules on this computer can be reached"));
    };
    connect(allowLanAction, &QAction::toggled, this, apply);
    // Off is the library's own default: only a choice to allow needs telling at start.
    if (allowLanAction->isChecked())
        apply(true);
    addAction(allowLanAction);
    windowMenu->addAction(allowLanAction);

    const QString last = appsettings::store().value(QLatin1String(appsettings::kLastAddress)).toString();
    if (!last.isEmpty())
        ui->lineEdit_IP->setText(last);
}

void MainWindow::setAllowLanEnabled(bool on)
{
    allowLanAction->setChecked(on);
}

void MainWindow::rememberAddress(int cmd, int ret)
{
    if (cmd == CMD_CONNECT && ret == 0 && !connectingTo.isEmpty())
        appsettings::store().setValue(QLatin1String(appsettings::kLastAddress), connectingTo);
}

bool MainWindow::allowLanFor(const QString &address)
{
    if (addressKind(address) != AddressKind::Network || ZOQHOX_NetworkPolicy() == ZOQHOX_NETWORK_LAN)
        return true;
    if (askingAboutLan)
        return false; // one box at a time
    QMessageBox box(QMessageBox::Information, tr("Local network"),
        tr("The local network is off: only modules on this computer (127.0.0.1 and the other loopback addresses) "
           "can be reached, so %1 was not tried.")
            .arg(address),
        QMessageBox::Cancel, this);
    box.setObjectName(QStringLiteral("messageBox_allowLan"));
    // The address may have come from a module's answer: shown as it is.
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(tr("Allow modules on the local network and connect? Nothing between this computer and "
                              "the module is authenticated or encrypted: anyone on the network can watch the video "
                              "and use the module. The window's menu turns it off again."));
    QPushButton *allow = box.addButton(tr("Allow and connect"), QMessageBox::AcceptRole);
    allow->setObjectName(QStringLiteral("pushButton_allowLan"));
    box.setDefaultButton(QMessageBox::Cancel);
    askingAboutLan = true;
    box.exec();
    askingAboutLan = false;
    if (box.clickedButton() != allow)
        return false;
    allowLanAction->trigger(); // the operator's choice, remembered as one made in the menu
    return ZOQHOX_NetworkPolicy() == ZOQHOX_NETWORK_LAN;
}

void MainWindow::connectTo(const QString &address)
{
    ui->lineEdit_IP->setText(address);
    ui->pushButton_Connect->click();
}
