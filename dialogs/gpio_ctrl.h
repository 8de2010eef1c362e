#ifndef GPIO_CTRL_H
#define GPIO_CTRL_H

#include "zoq_hox.h"

#include <QDialog>

class Gpio_Ctrl : public QDialog
{
    Q_OBJECT

public:
    explicit Gpio_Ctrl(QWidget *parent = nullptr);
    ~Gpio_Ctrl() override;

    void gpio_show(DeviceHandle h);
    void gpio_get();

private:
    DeviceHandle handle = 0;
};

#endif
