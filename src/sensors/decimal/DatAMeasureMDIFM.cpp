/*
 * Turns the hub's signal into a plotted quantity chosen by the model code. Init looks the code up
 * and stores the conversion, range and format, then queries the mode. From there cbInterpol
 * decides two things together: whether the Y bounds come from the model or from the sensor's
 * answers, and whether GroupValue converts a group's mean or passes it through. The volume
 * correction is entered through an action and takes effect in GroupValue for the groups averaged
 * after it.
 */
#include "sensors/decimal/DatAMeasureMDIFM.h"
#include "platform/Action.h"
#include "platform/ActionList.h"
#include "platform/chart/Plot.h"
#include "services/FormatFloat.h"
#include "services/Numbers.h"
#include "services/UiPrompts.h"
#include "windows/AnswerDispatcher.h"
#include "windows/DeviceText.h"
#include "windows/SensorWindowRegistry.h"
#include "windows/SeriesRedrawLock.h"

#include <QComboBox>
#include <QToolButton>

namespace {
const tSensorWindowRegistration registration("TfmDatAMeasureMDI", [](IMainServices* main) {
    return std::make_unique<TfmDatAMeasureMDI>(main);
});
} // namespace

// With c = 0, x = 0 gives 71.08562 and x = 1 gives 296.93281. Regrouping the terms can change the
// last bits of the result.
double HubVolumeCubic(const double& x, const double& c)
{
    // The calibration polynomial, summed in the order the sensor's tables were made with.
    return (255.84813 * x + 71.08562) - 34.7351 * x * x + 4.73416 * x * x * x - c;
}

// The second parameter is unnamed because no correction applies here; it is kept so that the
// function fits tHubConversion. A signal of 2 gives 47.2 °C.
double HubTemperatureScale(const double& x, const double&)
{
    return 23.6 * x;
}

// A pure scale without offset, so a negative signal gives a negative pressure, which is why this
// quantity's range reaches down to -100. The correction is ignored.
double HubPressureScale(const double& x, const double&)
{
    return 30.13718 * x;
}

// With x = 2 and c = 1.5 the result is 75.57086 + 6.285 - 1.5 = 80.35586 ml.
double HubVolumeLinear(const double& x, const double& c)
{
    return 37.78543 * x + 6.285 - c;
}

// The D687 models are accepted with and without the hyphen. A new volume model must also be added
// to acCalibrateCorrectionUpdate, which keeps its own list of codes, or its correction button
// stays disabled.
std::optional<tHubQuantity> HubQuantityOf(const QString& ModelCode)
{
    const QString volume = QStringLiteral("V, мл");
    if (ModelCode == QLatin1String("D687-1") || ModelCode == QLatin1String("D6871"))
        return tHubQuantity{HubVolumeCubic, 0, 1000, QStringLiteral("0"), volume};
    if (ModelCode == QLatin1String("D687-2") || ModelCode == QLatin1String("D6872"))
        return tHubQuantity{HubTemperatureScale, 0, 100, QStringLiteral("0.0"), QStringLiteral("t, °C")};
    if (ModelCode == QLatin1String("S353"))
        return tHubQuantity{HubPressureScale, -100, 100, QStringLiteral("0.0"), QStringLiteral("P, кПа")};
    if (ModelCode == QLatin1String("D657"))
        return tHubQuantity{HubVolumeLinear, 0, 200, QStringLiteral("0.0"), volume};
    return std::nullopt;
}

TfmDatAMeasureMDI::TfmDatAMeasureMDI(IMainServices* mainServices, QWidget* parent) : TfmDatChartMDI(mainServices, parent)
{
    FAbscissa = tAbscissa::Mode;
    FAutoTransfer = true;
    FTransferBeforeScale = true;
    FMarkerButton = true;
    FFollowMarkers = true;
    FOwnModeQuery = true;

    cbInterpol = new QComboBox(cbMDI);
    cbInterpol->setObjectName(QStringLiteral("cbInterpol"));
    // The order of the items is a rule: Linear() takes index 0 for the linear mode, and the
    // letters "LA" of the mode switch below follow the same order.
    cbInterpol->addItems({QStringLiteral("Линейная"), QStringLiteral("АЦП")});
    cbInterpol->setCurrentIndex(0);
    AddBand(cbInterpol);

    alCorrection = new tActionList(this, QStringLiteral("alCorrection"));
    acCalibrateCorrection = alCorrection->Add(QStringLiteral("acCalibrateCorrection"), QStringLiteral(" > 0 < "),
                                              QStringLiteral("Скорректировать показания объема"));
    acCalibrateCorrection->OnExecute = [this](QObject* sender) { acCalibrateCorrectionExecute(sender); };
    acCalibrateCorrection->OnUpdate = [this](tAction* action) { acCalibrateCorrectionUpdate(action); };
    sbCorr = new QToolButton(cbMDI);
    sbCorr->setObjectName(QStringLiteral("sbCorr"));
    // As the button's default action, it supplies the text, the tool tip and the enabled state, so
    // acCalibrateCorrectionUpdate has no need to touch sbCorr.
    sbCorr->setDefaultAction(acCalibrateCorrection);
    AddBand(sbCorr);

    BuildChart(QStringLiteral("a, °"));
    Plot0->leftAxis().setMinMax(0, 100);
    Plot0->bottomAxis().setTickCount(11);
    Line0->setPointShape(chart::PointShape::DiagCross);
    Line0->setPointsVisible(true);
    LineMarker0->setPosition(5);
    SetMouseForm(std::make_unique<tTwoMarkerReadout>());

    RegisterExact("ADC_REF", &TfmDatAMeasureMDI::OnGetAdcRef);
    RegisterExact("ADC_DROP", &TfmDatAMeasureMDI::OnGetAdcDrop);

    // "L" linear, "A" ADC counts; any answer, and every choice, reads the ranges and periods again.
    AddModeSwitch(tModeSwitch::AdcModeRow(cbInterpol, "LA"));
}

void TfmDatAMeasureMDI::Init()
{
    TfmDatChartMDI::Init();
    SendCommand("ADC_REF", 39);
    SendCommand("ADC_DROP", 39);
    // For a code without a conversion FConvert stays null, and GroupValue then plots the mean
    // unchanged in the linear mode too.
    if (const std::optional<tHubQuantity> q = HubQuantityOf(GetModelCode())) {
        FConvert = q->Convert;
        FValueMin = q->Min;
        FValueMax = q->Max;
        FFormatY = q->FormatY;
        Plot0->leftAxis().setTickCount(11);
        Plot0->leftAxis().setCaption(q->Caption);
    }
    // Comes after the model's block because the mode's answer makes the ranges be read again, and
    // in the linear mode RangeBound takes them from FValueMin and FValueMax. Asked earlier, it
    // could put the default 0 and 0 on the axis.
    QueryModeSwitches();
}

bool TfmDatAMeasureMDI::Linear() const
{
    return cbInterpol->currentIndex() == 0;
}

void TfmDatAMeasureMDI::OnGetAdcRef(const QByteArray& Request, const QByteArray& Answer, bool& Handled)
{
    FAdcRef = AnswerNumber(QStringLiteral("TfmDatAMeasureMDI::OnGetAdcRef"), Request, Answer);
    Handled = true;
}

void TfmDatAMeasureMDI::OnGetAdcDrop(const QByteArray& Request, const QByteArray& Answer, bool& Handled)
{
    FAdcDrop = AnswerNumber(QStringLiteral("TfmDatAMeasureMDI::OnGetAdcDrop"), Request, Answer);
    Handled = true;
}

// In the linear mode the answer is not even parsed: for D6872 the upper bound is 100 whatever the
// sensor reports, since its own limits describe the signal before conversion. In the ADC mode the
// number in the answer is the bound.
double TfmDatAMeasureMDI::RangeBound(double LinearBound, const char* Name, const QByteArray& Request,
                                     const QByteArray& Answer) const
{
    if (Linear())
        return LinearBound;
    return AnswerNumber(QLatin1String(Name), Request, Answer);
}

void TfmDatAMeasureMDI::OnGetMinValue(const QByteArray& Request, const QByteArray& Answer, bool& Handled)
{
    FMinY = RangeBound(FValueMin, "TfmDatAMeasureMDI::OnGetMinValue", Request, Answer);
    // Each bound arrives in its own answer, so the range is set with the other bound as last known
    // and is complete once both have come.
    SetYRange(FMinY, FMaxY);
    Handled = true;
}

void TfmDatAMeasureMDI::OnGetMaxValue(const QByteArray& Request, const QByteArray& Answer, bool& Handled)
{
    FMaxY = RangeBound(FValueMax, "TfmDatAMeasureMDI::OnGetMaxValue", Request, Answer);
    SetYRange(FMinY, FMaxY);
    Handled = true;
}

// For the cubic the order of averaging and converting shows: signals 0 and 2 have the mean 1,
// which gives 296.93, while the mean of their two converted values would be 276.40.
double TfmDatAMeasureMDI::GroupValue(double Mean)
{
    // Converted once per group, after averaging; the ADC mode plots the counts themselves.
    if (FConvert && Linear())
        return FConvert(Mean, FCorrection);
    return Mean;
}

void TfmDatAMeasureMDI::AddValues(std::vector<double>& Values, int Channel, int Flag)
{
    // One redraw for the whole block, also when the transfer fails half-way.
    const tSeriesRedrawLock lock(*this);
    TfmDatChartMDI::AddValues(Values, Channel, Flag);
}

void TfmDatAMeasureMDI::ExportData(QStringList& Lines)
{
    ExportAllPoints(Lines, QStringLiteral("t, с\t") + YCaption());
}

void TfmDatAMeasureMDI::acCalibrateCorrectionUpdate(tAction* Action)
{
    // Only the two volume conversions subtract a correction; this holds during a run as well.
    const QString code = GetModelCode();
    // The same codes for which HubQuantityOf chooses a volume conversion. The temperature and
    // pressure scales ignore the correction, so the action is disabled for them.
    Action->SetEnabled(code == QLatin1String("D687-1") || code == QLatin1String("D6871") || code == QLatin1String("D657"));
}

void TfmDatAMeasureMDI::acCalibrateCorrectionExecute(QObject*)
{
    const std::optional<QString> text = Prompts().InputBox(
        QStringLiteral("Ввод данных"), QStringLiteral("Введите коррекцию объема, мл:"), FormatFloat(FFormatY, FCorrection));
    double value = 0;
    // Cancel and text that is no number both keep the old correction. The sign is free: since it
    // is subtracted, -3 raises the following volumes by 3 ml. Points already plotted are not
    // recalculated.
    if (text && TryStrToFloatEx(*text, value))
        FCorrection = value;
}
