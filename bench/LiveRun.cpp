/*
 * Runs the whole program against a simulated hub and measures the processor time it takes, or
 * feeds recorded frames into the same windows for pictures. tLiveSetup builds the surroundings: a
 * temporary home, the hub, the main window and its sensor windows. RunLive then lets the hub send
 * a set number of frames and divides the process's CPU time, less the hub thread's, by the time
 * elapsed. ReplayLive passes the frames to the windows itself, one timer tick's worth at a time.
 * The hub's thread shares only a counter, its clock and the kept frames with the rest.
 */
#include "LiveRun.h"

#include "device/DeviceEnum.h"
#include "hubsim/PtyHub.h"
#include "main/MainDM.h"
#include "main/MainFM.h"
#include "platform/Action.h"
#include "platform/ActionList.h"
#include "platform/chart/Plot.h"
#include "services/UiPrompts.h"
#include "windows/MeasureMDIFM.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMap>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <qcustomplot.h>

#include <pthread.h>
#include <time.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>

namespace {

constexpr int kWindowWidth = 1000;
constexpr int kWindowHeight = 300;
constexpr int kTickMs = 50; // the main window's data timer

// A run has nobody to answer a box: each one is printed and answered with its default, and
// counted, since a run that asked something did not run as measured.
class tBenchPrompts : public UiPrompts {
public:
    tMsgButton Message(tMsgKind, int, const QString& text, tMsgButtons buttons, tMsgButton defaultButton) override
    {
        return Answer(text, buttons, defaultButton);
    }
    tMsgButton CaptionMessage(tMsgKind, const QString&, const QString& text, tMsgButtons buttons,
                              tMsgButton defaultButton) override
    {
        return Answer(text, buttons, defaultButton);
    }
    std::optional<QString> InputBox(const QString&, const QString& prompt, const QString&) override
    {
        // Counts as a question like any message box; the caller gets the answer of a cancelled
        // input.
        Answer(prompt, mbCancel, mbCancel);
        return std::nullopt;
    }
    // This and the file, dialog and colour prompts below act as if cancelled. They do not raise
    // Asked, so they do not fail the run by themselves.
    std::optional<QString> OpenFile(const tFileDialogOptions&, int*) override { return std::nullopt; }
    std::optional<QString> SaveFile(const tFileDialogOptions&) override { return std::nullopt; }
    int ExecDialog(QDialog&) override { return 0; }
    std::optional<QColor> ChooseColor(const QColor&) override { return std::nullopt; }
    void Beep() override {}
    int Asked = 0;

private:
    // The default button is the answer if there is one, otherwise the first of OK, Yes, No and
    // Cancel that the box offers: Yes and No without a default gives Yes.
    tMsgButton Answer(const QString& text, tMsgButtons buttons, tMsgButton defaultButton)
    {
        ++Asked;
        std::fprintf(stderr, "live run: a box said: %s\n", qUtf8Printable(text));
        if (defaultButton != mbNone)
            return defaultButton;
        for (tMsgButton b : {mbOK, mbYes, mbNo, mbCancel})
            if (buttons & b)
                return b;
        return mbNone;
    }
};

// Gives 0 when the clock cannot be read.
double Seconds(clockid_t clock)
{
    timespec ts{};
    if (clock_gettime(clock, &ts) != 0)
        return 0;
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Runs the event loop until `done` holds or `timeoutMs` passed; true when it holds.
bool RunUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer poll;
    // The condition is looked at every 20 ms, so the wait can run over by about that much. The
    // application's own timers and events are served meanwhile, which is what keeps the windows
    // working.
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || clock.elapsed() >= timeoutMs)
            loop.quit();
    });
    poll.start(20);
    if (!done())
        loop.exec();
    // Asked once more, so a condition that came true just as the time ran out still counts.
    return done();
}

void RunFor(int ms)
{
    // The condition never holds, so the wait ends by its time limit.
    RunUntil([] { return false; }, ms);
}

// One hub on a pseudo-terminal with the case's sensors, a main window connected to it and the
// sensor windows it opened, each 1000 x 300, one under the other. Frames the hub sends are
// counted (and kept when asked); the hub's thread tells its CPU clock with its first frame.
class tLiveSetup {
public:
    // Keeps a reference to the case, which must outlive this object; the entries of LiveCases do,
    // being static.
    tLiveSetup(const tLiveCase& c, bool keepFrames) : FCase(c), FKeep(keepFrames), FPrompts(FBoxes) {}
    ~tLiveSetup()
    {
        // The window goes first, while the hub at the other end of its connection still runs; then
        // the hub's thread is stopped, before the members its listener writes to are destroyed.
        FMain.reset();
        if (FHub)
            FHub->Stop();
        SetStaggerMs(100);
        qputenv("VELTRANA_EXTRA_PORTS", FOldPorts);
        qputenv("VELTRANA_HOME", FOldHome);
    }

    bool Open(QString& error)
    {
        if (!FHome.isValid())
            return Fail(error, QStringLiteral("no temporary folder"));
        QFile cfg(FHome.filePath(QStringLiteral("veltrana.cfg")));
        if (!cfg.open(QIODevice::WriteOnly)
            || cfg.write("UseFTDI=0\r\nUseCDC=1\r\nUseHID=0\r\nTimeout=0\r\n") < 0)
            return Fail(error, QStringLiteral("cannot write the settings"));
        cfg.close();
        // Remembered before they are overwritten, for the destructor to put back.
        FOldHome = qgetenv("VELTRANA_HOME");
        FOldPorts = qgetenv("VELTRANA_EXTRA_PORTS");
        qputenv("VELTRANA_HOME", FHome.path().toUtf8());
        SetStaggerMs(5);

        hubsim::tHubConfig config = hubsim::MakeConfig(FCase.Models);
        config.FramePeriodMs = FCase.FramePeriodMs;
        FHub = std::make_unique<hubsim::tPtyHub>(config);
        // Set before Start, so that the first frame is seen too; it brings the hub thread's clock.
        FHub->SetFrameListener([this](const hubsim::tSentFrame& frame) { OnFrame(frame); });
        QString hubError;
        if (!FHub->Start(&hubError))
            return Fail(error, QStringLiteral("the simulated hub did not start: ") + hubError);
        // The terminal's path is read once the hub has started, and it must be in the environment
        // before the main window connects.
        qputenv("VELTRANA_EXTRA_PORTS", FHub->SlavePath().toLocal8Bit());

        FMain = std::make_unique<TfmMain>(&FDataModule);
        const int rows = int(FCase.Models.size());
        FMain->setGeometry(0, 0, kWindowWidth + 100, rows * kWindowHeight + 200);
        // Shown, as a user sees it; the connection its start-up timer would make is made here.
        FMain->show();
        FMain->tmStartup->stop();
        // Brings the actions up to date before one of them is executed.
        FMain->alMain->UpdateAll();
        FMain->acMeasureConnect->Execute();
        // A sensor's place in Models is its port number. A port without a window fails the set-up,
        // since the run would measure less work than the case describes.
        for (int port = 0; port < rows; ++port) {
            TfmMeasureMDI* window = FMain->FindSensorWindow(port);
            if (!window)
                return Fail(error, QStringLiteral("no window for %1").arg(QString::fromLatin1(FCase.Models[port])));
            // Inside the MDI area the enclosing subwindow is what has to be sized, not the sensor
            // window within it.
            QWidget* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget());
            if (!frame)
                frame = window;
            frame->showNormal();
            frame->setGeometry(0, port * kWindowHeight, kWindowWidth, kWindowHeight);
            FWindows.push_back(window);
        }
        RunFor(1000); // the windows settle: first layouts and pictures
        return true;
    }

    TfmMain& Main() { return *FMain; }
    const std::vector<TfmMeasureMDI*>& Windows() const { return FWindows; }
    int Boxes() const { return FBoxes.Asked; }
    long Frames() const { return FFrames.load(); }
    // The hub thread's CPU seconds; 0 before its first frame.
    double HubCpu() const
    {
        // The flag is read before the clock id: OnFrame sets it after writing the id, so a true
        // flag means that the id is complete.
        return FHubClockKnown.load() ? Seconds(FHubClock) : 0;
    }
    bool HubClockKnown() const { return FHubClockKnown.load(); }
    QList<QMap<int, QByteArray>> KeptFrames()
    {
        // Copied under the lock, since the hub's thread may still be adding frames.
        std::lock_guard guard(FLock);
        return FKept;
    }

    bool SaveShots(const QString& dir, QString& error)
    {
        if (!QDir().mkpath(dir))
            return Fail(error, QStringLiteral("cannot make ") + dir);
        for (size_t i = 0; i < FWindows.size(); ++i) {
            // Takes the enclosing frame where there is one. The first window of the first case is
            // saved as 0-J853.png.
            QWidget* frame = FWindows[i]->parentWidget() ? FWindows[i]->parentWidget() : FWindows[i];
            const QString name = QStringLiteral("%1/%2-%3.png").arg(dir).arg(i).arg(QString::fromLatin1(FCase.Models[int(i)]));
            if (!frame->grab().save(name))
                return Fail(error, QStringLiteral("cannot save ") + name);
        }
        return true;
    }

private:
    static bool Fail(QString& error, const QString& text)
    {
        error = text;
        return false;
    }
    void OnFrame(const hubsim::tSentFrame& frame)
    {
        // This runs on the hub's thread, so pthread_self() is the thread whose time is to be taken
        // out of the measurement. If the clock cannot be had, the next frame tries again.
        if (!FHubClockKnown.load()) {
            clockid_t clock;
            if (pthread_getcpuclockid(pthread_self(), &clock) == 0) {
                FHubClock = clock;
                FHubClockKnown.store(true);
            }
        }
        if (FKeep) {
            QMap<int, QByteArray> ports;
            for (const auto& [port, bytes] : frame.PortData)
                ports.insert(port, bytes);
            std::lock_guard guard(FLock);
            FKept.append(ports);
        }
        // Raised last, so a frame that has been counted is already in the kept list.
        ++FFrames;
    }

    const tLiveCase& FCase;
    const bool FKeep;
    QTemporaryDir FHome;
    QByteArray FOldHome, FOldPorts;
    tBenchPrompts FBoxes;
    tScopedPrompts FPrompts;
    std::unique_ptr<hubsim::tPtyHub> FHub;
    TdmMain FDataModule;
    // Declared after the hub and the data module it was given, so it would also be destroyed
    // before them.
    std::unique_ptr<TfmMain> FMain;
    std::vector<TfmMeasureMDI*> FWindows;
    std::atomic<long> FFrames{0};
    std::atomic<bool> FHubClockKnown{false};
    // Not atomic itself; it may be read only when FHubClockKnown is true.
    clockid_t FHubClock{};
    // Guards FKept.
    std::mutex FLock;
    QList<QMap<int, QByteArray>> FKept;
};

} // namespace

const QList<tLiveCase>& LiveCases()
{
    // The third value is the time between frames in milliseconds, the last the guide in CPU
    // seconds per second: 0.10 is a tenth of one core.
    static const QList<tLiveCase> cases = {
        {"4 fast windows, 5 ms frames", {"J853", "J857", "N757", "H755"}, 5, 0.10},
        {"3 windows, 100 ms frames", {"Q717", "D357", "O757"}, 100, 0.02},
    };
    return cases;
}

tLiveResult RunLive(const tLiveCase& c, const tLiveOptions& options)
{
    // Ok is set only at the very end, so every early return leaves it as constructed, with Error
    // saying why.
    tLiveResult result;
    tLiveSetup setup(c, !options.RecordFile.isEmpty());
    if (!setup.Open(result.Error))
        return result;
    TfmMain& main = setup.Main();
    result.Windows = int(setup.Windows().size());

    // Every picture a window's charts make in the measured stretch.
    long replots = 0, ticks = 0;
    // Signals arrive while this thread runs its event loop, so plain counters will do.
    for (TfmMeasureMDI* window : setup.Windows())
        for (chart::Plot* plot : window->findChildren<chart::Plot*>())
            QObject::connect(plot->customPlot(), &QCustomPlot::afterReplot, plot, [&replots] { ++replots; });
    QObject::connect(main.tmStartTime, &QTimer::timeout, &main, [&ticks] { ++ticks; });

    // The enabled state is refreshed first, because it decides on the next line whether the run
    // can start.
    main.alMain->UpdateAll();
    if (!main.acMeasureStart->Enabled()) {
        result.Error = QStringLiteral("the run cannot start");
        return result;
    }
    main.acMeasureStart->Execute();
    // HubCpu() is 0 until the first frame. Starting before that would later subtract hub time
    // spent ahead of the measured stretch.
    if (!RunUntil([&] { return setup.HubClockKnown(); }, 5000)) {
        result.Error = QStringLiteral("the hub sent no frame");
        return result;
    }
    // At least one frame, however short the time asked for.
    const long frames = std::max(1L, std::lround(options.HubSeconds * 1000 / c.FramePeriodMs));
    const long first = setup.Frames();
    // Drops the pictures and ticks of the start-up.
    replots = ticks = 0;
    QElapsedTimer wall;
    wall.start();
    // Process time covers all threads, the simulated hub's too, which the real program would not
    // carry; hence the subtraction here and at the end.
    const double cpu0 = Seconds(CLOCK_PROCESS_CPUTIME_ID) - setup.HubCpu();
    // The stretch ends by frame count, so each run handles the same amount of data. The time limit
    // is three times the nominal length plus five seconds: 35 s for a run of 10 s.
    const bool ran = RunUntil([&] { return setup.Frames() - first >= frames; },
                              int(options.HubSeconds * 3000) + 5000);
    const double cpu1 = Seconds(CLOCK_PROCESS_CPUTIME_ID) - setup.HubCpu();
    const double seconds = wall.nsecsElapsed() * 1e-9;
    // The last frames reach the windows before the pictures are taken.
    RunFor(2 * kTickMs);
    main.acMeasureStop->Execute();
    RunFor(2 * kTickMs);
    if (!ran) {
        result.Error = QStringLiteral("the hub sent %1 of %2 frames").arg(setup.Frames() - first).arg(frames);
        return result;
    }
    if (setup.Boxes() > 0) {
        result.Error = QStringLiteral("the run showed %1 message boxes").arg(setup.Boxes());
        return result;
    }
    // For example, 0.4 s of CPU over 10 s gives 0.04.
    result.CpuPerSecond = (cpu1 - cpu0) / seconds;
    result.ReplotsPerWindow = double(replots) / std::max(result.Windows, 1) / seconds;
    result.TicksPerSecond = ticks / seconds;
    if (!options.ShotsDir.isEmpty() && !setup.SaveShots(options.ShotsDir, result.Error))
        return result;
    if (!options.RecordFile.isEmpty()) {
        QFile file(options.RecordFile);
        if (!file.open(QIODevice::WriteOnly)) {
            result.Error = QStringLiteral("cannot write ") + options.RecordFile;
            return result;
        }
        QDataStream out(&file);
        // ReplayLive reads this back into the same container type. Both sides use the stream's
        // default format, so change the type or the version in both places.
        out << setup.KeptFrames();
    }
    result.Ok = true;
    return result;
}

bool ReplayLive(const tLiveCase& c, const QString& recordFile, const QString& shotsDir, QString& error)
{
    QList<QMap<int, QByteArray>> frames;
    QFile file(recordFile);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read ") + recordFile;
        return false;
    }
    QDataStream in(&file);
    in >> frames;
    // The hub is started and connected here as well, but the measuring action is not executed: the
    // windows are started directly and get their data from the recording.
    tLiveSetup setup(c, false);
    if (!setup.Open(error))
        return false;
    for (TfmMeasureMDI* window : setup.Windows())
        window->OnStart();
    // Gathers the frames one timer tick would have found: ten at 5 ms each. At 100 ms the division
    // gives 0, and the lower bound makes it one.
    const int perTick = std::max(1, kTickMs / c.FramePeriodMs);
    for (qsizetype from = 0; from < frames.size(); from += perTick) {
        QMap<int, std::vector<unsigned char>> split;
        // Joins each port's bytes in the order they were sent, so a window gets one buffer per
        // tick.
        for (qsizetype i = from; i < std::min(frames.size(), from + perTick); ++i)
            for (auto it = frames[i].cbegin(); it != frames[i].cend(); ++it)
                split[it.key()].insert(split[it.key()].end(), it.value().cbegin(), it.value().cend());
        // Bytes of a port that has no window are passed over.
        for (auto it = split.begin(); it != split.end(); ++it)
            if (TfmMeasureMDI* window = setup.Main().FindSensorWindow(it.key()))
                window->ParseData(it.value());
        // Lets the windows handle each step before the next arrives. There is no wait for real
        // time, so a replay goes as fast as the windows can take it.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    for (TfmMeasureMDI* window : setup.Windows())
        window->OnStop();
    // Time for the last repaints before the pictures are taken.
    RunFor(2 * kTickMs);
    return setup.SaveShots(shotsDir, error);
}
