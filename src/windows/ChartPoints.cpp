/*
 * Puts sensor readings on a curve, copies the newest one to the processing table and sets the X
 * range a run starts with. The measuring mode and pending point requests come from the main
 * window; the functions keep no state of their own between calls.
 */
#include "windows/ChartPoints.h"
#include "platform/Guard.h"
#include "platform/MemTable.h"
#include "platform/chart/Axis.h"
#include "platform/chart/Series.h"
#include "windows/MainServices.h"
#include "windows/MarkerReadout.h"
#include "windows/MeasureMDIFM.h"
#include "windows/ProcessWindow.h"

#include <cmath>

bool PlaceByMeasuringMode(IMainServices& Main, int Tag, chart::Series& Series, double X, double Y, int Last)
{
    switch (Main.MeasuringMode()) {
    case 0:
    case 4:
    case 5:
        Series.addXY(X, Y);
        return true;
    case 1:
    case 2: {
        double x = X;
        // Asked before the curve is tested, because the call may change x and must take a pending
        // request even on an empty curve. With three points and no request the third is replaced;
        // with a request a fourth is added.
        const bool requested = Main.TakeSavePoint(x, Tag, Last);
        if (Series.count() == 0 || requested)
            Series.addXY(x, Y);
        else
            Series.replaceXY(Series.count() - 1, x, Y);
        return true;
    }
    case 3: {
        double x = X;
        if (!Main.TakeSavePoint(x, Tag, Last))
            return false;
        Series.addXY(x, Y);
        return true;
    }
    default:
        return false;
    }
}

void TransferNewestReading(TfmMeasureMDI& Window, const tMarkerValue& Marker, const tMarkerValue& Static,
                           const chart::Series& Line)
{
    IMainServices* main = Window.MainServices();
    IProcessWindow* process = main ? main->ProcessWindow() : nullptr;
    if (!process || Line.count() == 0)
        return;
    if (main->ExperimentProcessValue(QStringLiteral("UseAutoAdd")).toUpper() != QLatin1String("TRUE"))
        return;
    tMemTable& table = process->Table();
    table.DisableControls();
    const tBookmark mark = table.GetBookmark();
    // Declared after the bookmark it refers to, so it runs while the bookmark still exists. Cancel
    // comes before the move, to drop an unfinished record first. EnableControls stands outside the
    // guarded part, so the controls return even if restoring the cursor fails.
    struct tRestore {
        tMemTable& Table;
        const tBookmark& Mark;
        ~tRestore()
        {
            Guard([this] {
                if (Table.State() != tDataSetState::Browse)
                    Table.Cancel();
                if (Table.BookmarkValid(Mark))
                    Table.GotoBookmark(Mark);
            });
            Table.EnableControls();
        }
    } restore{table, mark};
    table.Last();
    Window.WriteMarkerReadings(Marker, Static, tChartSeriesView(Line), false);
}

std::pair<double, double> ContinuePage(std::optional<double> LastX, double MinX, double MaxX)
{
    const double width = MaxX - MinX;
    // Written as a negated comparison so that a NaN width is refused too; an infinite last X would
    // give an infinite page.
    if (!LastX || !(width > 0) || !std::isfinite(*LastX))
        return {MinX, MaxX};
    // For the range 0..10 and last X 25 the quotient 2.5 becomes 2, giving 20..30; a last X of
    // exactly 30 opens 30..40.
    const double page = std::trunc(*LastX / width);
    return {page * width, (page + 1) * width};
}

void StartRunXAxis(chart::Series& Line, bool Continue, double MinX, double MaxX)
{
    if (!Continue)
        Line.clear();
    // Read after the clearing, so a fresh run has no last point and falls back to MinX..MaxX.
    const std::optional<double> last = Line.count() > 0 ? std::optional<double>(Line.x(Line.count() - 1)) : std::nullopt;
    const auto [min, max] = ContinuePage(last, MinX, MaxX);
    Line.xAxis().setMinMax(min, max);
}
