#pragma once
#include "windows/CorrectorFM.h"

#include <QByteArray>
#include <functional>

class QLineEdit;
class QTimer;
class TfmMeasureMDI;

// The zero-level dialog "Установка уровней" of the three-axis sensors: the parameter list of
// TfmCorrector (the sensor's zero levels ZERO_X, ZERO_Y, ZERO_Z) under three read-only edits that
// show the sensor's present readings. A double click on an edit copies its reading into the list
// row of the same name, which is how a user takes the present position as the new zero.
class TfmSetZero : public TfmCorrector {
    Q_OBJECT
public:
    explicit TfmSetZero(QWidget* owner = nullptr);

    QLineEdit* ZERO_X = nullptr;
    QLineEdit* ZERO_Y = nullptr;
    QLineEdit* ZERO_Z = nullptr;

    // The reading edit a "CURRENT_X" / "_Y" / "_Z" request fills; null for another request.
    QLineEdit* ReadingEdit(const QByteArray& Request) const;

    // Sender one of the three edits: its text into the list row named after it.
    virtual void ZERO_XDblClick(QObject* Sender);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The zero-level command of the three-axis windows, with the answer handlers that feed its
// dialog. The window keeps the open dialog in its FSetZero field and its reading timer tmZero
// (200 ms); both answer handlers act only while a dialog is open.
class tZeroLevelCommand {
public:
    // Opens the dialog with the sensor's zero levels ("ZERO_X=?" ... and every row echoed back,
    // text answers), shows the present readings (Tick once, then tmZero while the dialog is up),
    // and on OK sends every row as a setting. The dialog is freed and Field cleared on every
    // path; nothing is touched of a window that ended meanwhile.
    static void Execute(TfmMeasureMDI& Window, TfmSetZero*& Field, QTimer& tmZero, const std::function<void()>& Tick);
    // Sends the three reading queries unless a send of this kind is still out (the timer fires
    // inside modal loops: the dialog, and an error box of a failed exchange).
    static void SendReadings(TfmMeasureMDI& Window, bool& Busy);

    // An answer to a "CURRENT_?" query into the dialog's reading edit; false while no dialog is
    // open or for another request.
    static bool ShowReading(TfmSetZero* Dialog, const QByteArray& Request, const QByteArray& Answer);
    // An answer to a "ZERO_?=?" query into the dialog's list (the row added when missing); false
    // while no dialog is open and for a request without "=?" (the row echo, a setting).
    static bool StoreZero(TfmSetZero* Dialog, const QByteArray& Request, const QByteArray& Answer);
};
