#include "emulator_process.h"

#include <QDeadlineTimer>
#include <QRegularExpression>

EmulatorProcess::EmulatorProcess(QStringList extraArgs)
    : extraArgs_(std::move(extraArgs))
{
}

EmulatorProcess::~EmulatorProcess() { stop(); }

QString EmulatorProcess::program()
{
#ifdef OSTREL_EMULATOR_PATH
    return QStringLiteral(OSTREL_EMULATOR_PATH);
#else
    return QStringLiteral("zoqhox-emu");
#endif
}

bool EmulatorProcess::start(int timeoutMs)
{
    stop();
    port_ = 0;
    exitCode_ = -1;
    stderr_.clear();
    QStringList args { "--address", "127.0.0.1", "--port", "0" };
    args += extraArgs_;
    process_.setProgram(program());
    process_.setArguments(args);
    process_.start();
    if (!process_.waitForStarted(timeoutMs))
        return false;
    static const QRegularExpression line(QStringLiteral("^listening 127\\.0\\.0\\.1:(\\d+)$"));
    QDeadlineTimer deadline(timeoutMs);
    QByteArray out;
    while (!deadline.hasExpired()) {
        if (process_.canReadLine() || process_.waitForReadyRead(static_cast<int>(qMin<qint64>(deadline.remainingTime(), 200)))) {
            while (process_.canReadLine()) {
                const QString l = QString::fromUtf8(process_.readLine()).trimmed();
                const auto m = line.match(l);
                if (m.hasMatch()) {
                    port_ = m.captured(1).toInt();
                    return port_ > 0;
                }
            }
        }
        if (process_.state() == QProcess::NotRunning)
            break;
    }
    stop();
    return false;
}

QString EmulatorProcess::address() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }

bool EmulatorProcess::running() const { return process_.state() != QProcess::NotRunning; }

QString EmulatorProcess::errorOutput()
{
    stderr_ += process_.readAllStandardError();
    return QString::fromUtf8(stderr_);
}

void EmulatorProcess::stop()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.terminate();
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(2000);
    }
    stderr_ += process_.readAllStandardError();
    exitCode_ = process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}
