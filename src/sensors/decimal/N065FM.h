#pragma once
#include "sensors/decimal/DatSensorFM.h"

#include <QObject>
#include <QPointer>

#include "device/ProgressFM.h"

class QPushButton;
class QTimer;
class TfmN065;
class tAction;
class tActionList;

// The turbidity sensor's set-up against the ambient light: "BALANCE", then once a second the
// window's readiness question with a step of the progress bar, until the sensor reports itself
// set up ('2') or failed ('3'). It also ends after kPasses passes without either (with a warning),
// when a run starts and when the window goes; every end frees the progress window.
//
// The timer is single-shot and started again after each pass, so a box a pass opens (the failed
// set-up's warning) never sees the next pass start under it.
class tBalanceProcedure : public QObject {
    Q_OBJECT
public:
    static constexpr int kPasses = 100;
    static constexpr int kIntervalMs = 1000;

    explicit tBalanceProcedure(TfmN065& Window);
    ~tBalanceProcedure() override;

    // Sends "BALANCE" and shows the progress window; a procedure still running ends first.
    void Start();
    // One pass: the timer's slot (tests call it directly).
    void Tick();
    // Stops polling and frees the progress window; nothing when not running.
    void End();

    bool Running() const { return FRunning; }
    int Passes() const { return FPasses; }
    TfmProgress* Progress() const { return FProgress; }
    QTimer* Timer() const { return FTimer; }

private:
    void Pass();

    QPointer<TfmN065> FWindow;
    QTimer* FTimer;
    QPointer<TfmProgress> FProgress;
    int FPasses = 0;
    bool FRunning = false;
};

// The turbidity sensor N065 (its row's date without a "."): the generic value window in FNU with
// the export of every point and without point marks, plus the "Настройка" command that balances
// the sensor to the ambient light. Before every run the main window asks the sensor whether it is
// ready.
class TfmN065 : public TfmDatSensor {
    Q_OBJECT
public:
    explicit TfmN065(IMainServices* mainServices, QWidget* parent = nullptr);
    ~TfmN065() override;

    bool IsReady() override;
    void OnStart() override;
    void ExportData(QStringList& Lines) override;
    bool GetValue(int Channel, double& Value) override;

    tActionList* alN065 = nullptr;
    tAction* acSetupSensor = nullptr;
    QPushButton* bbSetup = nullptr;
    tBalanceProcedure* Balance = nullptr;

    int Ready() const { return FReady; }

    virtual void acSetupSensorExecute();

    // "READY=?": '2' set up, '3' set up failed (a warning, yet ready), anything else not ready.
    void OnGetReady(const QByteArray& Request, const QByteArray& Answer, bool& Handled) override;

protected:
    void ShowGroupStatus(double Y) override;
    void FormDestroy() override;
};
