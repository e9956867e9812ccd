#pragma once
// Every sensor window class opened in one main window on simulated hubs, and what the user would
// find wrong in a window tiled small: the tools of the tiled-window tests.
#include "main/HubMainFixture.h"

#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <vector>

class QWidget;
class TfmMeasureMDI;
namespace chart {
class Plot;
}

// A screen's size as gtest prints a case's parameter.
inline void PrintTo(const QSize& size, std::ostream* out)
{
    *out << size.width() << "x" << size.height();
}

namespace tiled {

// One code of every window class the factory opens, and the class it opens.
struct tSensor {
    const char* Code;
    const char* Class;
};
std::span<const tSensor> Sensors();

QString Name(const QWidget* w);
QString Rect(const QRect& r);
QString Trace(const char* cls, const char* code, QSize client);

// What the user would find wrong in `parent` and below it: a widget cut by its parent, a control
// squeezed below what it needs, laid-out siblings that overlap, a tool band hiding buttons, and,
// with `readableField` > 0, a chart whose plot area is lower or narrower than that.
void CollectFaults(QWidget* parent, const QString& path, QStringList& faults, int readableField);

// The first chart the user sees, for a click that shows the read-out.
chart::Plot* FirstShownPlot(QWidget* w);
bool HasPoints(const TfmMeasureMDI* w);

// Sets the window's moving marker by a click on its first chart, so its read-out shows, and a
// second click elsewhere, as a user reads a curve; then lets the bar and the window re-lay.
void ReadAtMarker(TfmMeasureMDI* w);
// Lets a window lay itself out for what changed (posted messages, a bar that grew).
void Settle();

// Shows only the windows of `shown` (and their frames) in the main window's area: the tile
// command arranges the shown ones.
void ShowOnly(TfmMain& main, const std::vector<TfmMeasureMDI*>& shown);

// What a window tiled small gives its charts: the smallest plot area the user sees (the chart
// whose lesser side is least, less what a control bar over it covers), and how many captions of
// shown axes are cut short.
struct tChartFigures {
    int Width = 0;
    int Height = 0;
    int CutCaptions = 0;
    QStringList Cut; // "Plot0: Отсчетов з…" for each caption cut
    int Charts = 0;
    int Least() const { return std::min(Width, Height); }
};
tChartFigures ChartFiguresOf(QWidget* w);

// Where a chart the user sees stands in its window and the plot area it shows: together, how a
// window arranged its charts and how large it drew them.
struct tChartPlace {
    QString Name;
    QRect Geometry; // in the window
    QSize Field;
    int CutCaptions = 0;
};
std::vector<tChartPlace> ChartPlacesOf(QWidget* w);
// Each chart's column and row among the window's charts ("0,0 1,0": two side by side), edges a
// few pixels apart counting as one.
QString ArrangementOf(const std::vector<tChartPlace>& places);

// Where a legend box is drawn over a low chart's data: one line per curve, empty when none is.
QStringList LegendsOverData(QWidget* w);

// The screens the tables run on, named for gtest ("At1366x768").
std::vector<QSize> TableScreens();
std::string ScreenCaseName(const ::testing::TestParamInfo<QSize>& info);
// Appends the figures a table records (of the code before) to `file`, a line each.
void AppendFigures(const QString& file, const QStringList& lines);

} // namespace tiled

class tTiledWindowsFixture : public tHubMainFixture {
protected:
    // A main window of `screen` size on hubs holding a sensor of every window class, after a short
    // run that gives every chart points to read; FWindows holds the windows in table order.
    std::unique_ptr<TfmMain> OpenEveryClass(QSize screen);
    std::vector<TfmMeasureMDI*> FWindows;
};
