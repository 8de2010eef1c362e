#ifndef VIDEOABILITY_VIEW_H
#define VIDEOABILITY_VIEW_H

#include "zoq_hox.h"

#include <QDialog>

class VideoAbiltiy_view : public QDialog
{
    Q_OBJECT

public:
    explicit VideoAbiltiy_view(QWidget *parent = nullptr);
    ~VideoAbiltiy_view() override;

    void ability_show(DeviceHandle h);
    void ability_refresh();

private:
    DeviceHandle handle = 0;
};

#endif
