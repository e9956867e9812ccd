/*
 * Supplies the design and the read-out of a window with two stacked plots, while the two-channel
 * base does the rest. The design is built once and given to the base constructor; range changes
 * and clicks then work on the plots made from it.
 */
#include "sensors/calibrated/S977FM.h"
#include "platform/chart/Axis.h"
#include "platform/chart/LineMarker.h"
#include "platform/chart/Plot.h"
#include "platform/chart/Series.h"
#include "windows/SensorWindowRegistry.h"

#include <QToolBar>

const tTwoChannelDesign& TfmS977::FormDesign()
{
    // A function-local static is built on the first call and lives until the program ends, so the
    // returned reference stays valid for the base class.
    static const tTwoChannelDesign design = [] {
        const tTwoChannelAxis time{QStringLiteral("t, с"), 0, 20};
        tTwoChannelDesign s;
        s.SelectWord = "SRC_CHANNEL";
        s.Views = tTwoChannelDesign::tViews::StackedPlots;
        s.Plots = {{QStringLiteral("PlotF"), QStringLiteral("LineF"), QStringLiteral("F"),
                    {QStringLiteral("P, мм рт. ст."), 0, 15000, 6, QStringLiteral("###0.##")}, time},
                   {QStringLiteral("PlotX"), QStringLiteral("LineX"), QStringLiteral("X"),
                    {QStringLiteral("Давление"), -15, 15, 7, QStringLiteral("###0.0#")}, time}};
        s.ChannelItems = {QStringLiteral("Абсолютное давление"), QStringLiteral("Пульсации")};
        s.ChannelItem = 0;
        s.Channel1Format = QString(); // the general format
        return s;
    }();
    return design;
}

TfmS977::TfmS977(IMainServices* mainServices, QWidget* parent) : TfmTwoChannelMDI(FormDesign(), mainServices, parent)
{
    setObjectName(QStringLiteral("fmS977"));
    tbYAxis->hide();
}

// Channel 0 addresses the upper plot and any other selection the lower one.
void TfmS977::SetYRange(double Min, double Max)
{
    (SelectedChannel() == 0 ? Plot0 : Plot1)->leftAxis().setMinMax(Min, Max);
}

void TfmS977::ShowReadout(int G, Qt::MouseButton Button)
{
    // The two curves can differ in length; an index that one of them lacks gives no read-out.
    if (G >= Line0->count() || G >= Line1->count())
        return;
    const tPlotMarkers* time = MarkersOf(Plot0);
    // With the moving marker at 7 s and the fixed one at 5 s the status shows 2 s. A left click
    // labels the point with its own 7 s, while another button puts the difference in the label
    // too.
    const QStringList status = PointItems(G, time->Moving->position() - time->Static->position());
    SetReadout(Button == Qt::LeftButton ? PointItems(G, Line0->x(G)) : status, status);
}

namespace {
const tSensorWindowRegistration registration("TfmS977", [](IMainServices* main) {
    return std::make_unique<TfmS977>(main);
});
} // namespace
