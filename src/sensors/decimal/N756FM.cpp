/*
 * Configures the shared three-axis window for angular rate and adds stored curve visibility,
 * marker following and an area sum. The base class gets its captions and read-out style at
 * construction. The sum runs from the action, which insists on both markers, to IntegralText,
 * which integrates the shown curves between the points those markers stand on.
 */
#include "sensors/decimal/N756FM.h"
#include "platform/Action.h"
#include "platform/ActionList.h"
#include "platform/Guard.h"
#include "platform/chart/LineMarker.h"
#include "platform/chart/Series.h"
#include "services/FormatFloat.h"
#include "services/UiPrompts.h"
#include "windows/MarkerReadout.h"
#include "windows/MySensor.h"
#include "windows/SensorWindowRegistry.h"

#include <QToolBar>
#include <QToolButton>

namespace {
const tSensorWindowRegistration registration("TfmN756", [](IMainServices* main) {
    return std::make_unique<TfmN756>(main);
});

// Indexed by position in Lines(), so the order must match the curves and there can be no more than
// four.
const char* const SumLabels[] = {"Sum(wx)=", "Sum(wy)=", "Sum(wz)=", "Sum(w)="};
} // namespace

// The status bar takes the whole marker read-out.
TfmN756::TfmN756(IMainServices* mainServices, QWidget* parent)
    : TfmThreeAxisMDI(mainServices, parent,
                      tThreeAxisForm::Of(QStringLiteral("TfmN756"), QStringLiteral("Гироскоп"), QStringLiteral("w"),
                                         QString(), QString(), QStringLiteral("Угл. скорость"),
                                         tMultiCurveReadout::tStatus::Whole))
{
    // Built but not offered: neither a button nor a key reaches it.
    acToolsIntegral = alTools->Add(QStringLiteral("acToolsIntegral"), QStringLiteral("&Интеграл..."),
                                   QStringLiteral("Вычислить площадь под кривой"));
    acToolsIntegral->OnExecute = [this](QObject* sender) { acToolsIntegralExecute(sender); };
    acToolsIntegral->SetVisible(false);
    tbToolsIntegral = new QToolButton(tbMDI);
    tbToolsIntegral->setObjectName(QStringLiteral("tbToolsIntegral"));
    tbToolsIntegral->setDefaultAction(acToolsIntegral);
    tbToolsIntegral->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // A tool bar shows or hides an added widget through the action addWidget returns, so
    // visibility is set there and not on the button.
    tbMDI->addWidget(tbToolsIntegral)->setVisible(false);

    AddModeSwitch(ModeRow());
}

void TfmN756::InitExperiment(const tMySensor& Sensor)
{
    const std::vector<chart::Series*> lines = Lines();
    // Curve 2 reads "Line2_Active"; a missing entry counts as 1 and shows the curve. This precedes
    // the base call, which therefore starts with the visibility already set.
    for (size_t i = 0; i < lines.size(); ++i)
        lines[i]->setShown(Sensor.ParamInt(QStringLiteral("Line%1_Active").arg(i), 1) != 0);
    TfmThreeAxisMDI::InitExperiment(Sensor);
}

void TfmN756::SyncStaticMarker(const tMarkerMoved& Source)
{
    Readout().SyncStaticMarker(*this, Source);
}

void TfmN756::SyncLineMarker(const tMarkerMoved& Source)
{
    Readout().SyncLineMarker(*this, Source);
}

QString TfmN756::IntegralText() const
{
    // The tags are point indices and are passed on unsorted: a line marker at 40 and a static one
    // at 10 give a = 40, b = 10.
    const int a = LineMarker0->tag(), b = StaticMarker0->tag();
    const std::vector<chart::Series*> lines = Lines();
    QString text;
    // Hidden curves are skipped but still counted, so labels stay matched: with curves 0 and 3
    // shown, the text has "Sum(wx)=" and "Sum(w)=". With none shown it is empty.
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i]->shown())
            text += QLatin1String(SumLabels[i])
                    + FormatFloat(QStringLiteral("0.00"), TrapezoidSum(tChartSeriesView(*lines[i]), a, b))
                    + QStringLiteral("\r\n");
    return text;
}

void TfmN756::acToolsIntegralExecute(QObject*)
{
    if (!LineMarker0->visible() || !StaticMarker0->visible()) {
        Prompts().Message(tMsgKind::Warning, 20001, QStringLiteral("Выберите интервал для интегрирования"));
        return;
    }
    Prompts().Message(tMsgKind::Information, 20002, IntegralText());
}
