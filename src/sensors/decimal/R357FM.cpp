/*
 * Shows a rotation rate against time and lets the user choose its unit. Two mode-switch rows tie
 * the combos to the sensor's MEASURE and TYPE settings, and the unit row also renames the vertical
 * axis through ShowUnit. Between runs the mouse form reads the chart with the two vertical
 * markers. A scenario presets the unit along the user's own path, by raising the combo's activated
 * signal.
 */
#include "sensors/decimal/R357FM.h"
#include "platform/Action.h"
#include "platform/ActionList.h"
#include "platform/ValueListEditor.h"
#include "platform/chart/Plot.h"
#include "windows/MarkerSet.h"
#include "windows/MySensor.h"
#include "windows/SensorWindowRegistry.h"

#include <QComboBox>
#include <QToolButton>

namespace {
const tSensorWindowRegistration registration("TfmR357", [](IMainServices* main) {
    return std::make_unique<TfmR357>(main);
});

// Between runs: the left button puts the moving marker on the nearest point with the distance to
// the fixed marker first, the right button the fixed marker; both tell the other windows.
class tR357Readout : public tChartMouseForm {
public:
    void MouseUp(TfmDatChartMDI& Window, Qt::MouseButton Button, double X, double) override
    {
        tMarkerSet* markers = Window.Markers;
        // With the marker button hidden a click does nothing. isHidden tells whether the button
        // itself was hidden, whatever the state of the window around it.
        if (!markers || markers->bb0->isHidden())
            return;
        // Without an index there is no point to read, and the label stays as it was.
        const std::optional<int> k = PlaceMarkers(Window, Button, X, true);
        if (!k)
            return;
        markers->MoveLineMarkerTo(*k, true);
        const double x = Window.Line0->x(*k);
        // The label gives the signed distance from the fixed marker, not the time itself: a point
        // at 7.5 with the fixed marker at 5 reads 2.5, and a point left of that marker reads
        // negative.
        markers->SetLabel(QStringLiteral(" ") + Window.XCaption() + QStringLiteral(" = ")
                          + Window.XText(x - Window.StaticMarker0->position()) + QStringLiteral("\r\n ")
                          + Window.StatusText(Window.Line0->y(*k)));
    }
};
} // namespace

TfmR357::TfmR357(IMainServices* mainServices, QWidget* parent) : TfmDatChartMDI(mainServices, parent)
{
    SetCaption(QStringLiteral("Датчик частоты вращения"));
    SetDefaults(20000, 20000, 1000000, 0, 100);
    FTakesValueRange = true;
    FMarkerButton = true;

    // The item texts are the sensor's own, spelling included.
    cbMeasure = new QComboBox(cbMDI);
    cbMeasure->setObjectName(QStringLiteral("cbMeasure"));
    cbMeasure->addItems({QStringLiteral("Обороты в секунду"), QStringLiteral("Радианы в секунду")});
    cbMeasure->setCurrentIndex(0);
    AddBand(cbMeasure);
    cbType = new QComboBox(cbMDI);
    cbType->setObjectName(QStringLiteral("cbType"));
    cbType->addItems({QStringLiteral("Посторно"), QStringLiteral("Повременно")});
    cbType->setCurrentIndex(0);
    AddBand(cbType);
    cbType->hide();

    alR357 = new tActionList(this, QStringLiteral("alR357"));
    acSetCorrector = alR357->Add(QStringLiteral("acSetCorrector"), QStringLiteral("Параметры..."), QString(),
                                 {QStringLiteral("Ctrl+Alt+Y")});

    BuildChart(QStringLiteral("w, 1/c"));
    Plot0->bottomAxis().setTickCount(11);
    LineMarker0->setPosition(5);
    SetMouseForm(std::make_unique<tR357Readout>());
    Markers->PostOnButton = false;

    // Shared by both rows: the value limits and the rates are asked for again after a switch, so
    // the window doesn't go on with the numbers of the former setting.
    const std::vector<QByteArray> requeries = {"MIN_VALUE=?", "MAX_VALUE=?", "MIN_FREQ=?", "MAX_FREQ=?", "FREQ=?"};
    tModeSwitchRow measure;
    measure.Combo = cbMeasure;
    measure.Query = "MEASURE=?";
    measure.QueryLength = 1;
    // Letters and Settings both follow the order of the combo items: N and MEASURE=N are item 0, R
    // and MEASURE=R are item 1. A new item needs its place in all three.
    measure.Letters = "NR";
    measure.Settings = {"MEASURE=N", "MEASURE=R"};
    measure.SettingLength = 1;
    measure.Requeries = requeries;
    measure.RequeryLength = 39;
    measure.RequeryAfterAnswer = true;
    // The sensor answers a setting with the unit it took, which the combo then shows.
    measure.Prefix = true;
    // The axis follows the combo also when the answer named no unit.
    measure.OnSelect = [this](int) { ShowUnit(); };
    measure.OnUnknown = [this](const QByteArray&) { ShowUnit(); };
    AddModeSwitch(std::move(measure));

    tModeSwitchRow type;
    type.Combo = cbType;
    type.QueryLength = 1;
    type.Letters = "ST";
    type.Settings = {"TYPE=S", "TYPE=T"};
    type.SettingLength = 1;
    type.Requeries = requeries;
    type.RequeryLength = 39;
    type.RequeryAfterAnswer = true;
    type.Prefix = true;
    AddModeSwitch(std::move(type));
}

void TfmR357::ShowUnit()
{
    // Any index but 1, an empty selection included, gives the caption for revolutions.
    Plot0->leftAxis().setCaption(cbMeasure->currentIndex() == 1 ? QStringLiteral("w, рад/с") : QStringLiteral("n, 1/с"));
}

void TfmR357::InitExperiment(const tMySensor& Sensor)
{
    cbMeasure->setCurrentIndex(Sensor.ParamInt(QStringLiteral("RadiansPerSecond"), 0) == 1 ? 1 : 0);
    // Qt emits activated for a choice by the user, not for setCurrentIndex, so the signal is
    // raised by hand; otherwise the listeners that handle a choice would miss the preset.
    emit cbMeasure->activated(cbMeasure->currentIndex());
    TfmDatChartMDI::InitExperiment(Sensor);
}

void TfmR357::SyncLineMarker(const tMarkerMoved& Source)
{
    Markers->SyncLineMarker(Source);
}

void TfmR357::ExportData(QStringList& Lines)
{
    ExportAllPoints(Lines, QStringLiteral("t, с\t") + YCaption());
}

TfmR357_Params::TfmR357_Params(QWidget* owner) : TfmCorrector(owner)
{
    setObjectName(QStringLiteral("fmR357_Params"));
    setWindowTitle(QStringLiteral("Параметры R357"));
    vleData->InsertRow(QStringLiteral("SECTORS="), QString(), true);
    vleData->InsertRow(QStringLiteral("MAX_VALUE="), QString(), true);
}
