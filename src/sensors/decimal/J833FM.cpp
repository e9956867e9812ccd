/*
 * Adds a level mode to the oscilloscope window and switches between the two with one button.
 * sbLevelClick has the level switch send the mode, then sets captions, limits, zero lines and
 * tools to match. After that Integrating decides the path of the data: blocks go either to the
 * inherited frame drawing or to AddLevels, which averages them per channel and scales the axes to
 * the newest point. The mode button is locked from OnStart to OnStop, so a run stays in one mode.
 */
#include "sensors/decimal/J833FM.h"
#include "platform/Action.h"
#include "platform/Guard.h"
#include "platform/chart/Axis.h"
#include "platform/chart/LineMarker.h"
#include "platform/chart/Plot.h"
#include "platform/chart/Series.h"
#include "windows/ChartPoints.h"
#include "windows/LevelSwitch.h"
#include "windows/MainServices.h"
#include "windows/SensorWindowRegistry.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

namespace {

const tSensorWindowRegistration registration("TfmJ833", [](IMainServices* main) {
    return std::make_unique<TfmJ833>(main);
});

} // namespace

TfmJ833::TfmJ833(IMainServices* mainServices, QWidget* parent) : TfmJ853(mainServices, parent)
{
    sbLevel = AddTextButton(*AddButtonBand(QStringLiteral("tbLevel")), "sbLevel", QStringLiteral("Интегрирование"), true);
    connect(sbLevel, &QToolButton::clicked, this, GuardedSlot([this] { sbLevelClick(); }));
    FLevel = std::make_unique<tLevelSwitch>(
        *this, *sbLevel, [this](const QByteArray& key, std::function<void(const QByteArray&, bool&)> handler) {
            RegisterPrefix(key, [handler](const QByteArray&, const QByteArray& answer, bool& handled) { handler(answer, handled); });
        });
}

TfmJ833::~TfmJ833() = default;

bool TfmJ833::Integrating() const
{
    // Also false while FLevel does not exist yet, so callers need no check of their own.
    return FLevel && FLevel->Integrating();
}

void TfmJ833::sbLevelClick()
{
    // ApplySettings below exchanges commands with the sensor, and the window may be destroyed
    // meanwhile; self then turns null and no member may be touched.
    const QPointer<TfmJ833> self(this);
    if (!FLevel->SendMode())
        return;
    const bool down = Integrating();
    chart::Axis& bottom = Line0->xAxis();
    chart::Axis& left = Line0->yAxis();
    if (down) {
        bottom.setCaption(QStringLiteral("t, c"));
        left.setCaption(QStringLiteral("д Б"));
        FMinX = 0;
        FMaxX = 20;
        FMinY = 20;
        FMaxY = 110;
    } else {
        // The frame length is worked out in 64 bits and cut to whole milliseconds: 1024 samples of
        // 100 us give 102400 / 1000 = 102.
        bottom.setCaption(QStringLiteral("t, мс"));
        left.setCaption(QStringLiteral("Значение"));
        FMinX = 0;
        // The frame's length in whole ms with the packet and period in force now.
        FMaxX = double((static_cast<long long>(FPacketSize) * FFreq) / 1000);
        FMinY = -0.5;
        FMaxY = 0.5;
    }
    for (chart::Axis* a : {&bottom, &left})
        a->setLabelsVisible(down);
    ZeroLine0->setVisible(!down);
    ZeroLine1->setVisible(!down);
    if (!down) {
        // The oscilloscope's set-up goes to the sensor again; it also decides the zero lines.
        ApplySettings();
        if (!self)
            return;
    }
    tbXAxis->setVisible(down);
    tbYAxis->setVisible(down);
    acToolsDumbProperties->SetVisible(!down);
    bottom.setMinMax(FMinX, FMaxX);
    left.setMinMax(FMinY, FMaxY);
    Line0->clear();
    Line1->clear();
    stbData->clearMessage();
    lbData->clear();
    lbData->hide();
}

void TfmJ833::SetYRange(double Min, double Max)
{
    if (!Integrating())
        return;
    TfmDatMeasureMDI::SetYRange(Min, Max);
    Line0->yAxis().setMinMax(FMinY, FMaxY);
}

void TfmJ833::AddValues(std::vector<double>& Values, int Channel, int Flag)
{
    if (!Integrating()) {
        TfmJ853::AddValues(Values, Channel, Flag);
        return;
    }
    // The channel is used as an index into the two averages, so other numbers must not get
    // through.
    if (Channel == 0 || Channel == 1)
        AddLevels(Values, Channel);
}

void TfmJ833::AddLevels(const std::vector<double>& Values, int Channel)
{
    chart::Series& line = Channel == 0 ? *Line0 : *Line1;
    tAveraging& averaging = FAveraging[Channel];
    // FFreq is a period in microseconds, here turned into seconds: 1000 becomes 0.001.
    const double period = FFreq * 0.001 * 0.001;
    for (double v : Values) {
        // Read before Feed, which also gets access to the current average setting, so that the
        // time below uses the size in force when the value came in.
        const int group = averaging.Count();
        double mean = 0;
        if (!averaging.Feed(v, mean, [this] { return AverageCount(); }))
            continue;
        // The number of points already on the line serves as the number of the group, so times run
        // on correctly only if the line was empty when the averaging started; OnStart sees to
        // both.
        const double x = tAveraging::MidGroupTime(line.count(), group, period);
        if (MainServices())
            PlaceByMeasuringMode(*MainServices(), Tag(), line, x, mean);
        else
            line.addXY(x, mean);
    }
    // Until the first group is complete there is no last point to scale to.
    if (line.count() == 0)
        return;
    AutoScaleX(&line, line.x(line.count() - 1));
    AutoScaleY(&line, line.y(line.count() - 1));
}

void TfmJ833::OnStart()
{
    // The inherited start overwrites the X limits with the frame length in milliseconds, for
    // example 102.3 for 1024 samples of 100 us, which would replace the 20 seconds of the level
    // mode.
    const double minX = FMinX, maxX = FMaxX, minY = FMinY, maxY = FMaxY;
    TfmJ853::OnStart();
    FMinX = minX;
    FMaxX = maxX;
    FMinY = minY;
    FMaxY = maxY;
    if (Integrating()) {
        Line0->xAxis().setMinMax(FMinX, FMaxX);
        Line0->yAxis().setMinMax(FMinY, FMaxY);
    }
    Line0->clear();
    Line1->clear();
    sbLevel->setEnabled(false);
    for (tAveraging& averaging : FAveraging)
        averaging.Start(FAvgCount);
}

void TfmJ833::OnStop()
{
    TfmJ853::OnStop();
    sbLevel->setEnabled(true);
}
