// veltrana-hubsim: serves a simulated hub (or a directly attached sensor) on a pseudo-terminal.
//
//   veltrana-hubsim [--direct] [--config file] [--log file] [--frame-period ms]
//                   [--refuse-outside-limits] [--unanswered COMMAND] [--period-moves-on KEY]
//                   CODE[:wave] ...
//
// Prints the pty path as its first line and serves until SIGTERM or SIGINT. --log writes every
// request (time in ms, hex bytes, text) to the file as it arrives.

#include "hubsim/PtyHub.h"

#include <QFile>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <pthread.h>

namespace {

QByteArray Describe(const hubsim::tRecord& record)
{
    QByteArray text;
    for (char c : record.Bytes)
        text += (uint8_t(c) >= 0x20 && uint8_t(c) < 0x7F) ? c : '.';
    return QByteArray::number(qlonglong(record.TimeMs)) + (record.Garbage ? " GARBAGE " : " ") +
           record.Bytes.toHex(' ').toUpper() + " '" + text + "'\n";
}

} // namespace

int main(int argc, char** argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    hubsim::tCommandLine cmd;
    QString error;
    if (!hubsim::ParseCommandLine(args, cmd, error)) {
        std::fprintf(stderr, "veltrana-hubsim: %s\n%s", qPrintable(error), qPrintable(hubsim::Usage()));
        return 2;
    }
    if (cmd.Help) {
        std::printf("%s", qPrintable(hubsim::Usage()));
        return 0;
    }

    // The serving thread inherits this mask, so the stopSignals reach sigwait below only.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    QFile log(cmd.LogFile);
    if (!cmd.LogFile.isEmpty() && !log.open(QIODevice::WriteOnly | QIODevice::Append)) {
        std::fprintf(stderr, "veltrana-hubsim: cannot write %s: %s\n", qPrintable(cmd.LogFile),
                     qPrintable(log.errorString()));
        return 1;
    }
    hubsim::tPtyHub hub(cmd.Config);
    if (log.isOpen())
        hub.SetRecordListener([&log](const hubsim::tRecord& record) {
            log.write(Describe(record));
            log.flush();
        });
    if (!hub.Start(&error)) {
        std::fprintf(stderr, "veltrana-hubsim: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("%s\n", qPrintable(hub.SlavePath()));
    std::fflush(stdout);

    int received = 0;
    sigwait(&stopSignals, &received);
    hub.Stop();
    return 0;
}
