// Runs the module emulator on a free loopback port for the length of a test.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

class EmulatorProcess {
public:
    explicit EmulatorProcess(QStringList extraArgs = {});
    ~EmulatorProcess();
    EmulatorProcess(const EmulatorProcess &) = delete;
    EmulatorProcess &operator=(const EmulatorProcess &) = delete;

    // Starts `zoqhox-emu --address 127.0.0.1 --port 0 <extra>` and waits for its listening line.
    bool start(int timeoutMs = 10000);
    QString address() const; // "127.0.0.1:<port>"
    int port() const { return port_; }
    bool running() const;
    // SIGTERM, a wait, then a kill if it did not end.
    void stop();
    int exitCode() const { return exitCode_; }
    QString errorOutput(); // what the emulator wrote on stderr so far
    static QString program();

private:
    QStringList extraArgs_;
    QProcess process_;
    int port_ = 0;
    int exitCode_ = -1;
    QByteArray stderr_;
};
