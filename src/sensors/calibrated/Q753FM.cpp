/*
 * Draws two channels as two lines on one plot against time, with the form described to the
 * two-channel base by a design table. Range answers arrive per channel and are merged into the
 * single value axis once both channels have reported. The status line and the marker readout share
 * ValueItems, which formats both values and their difference.
 */
#include "sensors/calibrated/Q753FM.h"
#include "platform/chart/LineMarker.h"
#include "platform/chart/Plot.h"
#include "platform/chart/Series.h"
#include "services/FormatFloat.h"
#include "windows/SensorWindowRegistry.h"

#include <algorithm>

const tTwoChannelDesign& TfmQ753::FormDesign()
{
    // Built on the first call and kept until the program ends, so the reference handed to the base
    // constructor stays valid. A static local also does not depend on the window's members, which
    // do not exist yet at that point.
    static const tTwoChannelDesign design = [] {
        tTwoChannelDesign s;
        s.SelectWord = "SUBCHANNEL";
        s.Views = tTwoChannelDesign::tViews::OnePlot;
        s.Plots = {{QStringLiteral("Plot0"), QStringLiteral("Line0"), QStringLiteral("0"),
                    {QStringLiteral("a, °"), 0, 3600, 10, QStringLiteral("###0.##")}, {QStringLiteral("t, c"), 0, 20, 11}}};
        s.SecondSeries = QStringLiteral("Line1");
        s.ChannelItems = {QStringLiteral("Канал 1"), QStringLiteral("Канал 2")};
        s.ChannelItem = -1;
        s.InitStep = tTwoChannelDesign::tInitStep::Calibrated;
        s.Time = tTwoChannelDesign::tTime::BlockMiddle;
        s.SumsWithoutAveraging = true;
        s.AnnounceMarkers = true;
        s.ButtonAction = tTwoChannelDesign::tButton::WriteOwnLine;
        s.PostMarkersSync = true;
        return s;
    }();
    return design;
}

TfmQ753::TfmQ753(IMainServices* mainServices, QWidget* parent) : TfmTwoChannelMDI(FormDesign(), mainServices, parent)
{
    setObjectName(QStringLiteral("fmQ753"));
    ClearReceived();
}

void TfmQ753::ClearReceived()
{
    std::fill(std::begin(FMinReceived), std::end(FMinReceived), false);
    std::fill(std::begin(FMaxReceived), std::end(FMaxReceived), false);
}

// After a mode answer, bounds reported earlier no longer count: the merge waits until both
// channels have answered again.
void TfmQ753::OnModeAnswered()
{
    ClearReceived();
}

void TfmQ753::OnRangeStored(int Channel, bool Max)
{
    // Channel is 0 or 1 whatever number the sensor named.
    bool* received = Max ? FMaxReceived : FMinReceived;
    // Minima and maxima are tracked apart, so one pair can be merged while the other is
    // incomplete. With FMaxY at 180 and FChannel1Max at 360, the first channel's answer only sets
    // its flag; the second's raises FMaxY to 360.
    received[Channel == 0 ? 0 : 1] = true;
    if (!received[0] || !received[1])
        return;
    // The one value axis covers both channels' ranges.
    if (Max)
        FMaxY = std::max(FChannel1Max, FMaxY);
    else
        FMinY = std::min(FChannel1Min, FMinY);
}

// The channel is ignored because both lines share the one axis.
void TfmQ753::ApplyChannelRange(int)
{
    SetYRange(FMinY, FMaxY);
}

// The difference keeps its sign: values 30 and 45 give -15.
QStringList TfmQ753::ValueItems(double Value0, double Value1) const
{
    return {
        QStringLiteral("1) ") + YCaption(Line0) + QStringLiteral(" = ") + FormatFloat(FFormatY, Value0),
        QStringLiteral("2) ") + YCaption(Line1) + QStringLiteral(" = ") + FormatFloat(FFormatY, Value1),
        QStringLiteral("(1) - (2)=") + FormatFloat(FFormatY, Value0 - Value1),
    };
}

std::optional<QString> TfmQ753::StatusLine() const
{
    // Without this test an empty line would be read at index -1. Each line then gives its own last
    // point, so the two values can belong to different time steps when one line is longer.
    if (Line0->count() == 0 || Line1->count() == 0)
        return std::nullopt;
    return ValueItems(Line0->y(Line0->count() - 1), Line1->y(Line1->count() - 1)).join(QLatin1Char('\t'))
           + QString(8, QLatin1Char(' '));
}

void TfmQ753::ShowReadout(int G, Qt::MouseButton)
{
    // The same index is read from both lines, so it must exist in each: with 5 and 4 points, index
    // 4 leaves the readout as it was.
    if (G >= Line0->count() || G >= Line1->count())
        return;
    const chart::LineMarker* fixed = MarkersOf(Plot0)->Static;
    QStringList items = ValueItems(Line0->y(G), Line1->y(G));
    // Time is counted from the fixed marker: a point at 7.5 with the marker at 5 shows 2.5, and
    // points before the marker come out negative.
    items << XCaption(Line0) + QStringLiteral(" = ") + FormatFloat(FFormatX, Line0->x(G) - fixed->position());
    SetReadout(items, items);
}

namespace {
const tSensorWindowRegistration registration("TfmQ753", [](IMainServices* main) {
    return std::make_unique<TfmQ753>(main);
});
} // namespace
