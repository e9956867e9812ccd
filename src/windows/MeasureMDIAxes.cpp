// The axis look-ups, zoom history and X scrolling of the charts, the X-axis limits dialog and the
// tool-bar commands that take the window's data or picture out:
// export, table, picture and print.
#include "platform/Exception.h"
#include "platform/TextFile.h"
#include "platform/chart/Axis.h"
#include "platform/chart/Plot.h"
#include "platform/chart/Series.h"
#include "services/FormatFloat.h"
#include "services/Numbers.h"
#include "services/Paths.h"
#include "services/StringTable.h"
#include "services/UiPrompts.h"
#include "windows/BitmapFile.h"
#include "windows/LimitsFM.h"
#include "windows/MeasureMDIFM.h"
#include "windows/TableFM.h"

#include <algorithm>
#include <memory>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPrintDialog>
#include <QPrinter>
#include <cmath>

namespace {

// The window's data, or nothing after telling the user there is none.
bool TakeExportData(TfmMeasureMDI& window, QStringList& lines)
{
    window.ExportData(lines);
    if (!lines.isEmpty())
        return true;
    Prompts().Information(LoadStr(5004));
    return false;
}

} // namespace

chart::Axis* TfmMeasureMDI::GetXAxis(chart::Series* Series) const
{
    return Series ? &Series->xAxis() : nullptr;
}

chart::Axis* TfmMeasureMDI::GetYAxis(chart::Series* Series) const
{
    return Series ? &Series->yAxis() : nullptr;
}

void TfmMeasureMDI::PushAxisRange(chart::Axis* Axis)
{
    FAxisRanges.Push(Axis);
}

void TfmMeasureMDI::PopAxisRange(chart::Axis* Axis)
{
    FAxisRanges.Pop(Axis);
}

void TfmMeasureMDI::KeepZoomHistory(chart::Plot& Plot)
{
    Plot.setOnDoubleClick([this, &Plot] {
        for (chart::AxisId id : {chart::AxisId::Left, chart::AxisId::Bottom, chart::AxisId::Right, chart::AxisId::Top})
            PopAxisRange(&Plot.axis(id));
    });
    Plot.setOnAxisZoom([this](chart::Axis& axis, double, double, bool& canZoom) {
        if (canZoom)
            PushAxisRange(&axis);
    });
}

void TfmMeasureMDI::AutoScaleX(chart::Series* Series, double X)
{
    chart::Axis* axis = GetXAxis(Series);
    if (!axis || !std::isfinite(X))
        return;
    // The step comes from the configured window, not from the axis, so a manual zoom does not
    // change it; an empty or inverted window gives no step rather than one the wrong way.
    const double step = std::max(0.0, FMaxX - FMinX) * 0.25;
    if (X > axis->max()) {
        if (FFixMaxX) {
            if (!axis->autoMax())
                axis->setAutoMax(true);
        } else if (FFixMinX) {
            axis->setMax(axis->max() + step);
        } else {
            axis->moveMinMax(step);
        }
    }
    if (X < axis->min())
        ScrollDown(*axis, FFixMinX, FFixMaxX, step);
}

void TfmMeasureMDI::ScrollDown(chart::Axis& Axis, bool FixMin, bool FixMax, double Step)
{
    if (FixMin) {
        if (!Axis.autoMin())
            Axis.setAutoMin(true);
    } else if (FixMax) {
        Axis.setMin(Axis.min() - Step);
    } else {
        Axis.moveMinMax(-Step);
    }
}

void TfmMeasureMDI::acChangeXLimitsExecute(QObject*)
{
    double low = FMinX;
    double high = FMaxX;
    if (TfmLimits::Ask(this, QStringLiteral("X"), FFormatX, low, high))
        SetXRange(low, high);
}

void TfmMeasureMDI::acToolsExportExecute(QObject*)
{
    QStringList lines;
    if (!TakeExportData(*this, lines))
        return;
    tFileDialogOptions options = TextSaveOptions();
    options.InitialDir = ProgramFolder();
    const std::optional<QString> path = Prompts().SaveFile(options);
    if (!path)
        return;
    WriteWholeFile(*path, [&lines](const QString& p) { WriteTextFile(p, lines); });
}

void TfmMeasureMDI::acToolsTableExecute(QObject*)
{
    QStringList lines;
    if (!TakeExportData(*this, lines))
        return;
    std::unique_ptr<TfmTable> fm = TfmTable::Create(lines, this);
    fm->setWindowTitle(fm->windowTitle() + QLatin1Char(' ') + windowTitle());
    // "Очистка" (or the frame's close box) starts the marker range afresh for the next export.
    if (Prompts().ExecDialog(*fm) == QDialog::Rejected)
        FMarkedPoints.clear();
}

void TfmMeasureMDI::acToolsImageExecute(QObject*)
{
    const std::optional<QString> path = Prompts().SaveFile(BitmapSaveOptions());
    if (!path)
        return;
    // The client area as it is drawn now, pending changes included.
    SaveWidgetPicture(*path, *this, QStringLiteral("Не удалось создать изображение окна."));
}

void TfmMeasureMDI::acToolsPrintExecute(QObject*)
{
    QPrinter printer;
    QPrintDialog pd(&printer, this);
    if (Prompts().ExecDialog(pd) != QDialog::Accepted)
        return;
    // The window scaled to fit the page, keeping its proportions.
    QPainter painter;
    if (!painter.begin(&printer))
        throw Exception(QStringLiteral("Не удалось начать печать."));
    const QRect page = painter.viewport();
    const double scale = std::min(double(page.width()) / std::max(1, width()), double(page.height()) / std::max(1, height()));
    painter.scale(scale, scale);
    render(&painter);
    painter.end();
}
