#pragma once
#include "windows/DatChartMDIFM.h"
#include "windows/Iir5LowPass.h"
#include "windows/MultiCurveReadout.h"

#include <QRect>
#include <QStringList>
#include <array>

class QCheckBox;
class QComboBox;
class QPainter;
class QTimer;
class QToolButton;
class TfmSetZero;
class tAction;
class tGauge;

// What one three-axis window calls its pieces: the read-out and status prefixes of the four
// curves ("ax, м/c^2 = "), their export headers ("ax, м/с^2\t"), the value axis' caption, the
// items of the mode combo (the sensor's quantity, then "АЦП") and the class name its unreadable
// answers are reported under.
struct tThreeAxisForm {
    QString ClassName;
    QString Title;
    QString YCaption;
    std::array<QString, 4> Prefixes;
    std::array<QString, 4> ExportHeaders;
    QStringList ModeItems;
    tMultiCurveReadout::tStatus Status = tMultiCurveReadout::tStatus::Values;

    // A window's texts from its quantity's symbol ("a"): the prefixes Symbol + axis + ReadoutUnits
    // + " = " ("ax, м/c^2 = ", the sum's without an axis letter), the headers Symbol + axis +
    // ExportUnits + TAB, the value axis Symbol + ExportUnits; Quantity is the mode combo's first
    // item.
    static tThreeAxisForm Of(const QString& ClassName, const QString& Title, const QString& Symbol,
                             const QString& ReadoutUnits, const QString& ExportUnits, const QString& Quantity,
                             tMultiCurveReadout::tStatus Status = tMultiCurveReadout::tStatus::Values);
};

// The common form of the three-axis motion sensors (the accelerometer, the gyroscope): the
// sensor's X, Y and Z (channels 0-2) and their magnitude as four curves against the sample index,
// the signal level (channel 15) in a gauge at the chart's right edge, the fifth-order low-pass on
// request (chIIR), the mode combo (the quantity or raw ADC codes, "MODE=N" / "MODE=A"), the
// sensor's zero levels in TfmSetZero (Ctrl+Alt+Z), the shown curves chosen in TfmChooseCoords, a
// legend box over the chart and, between runs, markers on Line0's points that read every shown
// curve. A window adds its own choices and says through two hooks what its curves plot.
class TfmThreeAxisMDI : public TfmDatChartMDI {
    Q_OBJECT
public:
    TfmThreeAxisMDI(IMainServices* mainServices, QWidget* parent, const tThreeAxisForm& Form);

    void Init() override;
    void OnStart() override;
    void OnStop() override;
    void SyncMarkerButton() override;
    void AddValues(std::vector<double>& Values, int Channel, int Flag) override;
    void ExportData(QStringList& Lines) override;

    // One step of an axis' low-pass filter.
    static double Filter(tIirState& State, double Value) { return Iir5LowPass(State, Value); }

    chart::Series* Line1 = nullptr;
    chart::Series* Line2 = nullptr;
    chart::Series* Line3 = nullptr;
    QComboBox* cbMode = nullptr;
    QCheckBox* chIIR = nullptr;
    tGauge* cgSignal = nullptr;
    QToolButton* tbToolsChooseCoords = nullptr;
    tAction* acChooseCoords = nullptr;
    tAction* acToolsSetZero = nullptr;
    QTimer* tmZero = nullptr;

    double AdcRef() const { return FAdcRef; }
    double AdcDrop() const { return FAdcDrop; }
    // The open zero-level dialog; null while none is open.
    TfmSetZero* SetZeroDialog() const { return FSetZero; }

    virtual void acChooseCoordsExecute(QObject* Sender);
    virtual void acToolsSetZeroExecute(QObject* Sender);
    virtual void tmZeroTimer();
    virtual void chIIRClick();
    virtual void bb0Click();

protected:
    virtual void OnGetAdcRef(const QByteArray& Request, const QByteArray& Answer, bool& Handled);
    virtual void OnGetAdcDrop(const QByteArray& Request, const QByteArray& Answer, bool& Handled);
    virtual void OnCurrent(const QByteArray& Request, const QByteArray& Answer, bool& Handled);
    virtual void OnZero(const QByteArray& Request, const QByteArray& Answer, bool& Handled);

    // What an axis plots of a sensor value before the filter; Count is the curve's points so far.
    // Base: the value itself.
    virtual double AxisValue(int Axis, double Value, int Count);
    // What the sum curve plots of a magnitude. Base: the magnitude itself.
    virtual double SumValue(double Magnitude) { return Magnitude; }

    // The legend box over the chart's top left corner, after every repaint.
    virtual void DrawLegend(chart::Plot& Plot, QPainter& Painter, const QRect& Field);

    // The mode combo as a switch row: "N" the sensor's quantity, "A" ADC codes; every answer, a
    // setting's acknowledgement included, brings the value range and the periods again (the
    // sensor scales its values itself). The window adds it after any row Init asks about first.
    tModeSwitchRow ModeRow() const;
    // The curves in channel order: Line0 (X), Line1 (Y), Line2 (Z), Line3 (sum).
    std::vector<chart::Series*> Lines() const { return {Line0, Line1, Line2, Line3}; }
    tMultiCurveReadout& Readout() const { return *FReadout; }
    const tThreeAxisForm& Form() const { return FForm; }

    tIirState FFilter[3];     // the low-pass state per axis
    double FAdcRef = 3.3;     // answers to "ADC_REF" and "ADC_DROP", kept, not used here
    double FAdcDrop = 4096.0;
    TfmSetZero* FSetZero = nullptr;

private:
    void ResetFilters();
    // The sum curve up to the shortest of the three axes.
    void ExtendSum(double Period);
    void AddAxisValues(const std::vector<double>& Values, int Axis, double Period);

    tThreeAxisForm FForm;
    tMultiCurveReadout* FReadout = nullptr; // owned by the chart form as the window's mouse form
    bool FReadingsOut = false;              // the reading queries of tmZero are being sent
};
