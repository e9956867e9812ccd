#pragma once
#include "windows/BinMeasureMDIFM.h"

#include <array>

class QComboBox;
class QToolBar;
class QToolButton;
class tAction;
class tActionList;
class tGateChart;

// The four-input light-gate timer R756: each input's state (0 or 1) against time as a step line
// on its own chart, stacked input 3 on top, with markers to read the time between edges; the
// magnet ("Магнит") switched by acPower; the input type ("Оптопара", "Геркон"); the signal view;
// and the joint mode, in which the inputs act as one and only input 0 is shown.
//
// Each data byte carries the levels of one input pair in bits 4 and 5, the pair chosen by bit 7;
// in joint mode bit 4 alone is input 0. Joint mode is entered and left only through the
// sensor's answers. The sampling period is set at the hub port.
class TfmR756 : public TfmBinMeasureMDI {
    Q_OBJECT
public:
    static constexpr int InputCount = 4;

    explicit TfmR756(IMainServices* mainServices, QWidget* parent = nullptr);

    void Init() override;
    void OnStart() override;
    void OnStop() override;
    void InitExperiment(const tMySensor& Sensor) override;
    void AddValues(std::vector<double>& Values, int Channel, int Flag) override;
    void ExportData(QStringList& Lines) override;
    void SetXRange(double Min, double Max) override;

    // Input i's chart, line, markers, marker button and read-out label (Plot<i>, Line<i>, ...).
    tGateChart& Gate(int input) const { return *FGates.at(size_t(input)); }
    // Whether the chart switch of `input` belongs to the window (the two-input variant drops two).
    bool SwitchShown(int input) const;

    QToolBar* tbCharts = nullptr;
    std::array<QToolButton*, InputCount> tb{}; // the chart switches, by input
    QToolBar* tlbCoop = nullptr;
    QToolButton* tbCooperative = nullptr;
    QToolBar* tlbPower = nullptr;
    QToolButton* tbPower = nullptr;
    tActionList* alPower = nullptr;
    tAction* acPower = nullptr;
    QToolButton* sbSignal = nullptr;
    QComboBox* cbSensorType = nullptr;

protected:
    tBitStreamDecoder::tOptions DecoderOptions() const override;

    // Answer handlers, registered in this order (see the constructor).
    virtual void OnGetSensors(const QByteArray& Request, const QByteArray& Answer, bool& Handled);
    virtual void OnSensorType(const QByteArray& Request, const QByteArray& Answer, bool& Handled);
    virtual void OnGetSensorType(const QByteArray& Request, const QByteArray& Answer, bool& Handled);
    virtual void OnGetPower(const QByteArray& Request, const QByteArray& Answer, bool& Handled);
    virtual void OnGetAutoPower(const QByteArray& Request, const QByteArray& Answer, bool& Handled);
    virtual void OnGetCooperative(const QByteArray& Request, const QByteArray& Answer, bool& Handled);
    virtual void OnAutoPower(const QByteArray& Request, const QByteArray& Answer, bool& Handled);
    virtual void OnPower(const QByteArray& Request, const QByteArray& Answer, bool& Handled);
    virtual void OnView(const QByteArray& Request, const QByteArray& Answer, bool& Handled);
    virtual void OnCooperative(const QByteArray& Request, const QByteArray& Answer, bool& Handled);

    // Control handlers.
    // Shows or hides the chart of `input` with its switch and marker button; the window then
    // takes half the main window's height (a control bar alone when no chart is left).
    virtual void tb0Click(int input);
    virtual void tbCooperativeClick();
    virtual void acPowerExecute(QObject* Sender);
    virtual void sbSignalClick();
    virtual void cbSensorTypeChange();

    // Stacks the shown charts under the control bar, input 3 on top, each (client height -
    // control bar height) div k high; with none the window shrinks to its control bar.
    void FormResize() override;
    void FormShow() override;

    // Takes the chart switch of `input` off the tool bar.
    void HideSwitch(int input);

private:
    // Joint mode as the sensor confirmed it: the chart switches go, input 0 alone is shown.
    void EnterJoint();
    // Separate inputs: the switches come back and the connected inputs are asked again.
    void LeaveJoint();
    void SetClientHeight(int height);
    int MainClientHeight() const;
    int ControlBarBottom() const;

    std::array<tGateChart*, InputCount> FGates{};
    // The tool bar's actions of the chart switches: their visibility is the switches' own, not
    // what the tool bar shows of them in the room it has.
    std::array<QAction*, InputCount> FSwitchActions{};
    bool FRunning = false;
    bool FCooperativeConfirmed = false;
    bool FLayingOut = false;
};
