#pragma once
#include <QString>
#include <exception>
#include <functional>

// Shared vocabulary of the chart layer: axis places, zoom/pan directions, series kinds, marker roles,
// and the hooks an upper layer installs (number formatting, errors raised inside chart callbacks).
namespace chart {

// The four axes of a plot. A series uses Bottom or Top for X and Left or Right for Y.
enum class AxisId { Left, Bottom, Right, Top };

// Directions in which a plot zooms or pans (the chart pack's zpdNone … zpdBoth).
enum class ZoomPan { None, Horizontal, Vertical, Both };

// `Time`: keys in ascending order, drawn with adaptive sampling (millions of points stay fast).
// `Ordered`: points drawn in the order they were added (X-Y curves, loops).
// `Bars`: a bar from the zero line up to each value, centred on its key and Series::barWidth()
// key units wide, filled and framed in the series' colour (histograms). Keys stay ascending: a
// point goes in at its key's place, so an index is the point's rank by key.
enum class SeriesKind { Time, Ordered, Bars };

// The 7×7 point mark of a series.
enum class PointShape { Ellipse, DiagCross };

enum class Orientation { Vertical, Horizontal };

// What a line marker is for. Windows decide by role which window message a move posts.
enum class MarkerRole { Moving, Static, LevelMoving, LevelStatic };

// Formats one tick value for an axis label.
using TickFormatter = std::function<QString(double)>;

// Formats a value with a picture pattern ("###0.##", "0.0###"). The chart layer cannot reach the
// application's number formatting, so the application installs it here once at start-up; until then
// axes with a pattern fall back to the shortest plain representation.
using PatternFormatter = std::function<QString(const QString& pattern, double value)>;
void SetPatternFormatter(PatternFormatter formatter);
QString FormatWithPattern(const QString& pattern, double value);

// Receives an exception thrown by a window's chart callback (mouse-up, zoom, double click, draw-end),
// which must never cross the event loop. The application installs its message guard here; without
// one the message goes to the Qt warning channel.
using CallbackErrorHandler = std::function<void(std::exception_ptr)>;
void SetCallbackErrorHandler(CallbackErrorHandler handler);

// Runs a callback under the installed error handler.
void InvokeGuarded(const std::function<void()>& body);

} // namespace chart
