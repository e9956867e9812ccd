#pragma once
#include <QObject>

#include <functional>

class QSocketNotifier;

// Keeps the process alive where the system would end it for a write: past a file-size limit
// (`ulimit -f`, a quota-like limit) the write fails with "file too large" instead, so the
// checked saves keep the old file and say why, and the log drops the line it could not add.
// Called once at start-up, before anything writes a file.
void IgnoreFileSizeSignal();

// The signals by which a session or a user ends a program (SIGTERM at logout or shutdown, SIGHUP
// when its terminal closes, SIGINT for Ctrl+C), turned into a call on the thread that made this
// object, from its event loop, instead of the end of the process on the spot. The handler only
// writes the signal's number into a pipe; the loop reads it. The previous handlers come back when
// the object goes. One at a time.
class tTerminationSignals : public QObject {
public:
    using tHandler = std::function<void(int signal)>;
    explicit tTerminationSignals(tHandler handler, QObject* parent = nullptr);
    ~tTerminationSignals() override;
    tTerminationSignals(const tTerminationSignals&) = delete;
    tTerminationSignals& operator=(const tTerminationSignals&) = delete;

    // False when the system gave no pipe: the signals then keep their previous action.
    bool Installed() const { return FInstalled; }

private:
    void Drain();

    tHandler FHandler;
    int FPipe[2] = {-1, -1};
    QSocketNotifier* FNotifier = nullptr;
    bool FInstalled = false;
};

// Runs a hook when the thread that made it ends the process with exit() before the object is
// gone: a library that gives up (the display's connection lost) ends the program that way, from
// inside the event loop, and the hook is the program's last chance to stop what runs beside it
// before the process's own data is torn down. It runs once, before any destructor of static
// data. Going out of scope disarms it. One at a time.
class tProcessExitHook {
public:
    explicit tProcessExitHook(std::function<void()> hook);
    ~tProcessExitHook();
    tProcessExitHook(const tProcessExitHook&) = delete;
    tProcessExitHook& operator=(const tProcessExitHook&) = delete;

    // Runs the armed hook now, if there is one, and disarms it.
    static void RunArmed();

private:
    std::function<void()> FHook;
};
