/*
 * Turns tool bar clicks and a repeating timer into text commands for a syringe pump, and turns the
 * value blocks that come back into evenly spaced chart points. Every command leaves through Send,
 * which shares FBusy with the diameter box so that one request or box is open at a time. The
 * direction buttons start and stop the timer, and each tick looks at them again to choose the
 * command. AddValues sets FStep before it hands the block to the base class, because PlacePoint
 * spaces the points with it.
 */
#include "sensors/decimal/J757FM.h"
#include "platform/Guard.h"
#include "platform/chart/Plot.h"
#include "services/UiPrompts.h"
#include "windows/DeviceText.h"
#include "windows/SensorWindowRegistry.h"

#include <QScopedValueRollback>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace {
const tSensorWindowRegistration registration("TfmJ757", [](IMainServices* main) {
    return std::make_unique<TfmJ757>(main);
});

// The block the device sends is taken to span this many seconds.
constexpr double BlockSpan = 0.1;
} // namespace

TfmJ757::TfmJ757(IMainServices* mainServices, QWidget* parent) : TfmDatChartMDI(mainServices, parent)
{
    SetDefaults(35000, 35000, 1000000, 0, 100.0);

    ToolBar1 = AddButtonBand(QStringLiteral("ToolBar1"));
    ToolButton1 = AddTextButton(*ToolBar1, "ToolButton1", QStringLiteral("0"), false);
    ToolButton2 = AddTextButton(*ToolBar1, "ToolButton2", QStringLiteral("v"), true);
    ToolButton3 = AddTextButton(*ToolBar1, "ToolButton3", QStringLiteral("^"), true);
    ToolButton4 = AddTextButton(*ToolBar1, "ToolButton4", QStringLiteral("d"), false);
    connect(ToolButton1, &QToolButton::clicked, this, GuardedSlot([this] { ToolButton1Click(); }));
    connect(ToolButton2, &QToolButton::clicked, this, GuardedSlot([this] { ToolButton2Click(ToolButton2); }));
    connect(ToolButton3, &QToolButton::clicked, this, GuardedSlot([this] { ToolButton3Click(ToolButton3); }));
    connect(ToolButton4, &QToolButton::clicked, this, GuardedSlot([this] { ToolButton4Click(); }));

    tm = new QTimer(this);
    tm->setObjectName(QStringLiteral("tm"));
    tm->setInterval(50);
    connect(tm, &QTimer::timeout, this, GuardedSlot([this] { tmTimer(); }));

    FMinX = 0;
    FMaxX = 20;
    BuildChart(QStringLiteral("V, мл"));
    SetMouseForm(std::make_unique<tLeftButtonReadout>());
    // ToolBar1 is not among the run's own controls: the pump is driven by hand while it measures.
    FRunMarkers = {LineMarker0};
    FKeepMarkerTags = true;
}

void TfmJ757::Send(const QByteArray& Command)
{
    // A command that arrives meanwhile is dropped, not stored; while a direction button stays
    // down, the next tick simply tries again.
    if (FBusy)
        return;
    const QScopedValueRollback<bool> busy(FBusy, true);
    SendCommand(Command, 0);
}

void TfmJ757::ToolButton1Click()
{
    Send("ZERO");
}

void TfmJ757::DirectionClick(QObject* Sender, QToolButton* Pressed, QToolButton* Other)
{
    if (!qobject_cast<QToolButton*>(Sender))
        return;
    // setChecked does not emit clicked, so raising the other button does not run its slot and
    // cannot stop the timer started below.
    if (Other->isChecked())
        Other->setChecked(false);
    tm->setInterval(50);
    if (Pressed->isChecked())
        tm->start();
    else
        tm->stop();
}

void TfmJ757::ToolButton2Click(QObject* Sender)
{
    DirectionClick(Sender, ToolButton2, ToolButton3);
}

void TfmJ757::ToolButton3Click(QObject* Sender)
{
    DirectionClick(Sender, ToolButton3, ToolButton2);
}

void TfmJ757::tmTimer()
{
    if (ToolButton2->isChecked())
        Send("DOWN");
    else if (ToolButton3->isChecked())
        Send("UP");
}

void TfmJ757::ToolButton4Click()
{
    if (FBusy)
        return;
    std::optional<QString> text;
    {
        // The rollback must end with this block: if FBusy were still true at the Send below, the
        // diameter would be dropped.
        const QScopedValueRollback<bool> busy(FBusy, true);
        text = Prompts().InputBox(QStringLiteral("Ввод данных"), QStringLiteral("Введите диаметр шприца, мм"),
                                  QStringLiteral("10"));
    }
    if (text)
        Send("DIAMETER=" + DeviceBytes(*text));
}

void TfmJ757::AddValues(std::vector<double>& Values, int Channel, int Flag)
{
    // An empty block has to leave here, since dividing by its size would make FStep infinite.
    if (Channel != 0 || Values.empty())
        return;
    // A block of 5 values gives 0.1 / 5 = 0.02 s per value; with FAvgCount at 10, PlacePoint then
    // puts the points 0.2 s apart.
    FStep = BlockSpan / double(Values.size());
    TfmDatChartMDI::AddValues(Values, Channel, Flag);
}

bool TfmJ757::PlacePoint(double Y)
{
    const int n = Line0->count();
    // FAvgCount is the group's size here: a group spans that many value steps.
    const double x = n == 0 ? 0.0 : Line0->x(n - 1) + FAvgCount * FStep;
    Line0->addXY(x, Y);
    return true;
}

void TfmJ757::ExportData(QStringList& Lines)
{
    ExportAllPoints(Lines, QStringLiteral("t, с\tV, мл"));
}
