#pragma once
#include "platform/Guard.h"
#include "windows/CalibrateFM.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QTimer;
class QWidget;

// The request texts of a table exchange with a sensor. Most calibrated sensors speak the standard
// form; a window whose sensor opens its tables another way ("OPEN=<channel>,<table>,<electrode>")
// gives its own OpenRequest.
struct tCalibrationDialect {
    std::function<QByteArray(char Table)> OpenRequest = [](char Table) { return QByteArray("OPEN ") + Table; };
    QByteArray Length = "LENGTH";
    QByteArray MinQuery = "MIN_VALUE=?";
    QByteArray MaxQuery = "MAX_VALUE=?";
    QByteArray Get = "GET ";     // followed by the point's number, from 1
    QByteArray Raw = "RAW";
    QByteArray Clear = "CLEAR";
    QByteArray MinSet = "MIN_VALUE=";
    QByteArray MaxSet = "MAX_VALUE=";
    QByteArray Point = "POINT="; // followed by key "," value
    QByteArray Close = "CLOSE";
};

// One table exchange of a window with its sensor: the calibration dialog while it exists, the
// work of the window's three timers (reading the points, polling the raw reading, writing the
// table back) and the closing request that every exchange ends with.
//
//   Begin(table) -> the window sends RequestOpen/RequestLength/RequestRange as its flow says ->
//   the answers come in through Take* -> tmGet reads the points (ReadPoints) -> tmCalibrate polls
//   RAW while the user edits -> OK starts tmSet (StartUpload) -> Upload -> End() sends CLOSE.
//
// The session belongs to its window (a child QObject); the timers are the window's children with
// their form names. Commands go out through the window's Send. While a session is open the range,
// length, point and raw answers belong to it (IsOpen).
class tCalibrationSession : public QObject, public ICalibrationOwner {
    Q_OBJECT
public:
    using tSend = std::function<void(const QByteArray& Command, int AnswerLength)>;

    tCalibrationSession(QWidget& window, tSend send, tCalibrationDialect dialect = {});
    ~tCalibrationSession() override;

    // Before the range of an upload is sent: false stops the upload with nothing sent (the window
    // says why). After the range was sent: what the window does with it.
    std::function<bool(const QString& Min, const QString& Max)> CheckRange;
    std::function<void(const QString& Min, const QString& Max)> ApplyRange;

    QTimer* tmCalibrate; // 250 ms: RAW while the user edits
    QTimer* tmGet;       // 100 ms: reads the points once "LENGTH" told their number
    QTimer* tmSet;       // 100 ms: writes the table back once OK started it

    // A new dialog for Table ('U' or 'B'). Shown: the window's dialog, for editing; otherwise a
    // hidden container for a copy of the table. A session already open is ended first.
    TfmCalibrate* Begin(char Table, bool Shown);
    TfmCalibrate* Dialog() const { return FDialog.data(); }
    bool IsOpen() const { return !FDialog.isNull(); }

    void RequestOpen();
    void RequestLength();
    void RequestRange();

    // Answers while open (false when none is open or the answer is not theirs).
    // "LENGTH": the point count as a signed byte; the gauge is set up and tmGet started.
    bool TakeLength(const QByteArray& Answer);
    // "GET i": "key,value" becomes the row key=value; an answer without ',' adds nothing. With
    // Pump the gauge is repainted (pending events other than input run) before it returns.
    bool TakePoint(const QByteArray& Answer, bool Pump = true);
    bool TakeRaw(const QByteArray& Answer);
    bool TakeMin(const QByteArray& Answer);
    bool TakeMax(const QByteArray& Answer);

    // Whether "LENGTH" started the read-out, and whether all the points have come in.
    bool ReadStarted() const { return FReadStarted; }
    bool PointsRead() const { return FPointsRead; }

    // tmGet: reads the points one by one, then shows the dialog's buttons and starts tmCalibrate.
    void ReadPoints();
    // tmCalibrate: asks for the raw reading.
    void PollRaw();
    // tmSet: only while tmSet runs: stops both timers and writes the table (CLEAR, range, points).
    // The table stays open.
    void Upload();

    // Stops the timers, frees the dialog and sends CLOSE; nothing is sent when nothing was open.
    void End();

    // ICalibrationOwner
    void StartUpload() override;
    bool UploadPending() const override { return FUploading; }

    const tCalibrationDialect& Dialect() const { return FDialect; }

private:
    void StopTimers();
    void FreeDialog();

    QPointer<QWidget> FWindow;
    tSend FSend;
    tCalibrationDialect FDialect;
    QPointer<TfmCalibrate> FDialog;
    bool FOpen = false;       // a table was asked to open and not closed yet
    int FCount = 0;           // points announced by "LENGTH"
    bool FReadStarted = false;
    bool FPointsRead = false;
    bool FUploading = false;
};

// Runs a callable when the scope ends, however it ends (the clean-up of a table exchange); what
// it throws is shown, never thrown from the destructor.
template <class F>
class tScopeExit {
public:
    explicit tScopeExit(F fn) : FFn(std::move(fn)) {}
    ~tScopeExit() { Guard(FFn); }
    tScopeExit(const tScopeExit&) = delete;
    tScopeExit& operator=(const tScopeExit&) = delete;

private:
    F FFn;
};
