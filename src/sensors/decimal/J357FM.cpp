/*
 * Drives a motor and plots its position. A checked direction button keeps the timer running, and
 * each tick sends one step whose answer, through OnStep, decides whether stepping goes on.
 * Readiness is asked before the timer starts and before the button's zero command, and a run stops
 * the timer and disables the buttons. During a run each new point also feeds the dependency plot.
 * Marker read-outs, from a click here or from another window, measure against the fixed marker's
 * point given by StaticY.
 */
#include "sensors/decimal/J357FM.h"
#include "platform/Guard.h"
#include "platform/chart/Plot.h"
#include "windows/DeviceText.h"
#include "windows/MainServices.h"
#include "windows/MarkerReadout.h"
#include "windows/MarkerSet.h"
#include "windows/MySensor.h"
#include "windows/SensorWindowRegistry.h"

#include <QLabel>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace {
const tSensorWindowRegistration registration("TfmJ357", [](IMainServices* main) {
    return std::make_unique<TfmJ357>(main);
});
} // namespace

void tMotorMouseForm::MouseUp(TfmDatChartMDI& Window, Qt::MouseButton Button, double X, double)
{
    tMarkerSet& markers = *Window.Markers;
    // No index means there is nothing to show, as on an empty line, and the label and status stay
    // as they were.
    const std::optional<int> k = PlaceMarkers(Window, Button, X, true);
    if (!k)
        return;
    const double x = Window.Line0->x(*k);
    const double y = Window.Line0->y(*k);
    const double xs = markers.StaticMarker0->position();
    const tReadout r = markers.Readout();
    // The cast is unchecked. It holds because TfmJ357 installs this form on itself; on another
    // window type it would be undefined behaviour.
    const double ys = static_cast<TfmJ357&>(Window).StaticY();
    // The first line, like the right button's, is the distance from the fixed marker.
    markers.SetLabel(QLatin1Char(' ') + r.XCaption + QStringLiteral(" = ") + r.fx(x - xs) + QStringLiteral("\r\n ")
                     + r.YCaption + QStringLiteral(" = ") + r.fy(y) + QStringLiteral("\r\nd") + r.XCaption
                     + QStringLiteral(" = ") + r.fx(x - xs) + QStringLiteral("\r\nd") + r.YCaption
                     + QStringLiteral(" = ") + r.fy(y - ys));
    markers.SetStatus(r.StatusText(y));
    Window.PostMarkerMoved(*markers.LineMarker0);
}

TfmJ357::TfmJ357(IMainServices* mainServices, QWidget* parent) : TfmDatChartMDI(mainServices, parent)
{
    SetDefaults(100000, 100000, 500000, 0, 20);
    FMinX = 0;
    FMaxX = 10;
    FTakesValueRange = true;
    // Groups of one value: each sample becomes a point of its own. The field is hidden, so the
    // user has no way to change this here.
    edAVG->setText(QStringLiteral("1"));
    edAVG->hide();

    ToolBar1 = AddButtonBand(QStringLiteral("ToolBar1"));
    ToolButton1 = AddTextButton(*ToolBar1, "ToolButton1", QStringLiteral("> 0 <"), false);
    ToolButton2 = AddTextButton(*ToolBar1, "ToolButton2", QStringLiteral("Назад"), true);
    ToolButton3 = AddTextButton(*ToolBar1, "ToolButton3", QStringLiteral("Вперед"), true);
    connect(ToolButton1, &QToolButton::clicked, this, GuardedSlot([this] { ToolButton1Click(); }));
    connect(ToolButton2, &QToolButton::clicked, this, GuardedSlot([this] { ToolButton2Click(ToolButton2); }));
    connect(ToolButton3, &QToolButton::clicked, this, GuardedSlot([this] { ToolButton3Click(ToolButton3); }));

    tm = new QTimer(this);
    tm->setObjectName(QStringLiteral("tm"));
    tm->setInterval(100);
    connect(tm, &QTimer::timeout, this, GuardedSlot([this] { tmTimer(); }));

    BuildChart(QStringLiteral("Х, мм"));
    SetMouseForm(std::make_unique<tMotorMouseForm>());
    FRunMarkers = {LineMarker0, StaticMarker0};

    RegisterExact("MIN_VALUE=?", &TfmJ357::OnGetMinValue);
    RegisterExact("MAX_VALUE=?", &TfmJ357::OnGetMaxValue);
    // Both directions share one handler, since the acknowledgement is judged the same way
    // whichever step was sent.
    RegisterExact("STEP=+", &TfmJ357::OnStep);
    RegisterExact("STEP=-", &TfmJ357::OnStep);
    RegisterExact("READY=?", &TfmJ357::OnGetReady);
    for (const char* key : {"LIMIT=?", "STEPS=?", "HALL=?", "SPEED=?"})
        RegisterExact(key, &TfmJ357::OnGetParamValue);
}

void TfmJ357::Init()
{
    TfmDatChartMDI::Init();
    SendCommand("INIT", 0);
}

void TfmJ357::InitExperiment(const tMySensor& Sensor)
{
    TfmDatChartMDI::InitExperiment(Sensor);
    // A sensor description without GOTO_ZERO counts as 1, so INIT is sent before the experiment
    // unless the parameter holds another value.
    if (Sensor.ParamInt(QStringLiteral("GOTO_ZERO"), 1) == 1)
        SendCommand("INIT", 0);
}

bool TfmJ357::IsReady()
{
    return AskReady();
}

void TfmJ357::OnStep(const QByteArray&, const QByteArray& Answer, bool& Handled)
{
    // Set for a bad answer as well: it records that an answer reached this handler, which tmTimer
    // checks once the send returns.
    FStepAnswered = true;
    if (!IsHubAcknowledgement(Answer))
        StopStepping();
    Handled = true;
}

// setChecked does not emit clicked, so releasing the buttons here does not run DirectionClick
// again. The timer therefore has to be stopped explicitly.
void TfmJ357::StopStepping()
{
    tm->stop();
    ToolButton2->setChecked(false);
    ToolButton3->setChecked(false);
}

// A checkable button has already changed its state when clicked arrives, so Pressed shows the new
// one. The opposite button is released first, then the sensor is asked, but only for a button that
// went down. If it is not ready, the button springs back and the timer stops. With "Вперед" down,
// a click on "Назад" thus releases the former and, if the sensor is ready, the ticks send
// "STEP=-".
void TfmJ357::DirectionClick(QObject*, QToolButton* Pressed, QToolButton* Other)
{
    if (Other->isChecked())
        Other->setChecked(false);
    if (Pressed->isChecked() && !IsReady())
        Pressed->setChecked(false);
    if (Pressed->isChecked())
        tm->start();
    else
        tm->stop();
}

void TfmJ357::ToolButton2Click(QObject* Sender)
{
    DirectionClick(Sender, ToolButton2, ToolButton3);
}

void TfmJ357::ToolButton3Click(QObject* Sender)
{
    DirectionClick(Sender, ToolButton3, ToolButton2);
}

void TfmJ357::tmTimer()
{
    // A tick inside the box of an earlier step's error sends nothing more.
    if (FStepping || !tm->isActive())
        return;
    QByteArray step;
    if (ToolButton2->isChecked())
        step = "STEP=-";
    else if (ToolButton3->isChecked())
        step = "STEP=+";
    else
        return;
    // Must be cleared before the send: OnStep sets it while SendCommand runs, and a value left
    // from the previous step would hide a missing answer.
    FStepAnswered = false;
    {
        // Puts the flag back to false even if SendCommand throws; otherwise each later tick would
        // return at once and the motor could not be stepped again.
        const QScopedValueRollback<bool> stepping(FStepping, true);
        SendCommand(step, 0);
    }
    // A step whose answer reached no handler (an error text, a refused request) was not
    // acknowledged either.
    if (!FStepAnswered)
        StopStepping();
}

void TfmJ357::ToolButton1Click()
{
    // The motor's stepping ends before ZERO goes out. Since setChecked emits no click, the handler
    // is called by hand, and with the button up it stops the timer.
    if (ToolButton2->isChecked()) {
        ToolButton2->setChecked(false);
        ToolButton2Click(ToolButton2);
    } else if (ToolButton3->isChecked()) {
        ToolButton3->setChecked(false);
        ToolButton3Click(ToolButton3);
    }
    if (IsReady())
        SendCommand("ZERO", 0);
}

void TfmJ357::OnStart()
{
    TfmDatChartMDI::OnStart();
    StaticMarker0->setPosition(0);
    // Tag 0 is a point index: StaticY then measures from the first point of the run as soon as
    // there is one.
    StaticMarker0->setTag(0);
    tm->stop();
    for (QToolButton* b : {ToolButton1, ToolButton2, ToolButton3})
        b->setEnabled(false);
}

void TfmJ357::OnStop()
{
    for (QToolButton* b : {ToolButton1, ToolButton2, ToolButton3})
        b->setEnabled(true);
    TfmDatChartMDI::OnStop();
    // The carriage is sent to zero after the base has ended the run, here without the readiness
    // question that the button asks.
    SendCommand("ZERO", 0);
}

void TfmJ357::AddValues(std::vector<double>& Values, int Channel, int Flag)
{
    if (Channel != 0)
        return;
    // The count before the base's work marks where the new points begin. With 10 points before and
    // 13 after, the positions at 10, 11 and 12 are handed on, and a block that adds no point hands
    // on nothing.
    const int before = Line0->count();
    TfmDatChartMDI::AddValues(Values, Channel, Flag);
    for (int i = before; i < Line0->count(); ++i)
        MainServices()->DependencySetX(Line0->y(i));
}

// The tag wins while it is a valid index. Otherwise, say a tag of 25 on a line of 20 points, the
// point nearest the marker's position is used. An empty line gives 0, so differences against it
// equal the plain value.
double TfmJ357::StaticY() const
{
    const int n = Line0->count();
    if (n == 0)
        return 0;
    const int k = StaticMarker0->tag();
    if (k >= 0 && k < n)
        return Line0->y(k);
    return Line0->y(NearestIndex(*Line0, StaticMarker0->position()).value_or(0));
}

void TfmJ357::ExportData(QStringList& Lines)
{
    ExportAllPoints(Lines, QStringLiteral("t, с\tX, мм"));
}

void TfmJ357::SyncStaticMarker(const tMarkerMoved& Source)
{
    Markers->SyncStaticMarker(Source);
}

// The other window's position is matched to the nearest point of this line, whose X may differ
// from it. Unlike MouseUp, this method posts no marker message of its own, so the windows do not
// answer each other in turn.
void TfmJ357::SyncLineMarker(const tMarkerMoved& Source)
{
    const std::optional<int> k = NearestIndex(*Line0, Source.Position);
    if (!k)
        return;
    Markers->PutLineMarker(*k);
    const double x = Line0->x(*k);
    const double y = Line0->y(*k);
    const tReadout r = Markers->Readout();
    Markers->SetLabel(r.PointText(x, y, StaticMarker0->position()) + QStringLiteral("\r\nd") + r.YCaption
                      + QStringLiteral(" = ") + r.fy(y - StaticY()));
    Markers->SetStatus(r.StatusText(y));
}
