#pragma once

#include <optional>
#include <utility>

class IMainServices;
class TfmMeasureMDI;
struct tMarkerValue;
namespace chart {
class Series;
}

// Steps that the one-curve sensor windows take with each reading, whatever their base.

// Places the reading (X, Y) on Series by the main window's measuring mode: modes 0, 4 and 5 add
// it; 1 and 2 add it when a point was requested for sensor Tag (or the curve is empty) and
// otherwise replace the last point, X then being the manual abscissa; 3 adds it at the manual
// abscissa only when requested; any other mode places nothing. False when nothing was placed.
// Last goes to TakeSavePoint: a window of several channels passes the channel, so that a request
// stays until its last channel took it.
bool PlaceByMeasuringMode(IMainServices& Main, int Tag, chart::Series& Series, double X, double Y, int Last = 0);

// With a processing window and the experiment's "UseAutoAdd" = "TRUE" (any case): the marker
// readings of the newest point of Line into the processing table's last record. The table's
// controls are off meanwhile; its cursor and controls come back whatever the write does, and a
// write that failed half-way leaves no record in edit.
void TransferNewestReading(TfmMeasureMDI& Window, const tMarkerValue& Marker, const tMarkerValue& Static,
                           const chart::Series& Line);

// The X range of a run that goes on with the previous curve: the page of width MaxX - MinX that
// holds LastX, pages starting at whole multiples of the width (the quotient truncated); MinX..MaxX
// when there is no last point or the width is not positive.
std::pair<double, double> ContinuePage(std::optional<double> LastX, double MinX, double MaxX);

// The X axis at the start of a run: without Continue the curve is cleared and its X axis shows
// MinX..MaxX; with it the curve is kept and the axis shows the page of its last point.
void StartRunXAxis(chart::Series& Line, bool Continue, double MinX, double MaxX);
