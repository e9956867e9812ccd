#pragma once
#include "windows/Calibration.h"
#include "windows/ChoiceCombo.h"
#include "windows/DatMeasureMDIFM.h"

class QComboBox;
class QTimer;
class QToolBar;
class TfmCalibrate;
class tCalibrationSession;

// The base of the decimal-stream windows whose sensor turns its ADC readings into the quantity
// with a calibration table kept in the sensor. The sensor holds a base table ('B', the maker's)
// and a user table ('U') and one interpolation mode; the window lets the user
//   - choose the table the sensor uses (acTableBase / acTableUser),
//   - read a table out of the sensor, edit it in "Калибровка" while the raw reading shows live,
//     and write it back (acCalibrateTable),
//   - choose the interpolation in cbInterpol: linear or spline in the sensor, raw ADC codes, or
//     raw codes converted here with a copy of the sensor's table (FCalibration; the copy runs
//     between WM_SET_BUSY 1 and 0).
//
// While a table exchange is open (CalibrationDialog() set) the range, length, point and raw
// answers go into its dialog instead of the window. Every exchange ends with "CLOSE".
class TfmDatCMeasureMDI : public TfmDatMeasureMDI {
    Q_OBJECT
public:
    explicit TfmDatCMeasureMDI(IMainServices* mainServices, QWidget* parent = nullptr);
    ~TfmDatCMeasureMDI() override;

    void Init() override;
    void OnStart() override;
    void OnStop() override;
    void InitExperiment(const tMySensor& Sensor) override;

    // The dialog of the open table exchange, or null.
    TfmCalibrate* CalibrationDialog() const;
    tCalibrationSession& Session() const { return *FSession; }

    // How long a copy waits for the table's points at most, and the pause after it (ms).
    static inline int CopyWaitMs = 10000;
    static inline int CopyPauseMs = 1000;

    tChoiceCombo* cbInterpol = nullptr;
    QToolBar* tlbCalibrate = nullptr;
    tActionList* alCalibrate = nullptr;
    tAction* acCalibrateTable = nullptr;
    tAction* acTableUser = nullptr;
    tAction* acTableBase = nullptr;
    QTimer* tmCalibrate = nullptr;
    QTimer* tmGet = nullptr;
    QTimer* tmSet = nullptr;

protected:
    // The answer handlers this class adds (registered by member pointer: overrides get them).
    virtual void OnGetAdcRef(const QByteArray& Request, const QByteArray& Answer, bool& Handled);
    virtual void OnGetAdcDrop(const QByteArray& Request, const QByteArray& Answer, bool& Handled);
    virtual void OnGetLength(const QByteArray& Request, const QByteArray& Answer, bool& Handled);
    virtual void OnGetRaw(const QByteArray& Request, const QByteArray& Answer, bool& Handled);
    virtual void OnGetTable(const QByteArray& Request, const QByteArray& Answer, bool& Handled);
    virtual void OnGetPoint(const QByteArray& Request, const QByteArray& Answer, bool& Handled);
    virtual void OnMode(const QByteArray& Request, const QByteArray& Answer, bool& Handled);
    virtual void OnSetTable(const QByteArray& Request, const QByteArray& Answer, bool& Handled);
    // The table's range while an exchange is open, else the window's Y range ('.' or ',').
    void OnGetMinValue(const QByteArray& Request, const QByteArray& Answer, bool& Handled) override;
    void OnGetMaxValue(const QByteArray& Request, const QByteArray& Answer, bool& Handled) override;

    // Commands and controls.
    virtual void acCalibrateTableExecute(QObject* Sender);
    virtual void acTableUserExecute(QObject* Sender);
    virtual void acTableBaseExecute(QObject* Sender);
    // The user's choice in cbInterpol (windows with a shorter list replace it).
    virtual void cbInterpolChange();
    virtual void tmCalibrateTimer();
    virtual void tmGetTimer();
    virtual void tmSetTimer();

    // Copies the sensor's table into FCalibration (cbInterpol item 3).
    void CopyTable();
    // The sensor uses Table from now on; the window takes the table's range.
    void UseTable(char Table);
    // Checks the table action of Table ('U' or 'B') and unchecks the other; other letters
    // change neither.
    void CheckTable(char Table);
    // The sensor's caption, units, range and period again (after a mode change).
    void RequeryValues();

    char FTable = 'B';
    double FAdcRef = 3.3;
    double FAdcDrop = 4096.0;
    double FDeflection = 1.0;
    int FPacketCount = 1;
    double FTimeout = 0.02;
    tCalibrationTable FCalibration;
    double FTableMin = 0.0;
    double FTableMax = 0.0;

private:
    void FinishCopy();
    bool CheckUploadRange(const QString& Min, const QString& Max);
    void ApplyUploadRange(const QString& Min, const QString& Max);
    void SetValueRange(const QByteArray& Answer, bool Max);

    tCalibrationSession* FSession;
};
