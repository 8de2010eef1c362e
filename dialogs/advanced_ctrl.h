#ifndef ADVANCED_CTRL_H
#define ADVANCED_CTRL_H

#include "zoq_hox.h"

#include <QDialog>

class Advanced_ctrl : public QDialog
{
    Q_OBJECT

public:
    explicit Advanced_ctrl(QWidget *parent = nullptr);
    ~Advanced_ctrl() override;

    void advanced_show(DeviceHandle h);
    void advanced_refresh();

private:
    DeviceHandle handle = 0;
};

#endif
