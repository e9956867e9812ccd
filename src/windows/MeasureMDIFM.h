#pragma once
#include "windows/AnswerDispatcher.h"
#include "windows/MDIFM.h"
#include "windows/SensorPeriod.h"
#include "windows/ZoomHistory.h"
#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QToolBar;
class tAction;
class tActionList;
class tIniFile;
class tWindowSettings;
class TfmCorrector;
struct tMySensor;
class tSeriesView;
struct tMarkerValue;
namespace chart {
class Axis;
class LineMarker;
class Plot;
class Series;
}

// A marker of another window that moved (WM_LINE_MARKER_MOVED / WM_STATIC_MARKER_MOVED): values
// only, never the other window's chart item.
struct tMarkerMoved {
    int SourceTag = 0;   // the Tag of the window whose marker moved
    double Position = 0; // the marker's new position on its axis
    int Role = 0;        // the moved marker's chart::MarkerRole, as its number
};

// The base of every sensor window.
//
// Holds what all sensor windows share: model code, serial number, sampling period and its limits,
// X range, number formats, the sensor's caption and units, the answer-handler tables, the zoom
// history and the tool-bar commands. A plain TfmMeasureMDI is the window of the multi-sensor
// device "ZZ57": it lists the device's hardware sensors and lets the user switch the active one.
//
// Life of a window (two-phase, no virtual runs from a constructor):
//   1. the constructor builds the form and registers the answer handlers (base first);
//   2. Start() - the factory's one call - runs AfterConstruction(), sets caption, serial number,
//      Tag and FDottedDate, then Init() (connect-time queries, per-window settings);
//   3. runs: IsReady, CheckStart, OnStart, ParseData -> AddValues, OnStop; InitExperiment between runs;
//   4. close -> FormClose posts WM_SENSOR_WINDOW_CLOSED -> Teardown: FormDestroy (SaveSettings),
//      Cleanup, deferred deletion (see TfmMDI).
//
// Commands: SendCommand hands a command to the main window (IMainServices::RelayCommand), which
// exchanges it with the sensor and gives the answer back to DeliverAnswer before SendCommand
// returns; DeliverAnswer runs OnAnswer inside the exception guard, so a handler that throws ends
// the dispatch of that answer, its message is shown, and the sender goes on.
//
// Answer handlers have the tAnswerEvent form (Request, Answer, Handled). Register them in the
// constructor with RegisterExact / RegisterPrefix, giving either a member pointer (a virtual one
// reaches the most derived override, so overriding OnGetFreq needs no new registration) or any
// callable. Requests are protocol bytes (QByteArray); texts shown to the user are QString.
//
// Event and command handlers (FormShow, FormResize, acToolsFreqExecute, cbMultiSensorChange, ...)
// are protected virtuals connected once by this base inside the exception guard; a derived window
// replaces or extends one by overriding it. Combo boxes react to `activated` (a user's choice),
// never to selections made from code.
class TfmMeasureMDI : public TfmMDI {
    Q_OBJECT
public:
    explicit TfmMeasureMDI(IMainServices* mainServices, QWidget* parent = nullptr);
    ~TfmMeasureMDI() override;

    // What the factory knows of the sensor's list row.
    struct tStartInfo {
        QString Caption;      // "<index> : <model code>"
        QString SerialNumber; // the row's serial number
        int Tag = 0;          // the sensor index
        bool DottedDate = false; // the row's Date contains '.'
    };
    // The factory's one call after construction: AfterConstruction(), caption, SetSerialNumber,
    // Tag, FDottedDate, Init(). Exceptions of Init are shown, not thrown.
    void Start(const tStartInfo& info);

    // The sensor-window interface the main window drives (in the order of the virtual slots).
    virtual void ParseData(std::vector<unsigned char>& Data);
    virtual void Init();
    virtual void SaveSettings();
    virtual void OnStart();
    virtual void OnStop();
    virtual void OnAnswer(const QByteArray& Request, const QByteArray& Answer, bool ShowErrors);
    virtual void InitExperiment(const tMySensor& Sensor);
    virtual void SaveExperiment(tIniFile& Ini, const QString& Section);
    virtual bool IsReady();
    // Raises what OnStart would raise for the window's own input (an averaging count a run
    // cannot use) and changes nothing: Start asks every window before any of them clears its
    // chart, so a refused start leaves every window's data as it was. The base has nothing to ask.
    virtual void CheckStart();
    // Whether the window shows measured data (a point in any series of its charts): closing it
    // would lose what the user has not exported.
    virtual bool HoldsData() const;
    virtual void SyncStaticMarker(const tMarkerMoved& Source);
    virtual void SyncLineMarker(const tMarkerMoved& Source);
    virtual void SyncMarkerButton();
    virtual void UpdateChoose();
    virtual void ClearChoose();
    virtual void SetSerialNumber(const QString& SerialNumber);
    virtual QString GetSerialNumber();
    virtual bool GetValue(int Channel, double& Value);
    virtual void AddValues(std::vector<double>& Values, int Channel, int Flag);
    virtual void ExportData(QStringList& Lines);
    virtual void SetXRange(double Min, double Max);
    // Keeps X visible on the series' X axis: beyond an end the axis scrolls (or grows, or turns
    // that end automatic, by the switches) by a quarter of the configured width FMaxX - FMinX,
    // at most once per direction and call. No series, no axis or a non-finite X: nothing.
    virtual void AutoScaleX(chart::Series* Series, double X);

    // The processing-table fields of Name: with the two-table processing kind Ext a bit-stream
    // "R757" window looks in the second table; otherwise the base lookup (the cell chooser, when
    // shown, names the one column instead).
    void GetFields(QList<tField*>& Fields, const QString& Name, int) override;

    // The marker read-out: executes the main window's processing command; without a processing
    // window records Marker's point index in FMarkedPoints, else writes the readings at the
    // marker (or between the two vertical markers) into the processing table by its write mode,
    // then shows the table's page when Show. Line's Tag is the channel; the amplitude is written
    // only when both level positions are given. Modes 2 to 4 put the table's handlers, the
    // recalculation flag and the controls back on every path and let write errors through; mode 1
    // logs and drops them.
    void WriteMarkerReadings(const tMarkerValue& Marker, const tMarkerValue& Static, const tSeriesView& Line,
                             bool Show, std::optional<double> HLine = std::nullopt,
                             std::optional<double> HStatic = std::nullopt);
    // Tells the other windows that a marker moved: WM_LINE_MARKER_MOVED for the moving marker,
    // WM_STATIC_MARKER_MOVED for any other.
    void PostMarkerMoved(const chart::LineMarker& Marker);

    // The window's charts in the order they were made (the report copies them in this order).
    QList<chart::Plot*> Plots() const;

    // The axes a series draws on (bottom or top, left or right); null for a null series.
    chart::Axis* GetXAxis(chart::Series* Series) const;
    chart::Axis* GetYAxis(chart::Series* Series) const;
    // Zoom history: push the axis' range before a zoom, pop to undo it. Popping an empty history
    // (or a null axis) changes nothing. OnStart forgets every history.
    void PushAxisRange(chart::Axis* Axis);
    void PopAxisRange(chart::Axis* Axis);
    // Hooks a chart to the zoom history: an allowed zoom pushes the axis' range first, a double
    // click pops one step of the left, bottom, right and top axes.
    void KeepZoomHistory(chart::Plot& Plot);

    // Sends a command to the sensor; returns after its answer (if any) has been dispatched.
    // AnswerLength: 0 no data, n a length byte and n bytes (39 for text queries), -1 length-prefixed.
    void SendCommand(const QByteArray& Command, int AnswerLength);
    // The relay's way back: runs OnAnswer(Request, Answer, true) inside the exception guard, and
    // follows what the exchange tells of the sensor's period (tSensorPeriod). A period setting that
    // failed on the link is followed by a question of the period first, and its failure is not
    // shown when the sensor reports the period that was sent. A period question after a setting
    // that goes unanswered, or is answered with no period, is followed by the period given again
    // (GivePeriodAgain). The first answer after a failure on the link, while the period is lost,
    // brings its recovery (RecoverPeriod).
    void DeliverAnswer(const QByteArray& Request, const QByteArray& Answer);

    QString GetModelCode() const { return FModelCode; }
    // The sampling period (µs) the device was told from outside the window (the main window's
    // device-frequency command); nothing is sent to the sensor.
    void SetFreqValue(int Period) { FFreq = Period; }
    int GetFreqValue() const { return FFreq; }
    // Whether a run may be plotted with the window's period (see tSensorPeriod): true unless it is
    // lost, so also for a period the sensor never told (the one the window gave) and one a setting
    // put in doubt (its question decides it later). A lost period is recovered first, which may
    // exchange: asked twice at most ("FREQ=?"), and, left untold, given again within the limits
    // the sensor answers (RecoverPeriod). False while no period reached the sensor. The main
    // window calls it before a run, so no run is plotted with a period the sensor may not have.
    bool RecoverPeriodForRun();
    // The main window gave the sensor the period this window posted (WM_SET_FREQUENCY) and its
    // device acknowledged it: the window knows its sensor's period.
    void PeriodSet(int Period);
    // The main window could not give the sensor the period this window posted (WM_SET_FREQUENCY):
    // the window's period is the sensor's no longer for sure, and it asks the sensor.
    void PeriodNotSet();
    bool IsSwitchingSensor() const { return FSwitchingSensor; }
    bool IsDottedDate() const { return FDottedDate; }

    // Enables or disables every action of the window (runs do this).
    void SetActionsEnabled(bool enabled);
    // The commands that talk to the sensor (period, configuration keys, parameters, serial
    // number). OnStart disables those that are enabled and OnStop enables them again, whatever
    // else a window leaves enabled during a run.
    QList<tAction*> DeviceCommands() const;
    // Every action of the window's action lists.
    QList<tAction*> Actions() const;

    // One flag for all sensor windows: while clear, failed exchanges show no box. OK in an error
    // box clears it; the next good answer of any window sets it again.
    static inline bool ShowAnswerErrors = true;

    // Form controls (object names as given).
    QToolBar* tbXAxis = nullptr;
    QComboBox* cbChoose = nullptr;
    QCheckBox* chMode = nullptr;
    QComboBox* cbMultiSensor = nullptr;
    tActionList* alTools = nullptr;
    tAction* acToolsTable = nullptr;
    tAction* acToolsExport = nullptr;
    tAction* acToolsFreq = nullptr;
    tAction* acToolsImage = nullptr;
    tAction* acCorrector = nullptr;
    tAction* acParams = nullptr;
    tAction* acSetNumber = nullptr;
    tAction* acToolsPrint = nullptr;
    tAction* acFixMinX = nullptr;
    tAction* acChangeXLimits = nullptr;
    tAction* acFixMaxX = nullptr;

protected:
    // The way down of the automatic scaling, the same on both axes: a fixed minimum turns the
    // axis' lower end automatic, else a fixed maximum lowers the minimum by Step, else the whole
    // axis moves down by Step.
    static void ScrollDown(chart::Axis& Axis, bool FixMin, bool FixMax, double Step);

    // Called by Start() before anything else, for windows whose set-up runs their own handlers or
    // needs the complete object. Base: nothing.
    virtual void AfterConstruction();

    // Registration of answer handlers (see the class comment). Entries of one key run in
    // registration order; a derived constructor's entries come behind the base's.
    void RegisterExact(const QByteArray& key, tAnswerEvent handler) { FHandlers.RegisterExact(key, std::move(handler)); }
    void RegisterPrefix(const QByteArray& key, tAnswerEvent handler) { FHandlers.RegisterPrefix(key, std::move(handler)); }
    template <class W>
    void RegisterExact(const QByteArray& key, void (W::*method)(const QByteArray&, const QByteArray&, bool&))
    {
        FHandlers.RegisterExact(key, Bind(method));
    }
    template <class W>
    void RegisterPrefix(const QByteArray& key, void (W::*method)(const QByteArray&, const QByteArray&, bool&))
    {
        FHandlers.RegisterPrefix(key, Bind(method));
    }
    const tAnswerDispatcher& Handlers() const { return FHandlers; }
    // A registration of handlers that read the answer alone (the set-up switches' rows): by the
    // whole request, or with Prefix by its key.
    std::function<void(const QByteArray&, std::function<void(const QByteArray&, bool&)>)> AnswerRegistration(bool Prefix);

    // The window's settings section (caption from its fifth character, "_", serial number).
    tWindowSettings OpenSettings() const;
    // Writes the base keys Freq, MinX ("0") and DeltaX into the store; SaveSettings calls it.
    virtual void WriteSettings(tWindowSettings& Settings);

    // Posts WM_SET_FREQUENCY for the codes whose device sets the period itself (R757, R753,
    // R756), else sends "FREQ=" + Period (answer length 0).
    void ApplyFrequency(int Period);
    // The codes for which the main window sets the sampling period.
    bool IsMainSetFrequency() const;
    // Gives the sensor Period as ApplyFrequency does; true when it took it (FFreq is Period then).
    // A sensor's refusal is not shown: the caller says what it did instead. A period of zero or
    // less is never sent.
    bool TryPeriod(int Period);
    // The period a window starts with: the stored one, or, when the stored value is no period or
    // the sensor refuses it, the window's own (SetDefaultPeriod) or, for a window that names none,
    // the one its sensor reported; what was taken is told once. With the window's own refused too,
    // or a sensor that did not answer, the window keeps the period the sensor reported.
    void StartPeriod(int Stored);
    // Period brought to the nearest of the sensor's limits (FMinFreq, FMaxFreq) where it lies
    // outside them: a period the window chose itself, not one the sensor told or the user stored.
    int WithinLimits(int Period) const;
    // The period the window's class starts with and falls back on; sets FFreq too. Called by
    // constructors. Where the sensor refuses a stored period, a window that names none keeps the
    // period its sensor reported rather than the base's 100 µs, which is no sensor's period.
    void SetDefaultPeriod(int Period);

    // Asks the sensor whether a run can start: FReady -1, then "READY=?" (1), whose answer the
    // window's handler of that request (OnGetReady) turns into FReady. The relay hands every answer
    // over before SendCommand returns, so FReady still below 0 afterwards (an error answer, no
    // device, a refused exchange) means none will come: not ready at once, without waiting.
    bool AskReady();

    // Answer handlers (virtual: registered by member pointer, so overrides receive the answers).
    // "READY=?": ready (FReady 1) only when the answer begins with "Y", else not ready (0).
    virtual void OnGetReady(const QByteArray& Request, const QByteArray& Answer, bool& Handled);
    virtual void OnGetParamValue(const QByteArray& Request, const QByteArray& Answer, bool& Handled);
    virtual void OnGetHardwareSensorsCount(const QByteArray& Request, const QByteArray& Answer, bool& Handled);
    virtual void OnGetHardwareSensor(const QByteArray& Request, const QByteArray& Answer, bool& Handled);
    virtual void OnGetActiveHardwareSensor(const QByteArray& Request, const QByteArray& Answer, bool& Handled);
    virtual void OnSetActiveHardwareSensor(const QByteArray& Request, const QByteArray& Answer, bool& Handled);
    virtual void OnGetParamCount(const QByteArray& Request, const QByteArray& Answer, bool& Handled);
    virtual void OnGetParam(const QByteArray& Request, const QByteArray& Answer, bool& Handled);
    virtual void OnGetMinValue(const QByteArray& Request, const QByteArray& Answer, bool& Handled);
    virtual void OnGetMaxValue(const QByteArray& Request, const QByteArray& Answer, bool& Handled);
    virtual void OnGetMinFreq(const QByteArray& Request, const QByteArray& Answer, bool& Handled);
    virtual void OnGetMaxFreq(const QByteArray& Request, const QByteArray& Answer, bool& Handled);
    virtual void OnGetFreq(const QByteArray& Request, const QByteArray& Answer, bool& Handled);
    virtual void OnSetFreq(const QByteArray& Request, const QByteArray& Answer, bool& Handled);
    virtual void OnGetCaption(const QByteArray& Request, const QByteArray& Answer, bool& Handled);
    virtual void OnGetUnits(const QByteArray& Request, const QByteArray& Answer, bool& Handled);

    // Command handlers of the tool bar. acFixMinX/acFixMaxX copy their check marks into
    // FFixMinX/FFixMaxX. The others open the window's dialogs (table, export, picture, print,
    // X limits, sampling period, parameters, serial number). Export, table, picture, print and the
    // X limits live in MeasureMDIAxes.cpp; export and table show string 5004 when ExportData gives
    // nothing; a file that cannot be written raises EFOpenError and leaves no partial file.
    virtual void acToolsTableExecute(QObject* Sender);
    virtual void acToolsExportExecute(QObject* Sender);
    virtual void acToolsFreqExecute(QObject* Sender);
    virtual void acToolsImageExecute(QObject* Sender);
    virtual void acCorrectorExecute(QObject* Sender);
    virtual void acParamsExecute(QObject* Sender);
    virtual void acSetNumberExecute(QObject* Sender);
    virtual void acToolsPrintExecute(QObject* Sender);
    virtual void acFixMinXExecute(QObject* Sender);
    virtual void acChangeXLimitsExecute(QObject* Sender);
    virtual void acFixMaxXExecute(QObject* Sender);

    // Control handlers.
    virtual void cbChooseChange();
    virtual void chModeClick();
    // Sends "ACTIVE_HARDWARE_SENSOR=" + the chosen index (answer length 0).
    virtual void cbMultiSensorChange();

    void FormDestroy() override;
    tSensorWindowClosed ClosedMessage() const override;

    // Fields (initial values after construction).
    TfmCorrector* FCorrector = nullptr; // the open device-parameter dialog; no error boxes while set
    bool FSwitchingSensor = false;
    bool FDottedDate = false;
    std::vector<int> FMarkedPoints;     // points recorded by marker read-outs without a processing window
    int FFreq = 100;                    // sampling period, µs (the one the sensor took)
    QList<QPointer<tAction>> FDisabledForRun; // device commands OnStart disabled, for OnStop
    int FMaxFreq = 100000;
    int FMinFreq = 100;
    bool FFixMinX = false;
    bool FFixMaxX = false;
    double FMinX = 0.0;
    double FMaxX = 20.0;
    int FReady = 1;
    QString FModelCode;
    QString FFormatX = QStringLiteral("0.0###");
    QString FFormatY = QStringLiteral("0.###");
    QString FCaption;
    QString FUnits;
    tZoomHistory FAxisRanges; // zoom history per axis
    QString FSerialNumber;
    // A request whose answer is delivered without boxes (SendQuietly); empty for none.
    QByteArray FQuietRequest;
    int FDefaultFreq = 0; // the window's own period (SetDefaultPeriod); 0: none

private:
    // The marker read-outs work on the window's formats and marked points.
    friend class tMarkerSet;
    friend class tIonChannel;
    friend class tIonChannels;

    template <class W>
    tAnswerEvent Bind(void (W::*method)(const QByteArray&, const QByteArray&, bool&))
    {
        static_assert(std::is_base_of_v<TfmMeasureMDI, W>, "handlers are members of a sensor window");
        return [this, method](const QByteArray& q, const QByteArray& a, bool& h) {
            (static_cast<W*>(this)->*method)(q, a, h);
        };
    }
    void BuildForm();
    void BuildActions();
    void RegisterBaseHandlers();
    void ShowAnswerError(const QByteArray& Request, const QByteArray& Answer);
    // Sends Request with its answer delivered without boxes, the sender telling the outcome; true
    // when the link answered and the handlers took the answer.
    bool SendQuietly(const QByteArray& Request, int AnswerLength);
    // Asks the sensor its period ("FREQ=?") without boxes; the answer goes to the handlers.
    void AskPeriod();
    // The sensor did not confirm its period: the window gives the period it had (or the one a lost
    // period setting sent), within the limits the sensor has just reported, as Init does, and
    // knows what the sensor acknowledges.
    void GivePeriodAgain();
    // A lost period: the sensor is asked it up to Questions times; one that leaves it untold while
    // its link answers the limits (asked now) is given it again. Quiet throughout: the failure
    // that lost the period was shown once already.
    void RecoverPeriod(int Questions);
    int ReadPeriod(const char* name, const QByteArray& Request, const QByteArray& Answer) const;

    tAnswerDispatcher FHandlers;
    static inline bool FErrorBoxOpen = false;
    tSensorPeriod FPeriod;
    bool FAskingPeriod = false;
    bool FRecoveringPeriod = false;
    bool FQuietAnswered = false; // the outcome of the last quiet request (SendQuietly)
};
