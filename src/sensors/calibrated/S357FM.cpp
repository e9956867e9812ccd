/*
 * Draws pressure against time and, once a run has ended, fits an exponential to the marked stretch
 * of the curve. Starting a run removes the old fit, hides the tool band and locks the range
 * selector; stopping brings the band back and unlocks the selector. The tool turns the markers'
 * point indices into an interval, takes logarithms so that the fit becomes a straight line, and
 * passes the result to SetLine1, which replaces the extra curve and its legend together. The range
 * selector acts through the two table commands, whose handlers in turn set the selector.
 */
#include "sensors/calibrated/S357FM.h"
#include "platform/Action.h"
#include "platform/ActionList.h"
#include "platform/Guard.h"
#include "platform/chart/Axis.h"
#include "platform/chart/LineMarker.h"
#include "platform/chart/Plot.h"
#include "platform/chart/Series.h"
#include "processing/core/LeastSquares.h"
#include "services/UiPrompts.h"
#include "windows/LegendBox.h"
#include "windows/SensorWindowRegistry.h"

#include <QComboBox>
#include <QToolBar>
#include <algorithm>
#include <cmath>

namespace {
// The fit's formula for the legend, its numbers rounded to three significant digits.
QString FitLegend(double PInf, double P0, double Tau)
{
    return QStringLiteral("P = ") + FormatSignificant(3, PInf) + QLatin1Char('+') + FormatSignificant(3, P0 - PInf) +
           QStringLiteral("·exp(-t/") + FormatSignificant(3, Tau) + QLatin1Char(')');
}
} // namespace

TfmS357::TfmS357(IMainServices* mainServices, QWidget* parent)
    : TfmUnknown(mainServices, parent)
{
    setObjectName(QStringLiteral("fmS357"));

    chart::Axis& left = Plot0->leftAxis();
    left.setCaption(QStringLiteral("P, кПа"));
    left.setTickCount(16);
    left.setMinMax(50, 200);

    Line1 = &Plot0->addSeries(QStringLiteral("Line1"));
    Line1->setPen(QPen(QColor(255, 0, 255), 2));
    Line1->setPointsVisible(false);
    Plot0->setOnDrawEnd([this](QPainter& painter, QRect field) { Plot0DrawEnd(painter, field); }, true);

    acToolsHyperbol = alTools->Add(QStringLiteral("acToolsHyperbol"), QStringLiteral("&Экспонента..."),
                                   QStringLiteral("Провести экспоненту в заданном интервале"));
    acToolsHyperbol->OnExecute = [this](QObject* sender) { acToolsHyperbolExecute(sender); };
    tlbCalc = AddButtonBand(QStringLiteral("tlbCalc"));
    tlbCalc->addAction(acToolsHyperbol);
    tlbCalc->hide();

    cbRange = new QComboBox(cbMDI);
    cbRange->setObjectName(QStringLiteral("cbRange"));
    cbRange->addItems({QStringLiteral("0..200 кПа"), QStringLiteral("0..20 кПа")});
    cbRange->setCurrentIndex(0);
    // The activated signal comes from the user's choice and not from setCurrentIndex, so the table
    // handlers can move the selector without starting a table command again.
    connect(cbRange, &QComboBox::activated, this, GuardedSlot([this](int) { cbRangeChange(); }));
    AddBand(cbRange);
    cbRange->hide();
}

void TfmS357::Init()
{
    TfmUnknown::Init();
    if (FModelCode == QLatin1String("S757"))
        cbRange->show();
}

void TfmS357::OnStart()
{
    // The fit belongs to the curve it was made on.
    SetLine1({}, {}, QString());
    tlbCalc->hide();
    cbRange->setEnabled(false);
    TfmUnknown::OnStart();
}

void TfmS357::OnStop()
{
    TfmUnknown::OnStop();
    tlbCalc->setEnabled(true);
    tlbCalc->show();
    cbRange->setEnabled(true);
}

void TfmS357::cbRangeChange()
{
    // The two ranges are the sensor's two tables: the base one and the user's.
    if (cbRange->currentIndex() == 0)
        acTableBase->Execute();
    else if (cbRange->currentIndex() == 1)
        acTableUser->Execute();
}

void TfmS357::acTableUserExecute(QObject* Sender)
{
    TfmUnknown::acTableUserExecute(Sender);
    cbRange->setCurrentIndex(1);
}

void TfmS357::acTableBaseExecute(QObject* Sender)
{
    TfmUnknown::acTableBaseExecute(Sender);
    cbRange->setCurrentIndex(0);
}

std::pair<int, int> TfmS357::MarkedInterval() const
{
    // Callers rule out an empty curve first: last would be -1, and std::clamp needs a lower bound
    // that is not above the upper one. Tags 40 and 12 on a curve of 30 points give the interval
    // 12..29.
    const int last = Line0->count() - 1;
    const int a = std::clamp(std::min(LineMarker0->tag(), StaticMarker0->tag()), 0, last);
    const int b = std::clamp(std::max(LineMarker0->tag(), StaticMarker0->tag()), 0, last);
    return {a, b};
}

void TfmS357::acToolsHyperbolExecute(QObject*)
{
    if (Line0->count() == 0) {
        Prompts().Message(tMsgKind::Warning, 20000, QStringLiteral("Недостаточно данных для проведения экспоненты"));
        return;
    }
    if (!LineMarker0->visible() || !StaticMarker0->visible()) {
        Prompts().Message(tMsgKind::Warning, 20000, QStringLiteral("Выберите интервал для проведения экспоненты"));
        return;
    }
    const auto [a, b] = MarkedInterval();
    // The curve settles towards its last value, whatever part of it is marked.
    const double pInf = Line0->y(Line0->count() - 1);
    const double p0 = Line0->y(a);
    const double t0 = Line0->x(a);
    const double step = p0 - pInf;

    // ln((P − P∞) / (P0 − P∞)) = −(t − t0) / τ: a line through the origin. Points on the far side
    // of P∞ (and P∞ itself) have no logarithm and are left out; with P0 = P∞ nothing is left.
    std::vector<double> xs, ys;
    if (step != 0 && std::isfinite(step)) {
        for (int i = a; i <= b; ++i) {
            const double r = (Line0->y(i) - pInf) / step;
            if (r > 0 && std::isfinite(r)) {
                // Time is counted backwards from t0, so the slope A comes out as +1/τ. With P0 =
                // 100, P∞ = 20 and P = 49.4 one second after t0, r is about 0.368 and its
                // logarithm about -1: the pair (-1, -1), hence τ = 1 s.
                xs.push_back(t0 - Line0->x(i));
                ys.push_back(std::log(r));
            }
        }
    }
    double A = 0, B = 0, dA = 0, dB = 0;
    if (!CalcLeastSquares(xs, ys, 2, A, B, dA, dB) || !std::isfinite(A)) {
        // An earlier fit goes too, so that its curve and formula are not taken for the result of
        // this attempt.
        SetLine1({}, {}, QString());
        Prompts().Message(tMsgKind::Warning, 20001,
                          QStringLiteral("Невозможно вычислить коэффициенты кривой.\r\nПричина: Недостаточно данных."));
        return;
    }
    std::vector<double> fitX, fitY;
    // All points of the interval get a fitted value, also those that had no logarithm. At t0 the
    // exponent is 0 and the value is P0, so the fit starts on the measured curve.
    for (int i = a; i <= b; ++i) {
        const double t = Line0->x(i);
        fitX.push_back(t);
        fitY.push_back(pInf + std::exp(A * (t0 - t)) * step);
    }
    SetLine1(fitX, fitY, FitLegend(pInf, p0, 1.0 / A));
}

void TfmS357::SetLine1(const std::vector<double>& Xs, const std::vector<double>& Ys, const QString& Legend)
{
    // The lock keeps the series from asking for a redraw while it is empty or still carries the
    // old legend.
    Line1->setLockInvalidate(true);
    Line1->clear();
    Line1->addXY(Xs, Ys);
    Line1->setLegend(Legend);
    Line1->setLockInvalidate(false);
    // The legend box changes with the text alone, so the chart is drawn again in any case.
    Plot0->replot();
}

void TfmS357::Plot0DrawEnd(QPainter& Painter, const QRect& Field)
{
    DrawLegendClearOfData(*Plot0, Painter, Field, eLegendRows::WithLegend);
}

namespace {
// Constructing this object at program start enters the class name and its factory in the registry;
// nothing else here refers to it.
const tSensorWindowRegistration registration("TfmS357", [](IMainServices* main) {
    return std::make_unique<TfmS357>(main);
});
} // namespace
