#include "mainwindow.h"

#include <QApplication>
#include <QCommandLineParser>

int main(int argc, char *argv[])
{
    // Qt 6 reads every literal and C string as UTF-8 already.
    QApplication app(argc, argv);
    QCommandLineParser options;
    options.setApplicationDescription(QStringLiteral("Desktop client for the camera and I/O module."));
    options.addHelpOption();
    const QCommandLineOption reconnect(QStringLiteral("reconnect"),
        QStringLiteral("Reconnect automatically when the module is lost (remembered for later runs)."));
    options.addOption(reconnect);
    options.process(app);

    int code = 0;
    {
        MainWindow window;
        if (options.isSet(reconnect))
            window.setReconnectEnabled(true);
        window.show();
        code = app.exec();
    }
    return code;
}
