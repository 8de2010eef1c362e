#ifndef VIDEO_CTRL_H
#define VIDEO_CTRL_H

#include "zoq_hox.h"

#include <QDialog>

class video_ctrl : public QDialog
{
    Q_OBJECT

public:
    explicit video_ctrl(QWidget *parent = nullptr);
    ~video_ctrl() override;

    void vctrl_show(DeviceHandle h);
    void vctrl_refresh();

private:
    DeviceHandle handle = 0;
};

#endif
