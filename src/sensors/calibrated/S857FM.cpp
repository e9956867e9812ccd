/*
 * Plots flow against a zero taken from the run's first sample and integrates it between the
 * markers. Batches of channel 0 are shifted in place and then go on to the pressure window's own
 * handling. The integral reuses that window's marker interval and its extra curve, so a new start
 * erases the area just as it would erase a fit.
 */
#include "sensors/calibrated/S857FM.h"
#include "platform/Action.h"
#include "platform/ActionList.h"
#include "platform/chart/Axis.h"
#include "platform/chart/LineMarker.h"
#include "platform/chart/Plot.h"
#include "platform/chart/Series.h"
#include "services/FormatFloat.h"
#include "windows/MySensor.h"
#include "windows/SensorWindowRegistry.h"

#include <QComboBox>
#include <QToolBar>
#include <QToolButton>

TfmS857::TfmS857(IMainServices* mainServices, QWidget* parent)
    : TfmS357(mainServices, parent)
{
    setObjectName(QStringLiteral("fmS857"));
    chart::Axis& left = Plot0->leftAxis();
    left.setCaption(QStringLiteral("V, л/c"));
    left.setTickCount(9);
    left.setMinMax(-4, 4);

    acToolsHyperbol->SetVisible(false);
    acToolsHyperbol->SetEnabled(false);
    tlbCalc->hide();

    // Flow is read against the run's first sample unless the user raises the button.
    sbZero = AddTextButton(*AddButtonBand(QStringLiteral("tbZero")), "sbZero", QStringLiteral(" > 0 < "), true);
    sbZero->setChecked(true);

    acToolsIntegral = alTools->Add(QStringLiteral("acToolsIntegral"), QStringLiteral("&Интегрирование..."),
                                   QStringLiteral("Вычислить интеграл в выбранном интервале"));
    acToolsIntegral->OnExecute = [this](QObject* sender) { acToolsIntegralExecute(sender); };
    acToolsIntegral->OnUpdate = [this](tAction* action) { acToolsIntegralUpdate(action); };
    tbIntegral = AddButtonBand(QStringLiteral("tbIntegral"));
    tbIntegral->addAction(acToolsIntegral);
}

void TfmS857::OnStart()
{
    // The inherited start comes first, since the test below needs to know whether it left points
    // in the curve.
    TfmS357::OnStart();
    // A cleared curve takes its zero again from the run's first batch; a continued one keeps it.
    if (Line0->count() == 0)
        FZero.Rearm();
}

void TfmS857::OnStop()
{
    TfmS357::OnStop();
    acToolsHyperbol->SetVisible(false);
    acToolsHyperbol->SetEnabled(false);
    tlbCalc->hide();
}

void TfmS857::AddValues(std::vector<double>& Values, int Channel, int Flag)
{
    if (Channel == 0) {
        // Raising the button in a run clears the offset. Pressing it again in the same run does
        // not bring a zero back: Take accepts a batch only while the curve is empty, so the offset
        // stays 0.
        if (cbInterpol->currentIndex() == kRawCodesItem || !sbZero->isChecked())
            FZero.Reset();
        else
            FZero.Take(Values, Line0->count() == 0);
        FZero.Subtract(Values);
    }
    TfmS357::AddValues(Values, Channel, Flag);
}

void TfmS857::InitExperiment(const tMySensor& Sensor)
{
    // The button is down when the experiment's value is 1 and up for any other number.
    sbZero->setChecked(Sensor.ParamInt(QStringLiteral("Zero"), 1) == 1);
    TfmS357::InitExperiment(Sensor);
}

void TfmS857::acToolsIntegralUpdate(tAction* Action)
{
    Action->SetEnabled(!bb0->isHidden() && LineMarker0->visible() && StaticMarker0->visible());
}

void TfmS857::acToolsIntegralExecute(QObject*)
{
    // The empty check also protects MarkedInterval, which cannot clamp to a curve without points.
    if (Line0->count() == 0 || !LineMarker0->visible() || !StaticMarker0->visible())
        return;
    const auto [a, b] = MarkedInterval();
    // Trapezoids up to the one that ends at b, which is left out as the tool has always done.
    double sum = 0;
    std::vector<double> xs, ys;
    // Flow 0, 2, 2, 0 at 0, 1, 2, 3 s with the markers on the ends gives the running sums 1 at 0.5
    // s and 3 at 1.5 s; the area shown is 3. With the markers on neighbouring points the loop does
    // not run, and the result is an empty curve and an area of 0.
    for (int i = a + 1; i < b; ++i) {
        const double x0 = Line0->x(i - 1), x1 = Line0->x(i);
        sum += (x1 - x0) * (Line0->y(i) + Line0->y(i - 1)) / 2;
        xs.push_back((x1 + x0) / 2);
        ys.push_back(sum);
    }
    SetLine1(xs, ys, QStringLiteral("Площадь = ") + FormatFloat(FFormatY, sum));
}

namespace {
const tSensorWindowRegistration registration("TfmS857", [](IMainServices* main) {
    return std::make_unique<TfmS857>(main);
});
} // namespace
