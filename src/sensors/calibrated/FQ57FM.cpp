/*
 * Supplies the two-channel window with the data of a force and displacement stand and adds no
 * behaviour of its own. FormDesign builds the table once, and the constructor passes it to the
 * base, which does the plotting, marker and sub-channel work from it.
 */
#include "sensors/calibrated/FQ57FM.h"
#include "windows/SensorWindowRegistry.h"

const tTwoChannelDesign& TfmFQ57::FormDesign()
{
    static const tTwoChannelDesign design = [] {
        // These axis descriptions are reused: force is the left axis of both F(X) and F(t),
        // displacement the bottom axis of F(X) and the left one of X(t). A change here alters two
        // plots at once and keeps their ranges alike.
        const tTwoChannelAxis force{QStringLiteral("F, Н"), 0, 15000, 6, QStringLiteral("###0.##")};
        const tTwoChannelAxis displacement{QStringLiteral("X, мм"), -15, 15, 7, QStringLiteral("###0.0#")};
        const tTwoChannelAxis time{QStringLiteral("t, с"), 0, 20};
        tTwoChannelDesign s;
        s.SelectWord = "SRC_CHANNEL";
        s.Views = tTwoChannelDesign::tViews::XYNotebook;
        s.Plots = {{QStringLiteral("PlotFX"), QStringLiteral("LineFX"), QStringLiteral("FX"), force, displacement},
                   {QStringLiteral("PlotF"), QStringLiteral("LineF"), QStringLiteral("F"), force, time},
                   {QStringLiteral("PlotX"), QStringLiteral("LineX"), QStringLiteral("X"), displacement, time}};
        s.PageCaptions = {QStringLiteral("F(X)"), QStringLiteral("F(t); X(t)")};
        s.ChannelItems = {QStringLiteral("Усилие"), QStringLiteral("Перемещение")};
        s.ChannelItem = 0;
        s.Channel1Format = QString(); // the general format
        s.AnnounceMarkers = true;
        s.ButtonAction = tTwoChannelDesign::tButton::WriteXY;
        s.PostMarkersSync = true;
        // The 0 to 15 given here is only the positive half of the -15 to 15 that the displacement
        // axes start with.
        s.Channel1Limits = tTwoChannelDesign::tLimitKeys{QStringLiteral("X_MIN"), 0, QStringLiteral("X_MAX"), 15.0};
        return s;
    }();
    return design;
}

TfmFQ57::TfmFQ57(IMainServices* mainServices, QWidget* parent) : TfmTwoChannelMDI(FormDesign(), mainServices, parent)
{
    setObjectName(QStringLiteral("fmFQ57"));
}

namespace {
const tSensorWindowRegistration registration("TfmFQ57", [](IMainServices* main) {
    return std::make_unique<TfmFQ57>(main);
});
} // namespace
