/*
 * A mouse click and a marker move from another window are both reduced to one point index on
 * Line0, and that index then reads the value of each curve. Values are matched by index and not by
 * time, so the curves have to be filled in step with Line0. The moving marker's tag keeps its
 * index, which a later right click in the margin reads back. The distance text uses the fixed
 * marker's current position, so that marker must be moved before the text is built.
 */
#include "windows/MultiCurveReadout.h"
#include "platform/chart/Axis.h"
#include "platform/chart/LineMarker.h"
#include "platform/chart/Series.h"
#include "windows/MarkerSet.h"

#include <QToolButton>

tMultiCurveReadout::tMultiCurveReadout(std::vector<tReadoutCurve> Curves, tStatus Status)
    : FCurves(std::move(Curves)), FStatus(Status)
{
}

QString tMultiCurveReadout::ValuesAt(const TfmDatChartMDI& Window, int Index) const
{
    const tReadout r = Window.Markers->Readout();
    QString text;
    for (const tReadoutCurve& c : FCurves)
        if (c.Line->shown() && Index >= 0 && Index < c.Line->count())
            text += c.Prefix + r.fy(c.Line->y(Index)) + QStringLiteral("\r\n");
    return text;
}

QString tMultiCurveReadout::NewestValues(const TfmDatChartMDI& Window) const
{
    const tReadout r = Window.Markers->Readout();
    QString text;
    for (const tReadoutCurve& c : FCurves)
        if (c.Line->shown() && c.Line->count() > 0)
            text += c.Prefix + r.fy(c.Line->y(c.Line->count() - 1)) + QLatin1Char('\t');
    return text;
}

QString tMultiCurveReadout::PositionText(const TfmDatChartMDI& Window, double X) const
{
    const tReadout r = Window.Markers->Readout();
    // The distance is signed: with the fixed marker at 2, X = 5 gives 3 and X = 1 gives -1.
    const double fixed = Window.StaticMarker0->position();
    return r.XCaption + QStringLiteral(" = ") + r.fx(X) + QStringLiteral("\r\nd") + r.XCaption + QStringLiteral(" = ")
           + r.fx(X - fixed);
}

void tMultiCurveReadout::MouseUp(TfmDatChartMDI& Window, Qt::MouseButton Button, double X, double)
{
    tMarkerSet* markers = Window.Markers;
    if (!markers || markers->bb0->isHidden() || !Window.Line0)
        return;
    chart::Series& line0 = *Window.Line0;
    chart::LineMarker& moving = *Window.LineMarker0;
    chart::LineMarker& fixed = *Window.StaticMarker0;
    const int current = moving.tag();
    // The tag can be negative or lie past the end of Line0, so it is checked before it serves as
    // an index. When the check fails, the click carries on below as an ordinary right click.
    if (Button == Qt::RightButton && X < line0.xAxis().min() && current >= 0 && current < line0.count()) {
        // The margin left of the plot: the fixed marker goes back to 0.
        fixed.setVisible(false);
        fixed.setPosition(0);
        fixed.setTag(0);
        Window.PostMarkerMoved(fixed);
        // With the fixed marker now at 0, the distance shown equals the moving marker's own
        // position.
        markers->SetLabel(ValuesAt(Window, current) + PositionText(Window, moving.position()));
        return;
    }
    if (Button != Qt::LeftButton && Button != Qt::RightButton)
        return;
    const std::optional<int> k = NearestIndex(line0, X);
    if (!k)
        return;
    if (Button == Qt::RightButton) {
        // The fixed marker, and the distance between the two as the one-curve windows show it.
        markers->MoveStaticMarkerTo(*k, true);
        return;
    }
    PutMovingMarker(Window, *k, true);
}

void tMultiCurveReadout::PutMovingMarker(TfmDatChartMDI& Window, int K, bool Post) const
{
    chart::LineMarker& moving = *Window.LineMarker0;
    const double x = Window.Line0->x(K);
    moving.setPosition(x);
    moving.setTag(K);
    moving.setVisible(true);
    const QString values = ValuesAt(Window, K);
    const QString text = values + PositionText(Window, x);
    Window.Markers->SetLabel(text);
    if (Post)
        Window.PostMarkerMoved(moving);
    // Line breaks become tabs in this copy only; the label has already received the text with its
    // breaks.
    QString status = FStatus == tStatus::Values ? values : text;
    Window.Markers->SetStatus(status.replace(QStringLiteral("\r\n"), QStringLiteral("\t")));
}

void tMultiCurveReadout::SyncLineMarker(TfmDatChartMDI& Window, const tMarkerMoved& Source) const
{
    if (!Window.Line0 || !Window.Markers)
        return;
    // Posting is off because the move came from another window, and announcing it again could send
    // it back there.
    if (const std::optional<int> k = NearestIndex(*Window.Line0, Source.Position))
        PutMovingMarker(Window, *k, false);
}

void tMultiCurveReadout::SyncStaticMarker(TfmDatChartMDI& Window, const tMarkerMoved& Source) const
{
    if (!Window.Line0 || !Window.Markers)
        return;
    if (const std::optional<int> k = NearestIndex(*Window.Line0, Source.Position))
        Window.Markers->MoveStaticMarkerTo(*k, false);
}
