#include "mainwindow.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // Qt 6 reads every literal and C string as UTF-8 already.
    QApplication app(argc, argv);
    int code = 0;
    {
        MainWindow window;
        window.show();
        code = app.exec();
    }
    return code;
}
