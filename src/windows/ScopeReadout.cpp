/*
 * Turns clicks on the oscilloscope chart into marker positions and read-out texts, and writes the
 * curves out as tab-separated rows. Both uses take their points from one reference curve and the
 * channel values from ValueAt, so labels, status bar and export share the same conversion. The
 * overloads taking chart series wrap them in views and pass them on to the versions that work on
 * views.
 */
#include "windows/ScopeReadout.h"
#include "platform/chart/LineMarker.h"
#include "services/FormatFloat.h"

const tSeriesView* tScopeReadout::Reference() const
{
    // Channel 2's curve is the fallback even when that channel is inactive, and it may be null, so
    // callers test the result.
    return Channels[0].Active && Channels[0].Line ? Channels[0].Line : Channels[1].Line;
}

std::optional<double> tScopeReadout::ValueAt(int Channel, int j) const
{
    const tChannel& c = Channels[size_t(Channel)];
    if (!c.Active || !c.Line || !c.Line->Contains(j))
        return std::nullopt;
    const double y = c.Line->Y(j);
    // Without a conversion function the plotted y is the value.
    return c.Value ? c.Value(y) : y;
}

QString tScopeReadout::PointText(double Time, double StaticPosition, int j) const
{
    QString text = TimeCaption + QStringLiteral(" = ") + FormatFloat(FormatX, Time - StaticPosition);
    for (int c = 0; c < 2; ++c)
        if (Channels[size_t(c)].Active)
            text += QStringLiteral("\r\n") + Channels[size_t(c)].Label + QStringLiteral(" = ")
                    + FormatFloat(FormatY, ValueAt(c, j).value_or(0));
    return text;
}

QString tScopeReadout::StatusText(int j) const
{
    QString text;
    for (int c = 0; c < 2; ++c) {
        if (!Channels[size_t(c)].Active)
            continue;
        if (c == 1)
            text += QLatin1Char('\t');
        text += Channels[size_t(c)].Label + QStringLiteral(" = ") + FormatFloat(FormatY, ValueAt(c, j).value_or(0));
    }
    return text;
}

QString tScopeReadout::DifferenceText(double LinePosition, double StaticPosition) const
{
    return QStringLiteral(" ") + TimeCaption + QStringLiteral(" = ") + FormatFloat(FormatX, LinePosition - StaticPosition);
}

void tScopeReadout::Export(QStringList& Lines, const QString& Header, const std::vector<int>& Rows) const
{
    Lines << Header;
    const tSeriesView* reference = Reference();
    if (!reference)
        return;
    for (int i : Rows) {
        // The first index outside the curve ends the export, so Rows should ascend: with 0, 10, 20
        // and a curve that lacks 20, two rows are written.
        if (!reference->Contains(i))
            break;
        QString row = FormatFloat(FormatX, reference->X(i) - TriggerTime);
        for (int c = 0; c < 2; ++c) {
            row += QLatin1Char('\t');
            if (const std::optional<double> v = ValueAt(c, i))
                row += FormatFloat(FormatY, *v);
        }
        Lines << row;
    }
}

std::optional<tScopeClick> ScopeMarkerClick(const tScopeReadout& Readout, Qt::MouseButton Button, double X,
                                            chart::LineMarker& LineMarker0, chart::LineMarker& StaticMarker0)
{
    if (Button != Qt::LeftButton && Button != Qt::RightButton)
        return std::nullopt;
    const tSeriesView* reference = Readout.Reference();
    const std::optional<int> j = reference ? NearestIndex(*reference, X) : std::nullopt;
    if (!j)
        return std::nullopt;
    const double x = reference->X(*j);
    if (Button == Qt::RightButton) {
        StaticMarker0.setPosition(x);
        StaticMarker0.setTag(*j);
        StaticMarker0.setVisible(true);
        LineMarker0.setVisible(true);
        // The empty status tells the caller to leave the status bar's text as it is.
        return tScopeClick{Readout.DifferenceText(LineMarker0.position(), StaticMarker0.position()), std::nullopt};
    }
    LineMarker0.setPosition(x);
    LineMarker0.setTag(*j);
    LineMarker0.setVisible(true);
    // Before a fixed marker is set, times count from the trigger point.
    const double time = StaticMarker0.visible() ? x : x - Readout.TriggerTime;
    return tScopeClick{Readout.PointText(time, StaticMarker0.position(), *j), Readout.StatusText(*j)};
}

std::optional<tScopeClick> ScopeMarkerClick(tScopeReadout Readout, const chart::Series& Line0, const chart::Series& Line1,
                                            Qt::MouseButton Button, double X, chart::LineMarker& LineMarker0,
                                            chart::LineMarker& StaticMarker0)
{
    // The views live only until this call returns. Readout is a copy, so the caller's own object
    // never points at them, and the returned click holds just texts.
    const tChartSeriesView view0(Line0), view1(Line1);
    Readout.Channels[0].Line = &view0;
    Readout.Channels[1].Line = &view1;
    return ScopeMarkerClick(Readout, Button, X, LineMarker0, StaticMarker0);
}

void ExportScopeCurves(tScopeReadout Readout, const chart::Series& Line0, const chart::Series& Line1, QStringList& Lines,
                       const QString& Header, const std::vector<int>& Rows)
{
    // As with the click, the local views are set on a copy of the read-out and are no longer
    // needed once Export has written its rows.
    const tChartSeriesView view0(Line0), view1(Line1);
    Readout.Channels[0].Line = &view0;
    Readout.Channels[1].Line = &view1;
    Readout.Export(Lines, Header, Rows);
}
