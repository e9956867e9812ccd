#pragma once
#include "device/DeviceEnum.h"
#include "platform/BusyGuard.h"
#include "services/UiPrompts.h"
#include "windows/MainServices.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QDialog;
class QFrame;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QMenuBar;
class QTimer;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
struct tAppMessage;
struct tSensorWindowClosed;
class tAppBusReceiver;
class TComponentUSB;
class TdmMain;
class TfmBio;
class tDeviceDetector;
class TfmCancellableProgress;
class TfmMDI;
class tAction;
class tActionList;
class tPanelStatusBar;
class tSettings;
class IDependencyWindow;
class IDependencyTemplate;
class tMemTable;
struct tMyExperiment;
namespace chart {
class Series;
}

// The main window: an MDI frame with the program's commands, the sensor panel on the left, the
// status bar with the clock, and the life cycle of the program (construction, start-up timer,
// closing question, end of session, clean-up). Device connection, the measurement run, experiments,
// modes and tables are commands hosted here whose bodies live with those features.
class TfmMain : public QMainWindow, public IMainServices {
    Q_OBJECT
public:
    // Creates the About box (the application layer above provides it).
    using tDialogCreator = std::function<std::unique_ptr<QDialog>(QWidget* owner)>;
    // Creates the camera window as an MDI child of the main window.
    using tWindowCreator = std::function<TfmMDI*(TfmMain* owner)>;

    // Builds the window from the data module's role and loads the settings file. A failure (no
    // settings file) frees what was made and throws the message on.
    explicit TfmMain(TdmMain* dataModule, QWidget* owner = nullptr);
    ~TfmMain() override;

    static void SetAboutCreator(tDialogCreator creator);
    // Until a camera window exists in the program there is no creator and the camera command
    // stays disabled.
    static void SetCameraCreator(tWindowCreator creator);

    // The windows of the processing, dependency-plot and report features, made by the layer that
    // has them. Without a hook the step that needs the window finds none and does nothing.
    // The experiment chooser, shown modally: the chosen experiment's id, or -1.
    using tExperimentChooser = std::function<int(TfmMain& owner)>;
    // Makes the processing window for the experiment (its InitExperiment included).
    using tProcessCreator = std::function<IProcessWindow*(TfmMain& owner, const tMyExperiment& experiment)>;
    // Makes the induction dependency plot.
    using tDependencyCreator = std::function<IDependencyWindow*(TfmMain& owner)>;
    // Makes the report window over a template file named relative to the program's folder.
    using tReportCreator = std::function<QWidget*(TfmMain& owner, const QString& templateName)>;
    static void SetExperimentChooser(tExperimentChooser chooser);
    static void SetProcessCreator(tProcessCreator creator);
    static void SetDependencyCreator(tDependencyCreator creator);
    static void SetReportCreator(tReportCreator creator);

    // Frees what the window owns: settings, devices, the feature windows, the device libraries.
    // Runs from the destructor and when construction fails; safe to call more than once.
    void Cleanup();

    // The settings file, loaded once at construction and only read afterwards.
    const tSettings* Settings() const { return FSettings.get(); }
    QMdiArea* ClientArea() const { return FClientArea; }
    TdmMain* DataModule() const { return FDataModule; }
    int GetExperimentID() const { return FExperimentID; }
    // The end of the desktop session, in the system's two steps. The query takes the closing
    // question away (the session may end without one); the end closes the window when the
    // session really ends, and brings the question back when it was called off.
    void QueryEndSession();
    void EndSession(bool ending);
    // Closes the window as the end of the session does, for a signal that ends the program: from
    // now on nothing is asked or shown (boxes are logged and answered as a close that keeps the
    // user's work answers them); a modal window open now is dismissed first, and the close comes
    // once its caller has gone on.
    void CloseUnattended();
    // The program ends without returning to its event loop (the display was lost): the devices
    // stop streaming, their threads end and their ports close, and the sensor windows save their
    // settings; nothing is shown, asked or closed.
    void EndWithoutLoop();

    // Components, named as the form names them.
    tActionList* alMain = nullptr;
    tAction* acFileExit = nullptr;
    tAction* acHelpAbout = nullptr;
    tAction* acHelpContent = nullptr;
    tAction* acMeasureConnect = nullptr;
    tAction* acMeasureInfo = nullptr;
    tAction* acMeasureReset = nullptr;
    tAction* acMeasureTest = nullptr;
    tAction* acMeasureList = nullptr;
    tAction* acMeasureStart = nullptr;
    tAction* acMeasureStop = nullptr;
    tAction* acMeasureChooseExperiment = nullptr;
    tAction* acMeasureCamera = nullptr;
    tAction* acMeasureOnceTimeout = nullptr;
    tAction* acMeasureOnce = nullptr;
    tAction* acMeasureSavePoint = nullptr;
    tAction* acMeasureDropPoint = nullptr;
    tAction* acServiceContinue = nullptr;
    tAction* acMeasureTable = nullptr;
    tAction* acMeasureTableExport = nullptr;
    tAction* acDataProcess = nullptr;
    tAction* acDataPreProcess = nullptr;
    tAction* acDataReport = nullptr;
    tAction* acServiceRunExt = nullptr;
    tAction* acServiceEditExperiments = nullptr;
    tAction* acServiceSetup = nullptr;
    tAction* acMeasureParams = nullptr;
    tAction* acMeasureFlash = nullptr;
    tAction* acMeasureID = nullptr;
    tAction* acMeasureCmd = nullptr;
    tAction* acWindowCascade = nullptr;
    tAction* acWindowTileHorizontal = nullptr;
    tAction* acWindowTileVertical = nullptr;
    tAction* acWindowCloseAll = nullptr;

    QMenuBar* mmMain = nullptr;
    QToolBar* tbMain = nullptr;
    QComboBox* cbMode = nullptr;
    QFrame* JvRollOut1 = nullptr;
    QToolButton* Button1 = nullptr;
    QFrame* pnExperiment = nullptr;
    QLabel* imExperiment = nullptr;
    QTreeWidget* lvSensors = nullptr;
    QWidget* slMain = nullptr;
    tPanelStatusBar* stbMain = nullptr;
    QTimer* tmTime = nullptr;
    QTimer* tmStartTime = nullptr;
    QTimer* tmStartup = nullptr;
    QTimer* tmOnce = nullptr;
    QTimer* tmArrivalProbe = nullptr;
    TComponentUSB* USBNotify = nullptr;
    // The save dialog of the table export.
    tFileDialogOptions sdData;

    // Status-bar panels, counted from the end as the program addresses them.
    int UserPanel() const;
    int PortsPanel() const;
    int ElapsedPanel() const;
    int ClockPanel() const;

    // Published handlers of the frame.
    void FormShow();
    bool FormCloseQuery();
    void FormClose();
    void stbMainResize();
    void tmTimeTimer();
    void tmStartupTimer(QObject* sender);
    void Button1Click();
    void aeMainSettingChange();
    void acWindowCascadeExecute(QObject* sender);
    void acWindowTileHorizontalExecute(QObject* sender);
    void acWindowTileVerticalExecute(QObject* sender);
    void acWindowCloseAllExecute(QObject* sender);
    void acWindowUpdate(tAction* action);
    void acHelpContentExecute(QObject* sender);
    void acHelpAboutExecute(QObject* sender);
    void acFileExitExecute(QObject* sender);
    void acMeasureCameraExecute(QObject* sender);
    void acMeasureCameraUpdate(tAction* action);
    void acMeasureConnectUpdate(tAction* action);
    void acServiceEditExperimentsExecute(QObject* sender);
    void acMeasureCmdExecute(QObject* sender);
    void acMeasureSavePointUpdate(tAction* action);
    void acMeasureChooseExperimentUpdate(tAction* action);

    // Experiments (MainExperiment.cpp).
    // Applies the chosen experiment to the sensor list and the open sensor windows.
    void ApplyExperiment();
    // Whether a run may start: the set-up matches the experiment, or the user wants to go on.
    bool CheckSetup();
    // The open processing window (made when there is none and a creator exists), or null.
    IProcessWindow* GetProcessForm();
    // The open dependency-plot window (made for experiment 9 when there is none), Tag -2, or null.
    IDependencyWindow* GetPreProcessForm();
    // The held dependency-plot window, or null.
    IDependencyWindow* DependencyWindow() const override;

    // Measuring modes and manual points (MainModes.cpp).
    void cbModeChange();
    // Copies every setting of Source into Dest; both must be of one kind.
    void CloneComponent(chart::Series& Source, chart::Series& Dest);

    // Whether the sensor panel is folded to its button.
    bool IsSensorPanelFolded() const { return FPanelFolded; }

    // Device connection and sensor list (MainConnect.cpp).
    // The device that serves sensor index `index`; null past the last device and for a negative
    // index. `port`, when given, receives the sensor's port on that device.
    tDevice* GetDevice(int index, int* port = nullptr) const;
    // The port panel: every device's port name, joined by ",".
    void ShowPorts();
    // Adds a device's rows to the sensor list from its INFO and LIST answers, numbered from
    // `base`, and checks (opening the windows of) the usable ones; the port count it took.
    int ListDeviceRows(tDevice* device, int base);
    // Unchecks (closing the windows) and removes every row; Connect, List and Reset wait meanwhile.
    void ClearSensorList();
    // A question before the sensor windows are closed, with the note, when any of them holds
    // data, that the data go with them and how to keep them.
    QString WithDataLossNote(const QString& question) const;
    // The one way code checks or unchecks a row; the row's events then open or close its window.
    void SetRowChecked(int index, bool checked);
    // The sensor window of a row: the class by the model code (`code`, or the row's own when
    // empty), Tag, caption and serial number from the row, then its Init. Null when the window
    // closed itself meanwhile.
    TfmMeasureMDI* CreateSensorWindow(QTreeWidgetItem* row, const QString& code);

    // Periodic measurements (MainBio.cpp).
    // The periodic table window, made (Tag -4) when there is none.
    TfmBio* BioForm();
    // Rebuilds the periodic table's columns from the checked rows that have a window; nothing
    // without a table window.
    void SetupBioTable();
    // One tick: a frame from every device with a checked sensor, one row in the table.
    void tmOnceTimer();

    // The table and export of all sensor windows' data (MainTable.cpp).
    // Fills `result` from the windows' export texts: the template dependency plot's own table in
    // modes 4 and 5, else the texts merged (see MergeExportLines).
    void MergeExportData(QStringList& result, std::vector<QStringList> collection);
    // Every open sensor window's export text, merged.
    QStringList CollectExportData();

    // Command relay and application messages (MainMessages.cpp).
    bool RelayCommand(TfmMeasureMDI* Window, const QByteArray& Command, int AnswerLength) override;
    void aeMainMessage(const tAppMessage& message);
    // Sets every command of the program busy (suspended) or free again.
    void SetBusy(bool busy);

    // The rest of the window interface (MainServicesImpl.cpp).
    QString SensorRowField(int Index, int SubItem) const override;
    int MeasuringMode() const override;
    bool TakeSavePoint(double& Abscissa, int Index, int Last) override;
    bool IsContinueChecked() const override;
    bool IsMeasuring() const override;
    void ExecuteDataProcess() override;
    void ExecuteMeasureStop() override;
    IProcessWindow* ProcessWindow() const override;
    bool DependencySetX(double Value) override;
    bool DependencySetY(double Value) override;
    int ExperimentID() const override;
    QString ExperimentProcessValue(const QString& Name) const override;
    ICameraWindow* CameraWindow() const override;
    QList<TfmMDI*> MdiWindows() const override;
    const std::map<int, tMyExperiment>& Catalogue() const override;
    QString UserName() const override;
    TfmMeasureMDI* FindSensorWindow(int Index) const override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Commands whose bodies belong to the device connection, the run, experiments, modes, periodic
    // measurements, tables and device services. Each is bound to its action here; until its
    // feature fills it, its update rule below keeps it disabled (or hidden) as the program has it.
    void acMeasureConnectExecute(QObject* sender);
    void acMeasureListExecute(QObject* sender);
    void acMeasureInfoExecute(QObject* sender);
    void acMeasureResetExecute(QObject* sender);
    void acMeasureTestExecute(QObject* sender);
    void acMeasureParamsExecute(QObject* sender);
    void acMeasureFlashExecute(QObject* sender);
    void acMeasureIDExecute(QObject* sender);
    void acMeasureStartExecute(QObject* sender);
    // The measurement run (MainRun.cpp): the data timer's tick, the stop steps, the elapsed panel.
    void tmStartTimeTimer();
    // One channel mask per device from the checked rows (see BuildChannelMasks).
    std::vector<int> CheckedChannelMasks(std::vector<int>* notStarted = nullptr) const;
    // Names in the status line the checked sensors on hub ports the stream does not carry.
    void ShowUnstreamedSensors();
    // True when every device with a channel in `masks` answers; else it says why and is false.
    bool DevicesOfRunAnswer(const std::vector<int>& masks);
    // Asks check of every window that is not closing; at the first that fails, says the run cannot
    // start because its sensor `why` and returns false.
    bool EveryWindow(const QList<TfmMeasureMDI*>& windows, bool (TfmMeasureMDI::*check)(), const QString& why);
    void StopRun();
    void UpdateElapsed();
    // Start's hand-over of the processing table to the sensor windows (UseAutoAdd), and Stop's
    // (or a failed start's) return of it; `recalculate` runs the kept handler once and deletes the
    // last row, as the end of an automatic-transfer run does.
    void HandOverProcessTable();
    void GiveBackProcessTable(bool recalculate);
    // The dependency feed of modes 4 and 5 for a window that has just parsed its data.
    void FeedDependency(TfmMeasureMDI& window, IDependencyTemplate& plot, int mode);
    void acMeasureStopExecute(QObject* sender);
    void acMeasureChooseExperimentExecute(QObject* sender);
    void acMeasureOnceExecute(QObject* sender);
    void acMeasureOnceTimeoutExecute(QObject* sender);
    void acMeasureSavePointExecute(QObject* sender);
    void acMeasureDropPointExecute(QObject* sender);
    void acMeasureTableExecute(QObject* sender);
    void acMeasureTableExportExecute(QObject* sender);
    void acDataProcessExecute(QObject* sender);
    void acDataPreProcessExecute(QObject* sender);
    void acDataReportExecute(QObject* sender);
    void acServiceRunExtExecute(QObject* sender);
    void acMeasureUpdate(tAction* action);
    void acMeasureStartUpdate(tAction* action);
    void acMeasureStopUpdate(tAction* action);
    void acServiceContinueUpdate(tAction* action);
    void acMeasureTableUpdate(tAction* action);
    void acDataProcessUpdate(tAction* action);
    void acDataPreProcessUpdate(tAction* action);
    void acDataReportUpdate(tAction* action);
    void acServiceRunExtUpdate(tAction* action);
    void USBNotifyUSBArrival(QObject* sender);
    void USBNotifyUSBRemove(QObject* sender);
    // Hot-plug pieces (MainUsb.cpp). The device list may not change now: a run, periodic
    // measurement, tuning, firmware update or rebuild of the sensor list is using it.
    bool DeviceListLocked() const;
    // After the settle time: a probe for every FTDI node not open yet.
    void ProbeArrivedDevices();
    // Polls the probes; once all ended, the devices found join the list with their rows.
    void tmArrivalProbeTimer();
    bool HasPortName(const QString& id) const;
    // Frees every device that no longer answers INFO, with its windows and rows; the later rows
    // and windows move up by its port count.
    void DropAbsentDevices();

    int DeviceCount() const { return static_cast<int>(FDevices.size()); }
    // Frees the open devices, closing their ports and ending their threads.
    void FreeDevices();
    // The row events of lvSensors: a refused change is undone; a change of state opens or closes
    // the row's window.
    void lvSensorsChange(QTreeWidgetItem* item);
    // Tuning of a directly attached sensor (WM_SENSOR_TUNING, MainTuning.cpp): the sensor is
    // told to tune, then polled for its one-byte result under a cancellable progress window,
    // with a question each time `seconds` pass; the outcome is shown in a box.
    void SensorTuning(TfmMeasureMDI* window, int seconds);
    // The result byte, or nothing when the wait was cancelled, declined or lost its device.
    std::optional<int> WaitForTuningResult(tDevice* device, QPointer<TfmCancellableProgress> progress, int seconds);
    bool HasDevice(const tDevice* device) const;
    // True (and logged) when the device is measuring: its thread owns the port.
    static bool RefuseWhileMeasuring(tDevice* device, const QString& what);
    void SetSensorListUsable(bool usable);
    void OpenRowWindow(QTreeWidgetItem* row, int index);
    void CloseRowWindow(QTreeWidgetItem* row, int index);
    // A window closed because its multi-sensor device switched to another hardware sensor: the
    // window of the new sensor opens in its place. False when the row's window just closed.
    bool ReplaceSwitchedWindow(int index, const tSensorWindowClosed& closed);
    void TableColumnChanged(TfmMeasureMDI* sender);

    // Members shared by the main window's features.
    int FElapsed = 0;                 // run time, tenths of a second
    std::int64_t FStartCount = 0;     // counter value at the start of a run
    std::int64_t FCounterFrequency = 0;
    double FStep = 1.0;
    double FAbscissa = 0.0;
    int FExperimentID = -1;
    QPointer<QWidget> FProcessForm;
    QPointer<QWidget> FPreProcessForm;
    QPointer<QWidget> FReportForm;
    QPointer<QWidget> FBioForm;
    int FSensorX = -100;
    int FSensorY = -100;
    int FDeviceFreq = 10000;
    tDeviceList FDevices;  // the open devices in discovery order

private:
    void CreateActions();
    void CreateMenu();
    void CreateToolBar();
    void CreateSensorPanel();
    void CreateStatusBar();
    void CreateTimers();
    void Construct();
    // Hides the measuring modes and the commands that depend on them; nothing shows them again.
    void HideModeCommands();
    void ColourClientArea();
    void PinToFirstProcessor();
    void LoadSettings();
    QString TimeText() const;
    // A value of the chosen experiment's Measure list; empty without an experiment.
    QString ExperimentMeasureValue(const QString& name) const;
    const tMyExperiment* ChosenExperiment() const;
    // Closes and frees a held feature window.
    static void FreeForm(QPointer<QWidget>& form);
    // Asks for a number in the input box until one is typed; nullopt on Cancel.
    static std::optional<double> AskNumber(const QString& prompt, const QString& initial);
    // Mode change pieces: the kept windows' axis captions and point marks, the set-up dialog.
    void ApplyModeToWindows(int mode);
    void SetUpDependency(IDependencyWindow& window, int mode);
    void ResetModeToTime();
    // Mode 5's point into the template dependency window.
    void AddDependencyPoint();
    // Ends every child window its own way (sensor windows save their settings); what cannot be
    // saved is said once for all of them.
    void TeardownChildren();
    // From now on every prompt is answered without a person (see CloseUnattended).
    void GoUnattended();
    // Gives every child its resize handling once more after an arrangement.
    void ResizeChildren();
    void Tile(Qt::Orientation rows);
    void SetSensorPanelWidth(int width);
    // The first MDI child (most recently active first) whose form has that Tag.
    QMdiSubWindow* FindSubWindowByTag(int tag) const;

    TdmMain* FDataModule;
    std::unique_ptr<tSettings> FSettings;
    QMdiArea* FClientArea = nullptr;
    QWidget* pnLeft = nullptr;
    QFrame* pnSensors = nullptr;
    QAction* FModeAction = nullptr;  // cbMode's place on the tool bar
    bool FPanelFolded = true;
    int FExpandedWidth = 313;
    bool FEndingSession = false;
    bool FCleanedUp = false;
    // Connect, List and Reset are refused while the sensor list is being cleared.
    bool FClearingList = false;
    bool FListing = false;
    // A sensor tuning waits: a second request meanwhile is dropped.
    bool FTuning = false;
    std::optional<BusyGuard> FBusy;
    // The interfaces of the held processing and dependency-plot windows; valid only while
    // FProcessForm and FPreProcessForm still point at a window.
    IProcessWindow* FProcessWindow = nullptr;
    IDependencyWindow* FDependencyWindow = nullptr;
    // The processing table's after-post handler while Start has handed the table over.
    std::function<void(tMemTable&)> FOnProcessData;
    bool FTableHandedOver = false;
    // A data tick is running: a tick that fires inside it (a box opened by the tick pumps
    // messages) returns at once.
    bool FInTick = false;
    // The same for a periodic tick.
    bool FInOnceTick = false;
    // A USB arrival waits for its device to settle, then for the probes of the new devices.
    bool FArrivalSettling = false;
    std::vector<std::unique_ptr<tDeviceDetector>> FArrivalProbes;
    // The question of a USB removal is open.
    bool FRemoving = false;
    tAppBusReceiver* FBusReceiver = nullptr;
    // Installed by GoUnattended until the window is gone.
    std::unique_ptr<tUnattendedPrompts> FUnattended;
    std::optional<tScopedPrompts> FUnattendedScope;
};

// The application's main window; null before the application body made it and after it freed it.
extern TfmMain* fmMain;
