// Measuring modes and manual points: the mode change with the dependency-plot set-up, the point
// commands, the point requests that sensor windows take, and the copy of a chart line.
#include "main/MainFM.h"
#include "windows/CloneComponent.h"

#include "platform/Action.h"
#include "platform/Exception.h"
#include "platform/MdiChildren.h"
#include "platform/chart/Plot.h"
#include "services/FormatFloat.h"
#include "services/Numbers.h"
#include "services/UiPrompts.h"
#include "windows/DependencyWindow.h"
#include "windows/MeasureMDIFM.h"
#include "windows/PreProcessSetupFM.h"

#include <QComboBox>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace {
// In these modes the user places points with the save and drop commands. Mode 4 is left out
// because FeedDependency adds its points from the readings.
bool IsManualMode(int mode) { return mode == 1 || mode == 2 || mode == 3 || mode == 5; }

// The charts of a window, in the order they were made.
QList<chart::Plot*> ChartsOf(QWidget* form) { return form->findChildren<chart::Plot*>(); }

// The main line of a chart: "Line0", else its first series.
chart::Series* MainLine(chart::Plot& plot)
{
    // Gives null for a chart without series, so callers test the result before using it.
    if (chart::Series* line = plot.series(QStringLiteral("Line0")))
        return line;
    return plot.seriesList().empty() ? nullptr : plot.seriesList().front().get();
}

// The windows whose charts follow the mode: the calibrated family, the two-channel and hub-analog
// windows; the others keep their time axis as it is.
bool FollowsMode(const QWidget* form)
{
    // inherits() goes by class name and also accepts derived classes, so a descendant of a listed
    // window follows the mode as well.
    for (const char* name : {"TfmCalibratedSensor", "TfmL357", "TfmDatAMeasureMDI", "TfmV957"})
        if (form->inherits(name))
            return true;
    return false;
}

QString AbscissaCaption(int mode)
{
    switch (mode) {
    case 1:
        return QStringLiteral("Номер");
    case 2:
    case 3:
        return QStringLiteral("Значение");
    case 5:
        return QStringLiteral("t, с"); // Cyrillic с
    default:
        return QStringLiteral("t, c"); // Latin c
    }
}

// The sensor window a chart belongs to.
TfmMeasureMDI* OwnerOf(QObject* chart)
{
    // The search starts at the chart itself and climbs the parent chain. The nearest sensor window
    // wins, and a chart outside any sensor window gives null.
    for (QObject* o = chart; o; o = o->parent())
        if (auto* window = qobject_cast<TfmMeasureMDI*>(o))
            return window;
    return nullptr;
}

// The source number of a chart: the window's Tag, or its low byte + 256 for the second chart.
int SourceNumber(const TfmMeasureMDI& window, const chart::Plot& chart)
{
    // The window goes into the low byte and the channel into the next one. Plot1 of window 3 gives
    // 3 + 256 = 259; the readers undo this with 259 & 0xFF = 3 and (259 >> 8) & 0xFF = 1. Plot0 of
    // the same window gives plain 3, which is channel 0.
    if (chart.objectName() == QLatin1String("Plot1"))
        return (window.Tag() & 0xFF) + 256;
    return window.Tag();
}

// The colour of ordinate j (1 is the main line).
QColor OrdinateColour(int j)
{
    // From the seventh ordinate on, all lines share the default colour.
    switch (j) {
    case 1:
        return QColor(255, 0, 0);
    case 2:
        return QColor(0, 0, 255);
    case 3:
        return QColor(0, 255, 0);
    case 4:
        return QColor(255, 0, 255);
    case 5:
        return QColor(0, 255, 255);
    case 6:
        return QColor(255, 255, 0);
    default:
        return QColor(128, 0, 128);
    }
}

// An item of a two-chart V957 window: the chart's number before the blank that precedes the
// caption's first ':' ("3 : V957" and Plot1 give "3.1 : V957").
QString NumberedCaption(const QString& caption, const chart::Plot& chart)
{
    // mid(4) cuts off the word "Plot", so "Plot1" gives ".1".
    const QString number = u'.' + chart.objectName().mid(4);
    const qsizetype colon = caption.indexOf(u':');
    if (colon < 0)
        return caption + number;
    // The search must start left of the colon. With the colon at position 0 the start would be -1,
    // which Qt takes as the last character, so that case is excluded. In "3 : V957" the colon is
    // at 2 and the blank at 1.
    const qsizetype blank = colon > 0 ? caption.lastIndexOf(u' ', colon - 1) : -1;
    QString text = caption;
    // Without a blank the number goes straight before the colon: "3: V957" becomes "3.1: V957".
    text.insert(blank >= 0 ? blank : colon, number);
    return text;
}
} // namespace

// Puts the mode selected in cbMode into effect: first the point commands, then the open windows,
// then the dependency plot. Modes 4 and 5 go on to SetUpDependency, which can switch back to mode
// 0 and so re-enter this method; nothing may therefore use the dependency window after that call.
void TfmMain::cbModeChange()
{
    const int mode = cbMode->currentIndex();
    const bool manual = IsManualMode(mode);
    for (tAction* point : {acMeasureSavePoint, acMeasureDropPoint}) {
        point->SetVisible(manual);
        point->SetEnabled(manual);
    }
    if (manual) {
        // Only windows that can plot against a typed abscissa stay; the camera and the dependency
        // plot (negative Tags) are no sensor windows.
        for (QMdiSubWindow* sub : MdiSubWindows(FClientArea)) {
            // A subwindow without an inner widget is itself treated as the form.
            QWidget* form = sub->widget() ? sub->widget() : sub;
            auto* mdi = qobject_cast<TfmMDI*>(form);
            if ((mdi && (mdi->Tag() < 0 || mdi->IsTornDown())) || form->inherits("TfmDatMeasureMDI"))
                continue;
            form->close();
        }
    }
    // Comes after the closing above; windows already being torn down are skipped there.
    ApplyModeToWindows(mode);

    IDependencyWindow* dependency = GetPreProcessForm();
    FDependencyWindow = dependency;
    FPreProcessForm = dependency ? dependency->Form() : nullptr;
    // Outside modes 4 and 5 the dependency window goes away. The value -100 for both sensors
    // matches none of the tests in FeedDependency and AddDependencyPoint, so neither adds a point
    // until a new set-up.
    if (mode != 4 && mode != 5) {
        FreeForm(FPreProcessForm);
        FDependencyWindow = nullptr;
        FSensorX = -100;
        FSensorY = -100;
        return;
    }
    IDependencyTemplate* plot = dependency ? dependency->Template() : nullptr;
    if (!plot)
        return;
    // Set before SetUpDependency, which clones Line0 for the further ordinates.
    if (chart::Series* line = MainLine(plot->Plot()))
        line->setPointsVisible(mode == 5);
    SetUpDependency(*dependency, mode);
}

void TfmMain::ApplyModeToWindows(int mode)
{
    const QString caption = AbscissaCaption(mode);
    // Mode 5 is manual but missing here, because its points land on the dependency plot and not on
    // the sensors' own charts.
    const bool points = mode == 1 || mode == 2 || mode == 3;
    for (QWidget* form : MdiChildren(FClientArea)) {
        auto* mdi = qobject_cast<TfmMDI*>(form);
        if ((mdi && mdi->IsTornDown()) || !FollowsMode(form))
            continue;
        // Only this window has its second chart follow the mode; elsewhere Plot0 alone does.
        const bool bothCharts = form->inherits("TfmV957");
        for (chart::Plot* chart : ChartsOf(form)) {
            const QString name = chart->objectName();
            if (name != QLatin1String("Plot0") && !(bothCharts && name == QLatin1String("Plot1")))
                continue;
            chart->bottomAxis().setCaption(caption);
            if (chart::Series* line = MainLine(*chart))
                line->setPointsVisible(points);
        }
    }
}

// Returns to mode 0 when a dependency cannot be set up. cbModeChange reads the index, so the index
// is set first. The call frees the dependency window, so SetUpDependency must return at once
// afterwards.
void TfmMain::ResetModeToTime()
{
    cbMode->setCurrentIndex(0);
    cbModeChange();
}

// Offers the sensors' charts in a dialog, where the user picks the abscissa. The other charts
// become ordinates, each a line in percent of its own range, because their units differ. The
// line's Tag holds the source number by which later readings find their sensor.
void TfmMain::SetUpDependency(IDependencyWindow& window, int)
{
    TfmPreProcessSetup setup(this);
    int fixed = -1;
    for (TfmMeasureMDI* sensor : MdiChildrenOf<TfmMeasureMDI>(FClientArea)) {
        if (sensor->IsTornDown())
            continue;
        const bool everyChart = sensor->GetModelCode() == QLatin1String("V957");
        for (chart::Plot* chart : ChartsOf(sensor)) {
            const QString axis = QStringLiteral(" (") + chart->leftAxis().caption() + u')';
            if (everyChart)
                setup.AddItem(NumberedCaption(sensor->Caption(), *chart) + axis, chart);
            else if (chart->objectName() == QLatin1String("Plot0"))
                setup.AddItem(sensor->Caption() + axis, chart);
        }
        // Fixes the abscissa at the item last added to the list. With several such windows the
        // last one decides.
        if (sensor->GetModelCode() == QLatin1String("R657") && setup.cbX->count() > 0)
            fixed = setup.cbX->count() - 1;
    }
    if (setup.cbX->count() == 0) {
        Prompts().Warning(QStringLiteral("Недостаточно датчиков для вывода данной зависимости."));
        ResetModeToTime();
        return;
    }
    // A fixed abscissa is preselected and the box locked; otherwise the first item is only a
    // proposal.
    setup.cbX->setCurrentIndex(fixed >= 0 ? fixed : 0);
    setup.cbX->setEnabled(fixed < 0);
    // The dialog may outlive the dependency window (closed meanwhile): look it up afterwards.
    QPointer<QWidget> form = window.Form();
    // If the form is gone, the window reference is no longer usable either, so this test must come
    // before any further call on it. Cancelling also leads back to mode 0.
    if (Prompts().ExecDialog(setup) != QDialog::Accepted || !form) {
        ResetModeToTime();
        return;
    }
    IDependencyTemplate* view = window.Template();
    if (!view)
        return;
    chart::Plot& plot = view->Plot();
    view->ClearRangeLabels();
    // The series to remove are collected first, because removeSeries changes the list that the
    // loop walks.
    std::vector<chart::Series*> extra;
    for (const auto& series : plot.seriesList())
        if (series->name() != QLatin1String("Line0"))
            extra.push_back(series.get());
    for (chart::Series* series : extra)
        plot.removeSeries(*series);
    // Line0 survives the clean-up since it serves as the first ordinate and as the pattern for the
    // others.
    chart::Series* line0 = plot.series(QStringLiteral("Line0"));
    if (!line0)
        line0 = &plot.addSeries(QStringLiteral("Line0"), chart::SeriesKind::Ordered);
    window.Form()->show();

    const int chosen = setup.cbX->currentIndex();
    int ordinate = 0;
    for (int k = 0; k < setup.cbX->count(); ++k) {
        auto* chart = qobject_cast<chart::Plot*>(setup.ItemObject(k));
        TfmMeasureMDI* sensor = chart ? OwnerOf(chart) : nullptr;
        if (!sensor)
            continue;
        const int source = SourceNumber(*sensor, *chart);
        const chart::Axis& axis = chart->leftAxis();
        // The chosen chart gives the bottom axis its caption and range and gets no line of its
        // own.
        if (k == chosen) {
            plot.bottomAxis().setCaption(axis.caption());
            plot.bottomAxis().setMinMax(axis.min(), axis.max());
            FSensorX = source;
            continue;
        }
        // Counts only the charts that get a line. With three items and the middle one chosen,
        // items 0 and 2 become ordinates 1 and 2, drawn as "Line0" and "Line2".
        ++ordinate;
        // The value -10 stands for several ordinates in percent: the sources are then read from
        // the Tags of the lines, not from FSensorY.
        FSensorY = -10;
        QString name = axis.caption();
        // No-break spaces keep the axis name in one piece within the label.
        name.replace(u' ', QChar(0xA0));
        const QString text = name + QStringLiteral(" ( ") + FormatFloat(QStringLiteral("0.###"), axis.min())
                             + QStringLiteral(" .. ") + FormatFloat(QStringLiteral("0.###"), axis.max())
                             + QStringLiteral(" )");
        plot.leftAxis().setCaption(QString());
        // All ordinates share this axis, so it runs from 0 to 100 percent and the real ranges go
        // into the labels.
        plot.leftAxis().setMinMax(0, 100);
        view->SetPercentMode(true);
        const QColor colour = OrdinateColour(ordinate);
        if (ordinate == 1) {
            line0->setTag(source);
        } else {
            chart::Series& line = plot.addSeries(QStringLiteral("Line") + QString::number(ordinate), line0->kind());
            // Cloning comes first; the Tag and colours set below must override whatever was taken
            // over from Line0.
            CloneComponent(*line0, line);
            line.setTag(source);
            QPen pen = line.pen();
            pen.setColor(colour);
            line.setPen(pen);
            line.setPointBrush(colour);
            QPen border = line.pointPen();
            border.setColor(colour);
            line.setPointPen(border);
        }
        // The label carries the same source number as the line's Tag, the key later passed to
        // GetSeriesRange.
        view->AddRangeLabel(source, text, colour);
    }
}

// The leading :: is needed: without it the name would find this method again and the call would
// recurse without end.
void TfmMain::CloneComponent(chart::Series& Source, chart::Series& Dest)
{
    ::CloneComponent(Source, Dest);
}

// Asks again, with the same initial text, until the input parses as a number. An empty result
// therefore means only that the user cancelled.
std::optional<double> TfmMain::AskNumber(const QString& prompt, const QString& initial)
{
    for (;;) {
        const std::optional<QString> text = Prompts().InputBox(QStringLiteral("Ввод данных"), prompt, initial);
        if (!text)
            return std::nullopt;
        double value = 0;
        if (TryStrToFloatEx(*text, value))
            return value;
    }
}

void TfmMain::acMeasureSavePointExecute(QObject*)
{
    const int mode = cbMode->currentIndex();
    // The abscissa is raised before the point is taken, so after a Start that reset it to 0 the
    // first point lies at 1. FStep is set to match what dropping a point subtracts.
    if (mode == 1) {
        FStep = 1.0;
        FAbscissa += 1.0;
    } else if (mode == 2) {
        const std::optional<double> step = AskNumber(QStringLiteral("Подтвердите значение шага:"),
                                                     FormatFloat(QStringLiteral("0.0"), FStep));
        if (!step)
            return;
        FAbscissa += FStep;
        FStep = *step;
    } else if (mode == 3) {
        // Cancelling returns before the mask is touched, so no sensor is asked for a point.
        const std::optional<double> abscissa = AskNumber(QStringLiteral("Введите значение абсциссы:"), QString());
        if (!abscissa)
            return;
        FAbscissa = *abscissa;
    } else if (mode == 5) {
        // Mode 5 takes the current values at once and leaves no request for the sensor windows.
        AddDependencyPoint();
        return;
    }
    // Every sensor window takes the point with its next value. The camera and the dependency plot
    // (negative Tags) are no sensors and must not raise another sensor's request.
    auto mask = static_cast<quint32>(acMeasureSavePoint->Tag());
    // Starts from the requests still open, so those not yet taken stay. A window with Tag 3 sets
    // bit 3, which is 8. Pressing again before a sensor delivers leaves its one bit set and does
    // not queue a second point.
    for (QWidget* form : MdiChildren(FClientArea)) {
        auto* mdi = qobject_cast<TfmMDI*>(form);
        if (mdi && mdi->Tag() >= 0)
            mask |= 1u << (static_cast<unsigned>(mdi->Tag()) % 32u);
    }
    acMeasureSavePoint->SetTag(static_cast<int>(mask));
}

// Fixes a point of mode 5: reads the abscissa sensor once and appends one point to each line whose
// sensor has a value. It works only after SetUpDependency has set FSensorX and the -10 mark.
void TfmMain::AddDependencyPoint()
{
    IDependencyWindow* window = DependencyWindow();
    IDependencyTemplate* view = window ? window->Template() : nullptr;
    if (!view || FSensorX < 0 || FSensorY != -10)
        return;
    TfmMeasureMDI* abscissa = FindSensorWindow(FSensorX & 0xFF);
    double x = 0;
    // Without an abscissa value no line gets a point.
    if (!abscissa || !abscissa->GetValue(0, x))
        return;
    bool added = false;
    for (const auto& line : view->Plot().seriesList()) {
        const int source = line->tag();
        TfmMeasureMDI* sensor = FindSensorWindow(source & 0xFF);
        double y = 0;
        // A line whose sensor has no value is passed over; the others still get their point.
        if (!sensor || !sensor->GetValue((source >> 8) & 0xFF, y))
            continue;
        double low = 0;
        double high = 100;
        view->GetSeriesRange(source, low, high);
        // An empty result means that no percentage could be formed, and the line stays as it is.
        if (const std::optional<double> percent = PercentOfRange(y, low, high)) {
            line->addXY(x, *percent);
            added = true;
        }
    }
    if (added)
        view->UpdateStatusBar();
}

void TfmMain::acMeasureDropPointExecute(QObject*)
{
    // A line keeps its only point.
    auto dropLast = [](chart::Plot& plot) {
        for (const auto& line : plot.seriesList())
            if (line->count() >= 2)
                line->removeLast();
    };
    if (cbMode->currentIndex() == 5) {
        IDependencyWindow* window = DependencyWindow();
        if (IDependencyTemplate* view = window ? window->Template() : nullptr)
            dropLast(view->Plot());
        // Leaves FAbscissa alone, because the abscissa of mode 5 comes from a sensor.
        return;
    }
    for (QWidget* form : MdiChildren(FClientArea))
        for (chart::Plot* chart : ChartsOf(form))
            dropLast(*chart);
    // In mode 1, after points 1, 2 and 3, this takes the abscissa back to 2, so the next saved
    // point lies at 3 again.
    FAbscissa -= FStep;
}

// Needs at least one sensor window and no run in progress. Start reads this action's check mark to
// decide whether the abscissa continues or returns to 0.
void TfmMain::acServiceContinueUpdate(tAction* action)
{
    action->SetEnabled(!MdiChildrenOf<TfmMeasureMDI>(FClientArea).isEmpty() && !IsMeasuring());
}

// Called to learn whether sensor Index should record its value as a manual point. A true result
// uses up the request. Abscissa is filled in even when the answer is false, and it is the value at
// the time of taking, not of the key press.
bool TfmMain::TakeSavePoint(double& Abscissa, int Index, int Last)
{
    Abscissa = FAbscissa;
    // Must use the same modulo as acMeasureSavePointExecute, or the request would not be found.
    const quint32 bit = 1u << (static_cast<unsigned>(Index) % 32u);
    auto mask = static_cast<quint32>(acMeasureSavePoint->Tag());
    const bool requested = (mask & bit) != 0;
    if (!requested)
        return false;
    // A V957 window asks once per channel: its request stays until the second channel took it.
    const TfmMeasureMDI* window = FindSensorWindow(Index);
    // For a V957 window, a call with Last 0 returns true and keeps the bit; the call with Last 1
    // clears it. For other models, or when no window is found, the first call clears it.
    if (!window || window->GetModelCode() != QLatin1String("V957") || Last == 1)
        mask &= ~bit;
    acMeasureSavePoint->SetTag(static_cast<int>(mask));
    return true;
}

// Called from the data timer after a window has parsed its bytes. With FSensorY at 0 or above, one
// pair of sensors is drawn on Line0 in plain values; with -10, every line gets its own sensor's
// value in percent.
void TfmMain::FeedDependency(TfmMeasureMDI& window, IDependencyTemplate& plot, int mode)
{
    // Mode 4 adds a point per reading; mode 5 moves the last point along with the readings until
    // a key press fixes it (the first point is added).
    auto put = [&](chart::Series& line, double x, double y) {
        if (mode == 4 || line.count() == 0) {
            line.addXY(x, y);
            if (mode == 4)
                plot.UpdateStatusBar();
            return;
        }
        // The last point is the moving one. After the first reading there is one point; a key
        // press appends a second, and later readings move only that one, so the first stays fixed.
        line.replaceXY(line.count() - 1, x, y);
        plot.UpdateStatusBar();
    };
    const int tag = window.Tag();
    double x = 0;
    double y = 0;
    if (FSensorY >= 0) {
        TfmMeasureMDI* abscissa = nullptr;
        TfmMeasureMDI* ordinate = nullptr;
        // In mode 4 only data from the abscissa sensor adds a point, so a pair is not entered
        // twice. In mode 5 data from either sensor moves the point.
        if (tag == FSensorX) {
            abscissa = &window;
            ordinate = FindSensorWindow(FSensorY);
        } else if (mode == 5 && tag == FSensorY) {
            abscissa = FindSensorWindow(FSensorX);
            ordinate = &window;
        }
        chart::Series* line0 = plot.Plot().series(QStringLiteral("Line0"));
        if (line0 && abscissa && ordinate && abscissa->GetValue(0, x) && ordinate->GetValue(0, y))
            put(*line0, x, y);
        return;
    }
    // The ordinates are sampled when the abscissa sensor delivers; data from other windows draws
    // nothing by itself.
    if (FSensorY != -10 || tag != FSensorX)
        return;
    // The loop walks its own copy of the list, independent of the plot's list while put() calls
    // into the plot.
    std::vector<chart::Series*> lines;
    for (const auto& line : plot.Plot().seriesList())
        lines.push_back(line.get());
    for (chart::Series* line : lines) {
        const int source = line->tag();
        TfmMeasureMDI* sensor = FindSensorWindow(source & 0xFF);
        if (!sensor || !window.GetValue(0, x) || !sensor->GetValue((source >> 8) & 0xFF, y))
            continue;
        // Scaled the same way as in AddDependencyPoint, so a fixed point and the moving one agree.
        double low = 0;
        double high = 100;
        plot.GetSeriesRange(source, low, high);
        if (const std::optional<double> percent = PercentOfRange(y, low, high))
            put(*line, x, *percent);
    }
}
