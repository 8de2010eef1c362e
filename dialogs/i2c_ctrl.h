#ifndef I2C_CTRL_H
#define I2C_CTRL_H

#include "zoq_hox.h"

#include <QDialog>

class I2C_Ctrl : public QDialog
{
    Q_OBJECT

public:
    explicit I2C_Ctrl(QWidget *parent = nullptr);
    ~I2C_Ctrl() override;

    void i2c_show(DeviceHandle h);

private:
    DeviceHandle handle = 0;
};

#endif
