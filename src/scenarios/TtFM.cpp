/*
 * Switches the window between two states: during a run the curves are emptied for new points while
 * plot interaction, export and the write button are off, and between runs a click picks a moment.
 * A pick moves this window's markers and then copies them to the thermometer windows. The write
 * button reads the copies in those windows, not the markers here, so the copying has to come
 * first. After the thermometers have written their readings, RecalcProcessTable reworks the whole
 * table with its event handlers taken off and put back.
 */
#include "scenarios/TtFM.h"

#include "platform/Guard.h"
#include "platform/MemTable.h"
#include "platform/chart/Axis.h"
#include "platform/chart/LineMarker.h"
#include "platform/chart/Plot.h"
#include "platform/chart/Series.h"
#include "services/FormatFloat.h"
#include "services/LogFile.h"
#include "windows/CalibratedSensorFM.h"
#include "windows/MainServices.h"
#include "windows/MarkerReadout.h"
#include "windows/MarkerSet.h"
#include "windows/ProcessWindow.h"

#include <QPointer>
#include <QToolBar>
#include <QToolButton>
#include <optional>
#include <utility>

namespace {

// The thermometer windows among the main window's MDI children, in MDI order.
QList<TfmCalibratedSensor*> Thermometers(IMainServices* main)
{
    // Searched anew on each call, so windows opened, closed or recaptioned since are taken into
    // account. Without main services the list is empty, which lets callers loop over it unchecked.
    QList<TfmCalibratedSensor*> found;
    if (!main)
        return found;
    for (TfmMDI* window : main->MdiWindows())
        if (auto* sensor = qobject_cast<TfmCalibratedSensor*>(window))
            if (sensor->Caption().contains(QLatin1String("Q757")))
                found.append(sensor);
    return found;
}

void CopyMarker(const chart::LineMarker& from, chart::LineMarker& to)
{
    // The Tag goes along because it is the index of the picked point; in the target window it
    // refers to the point of the same number on that window's own curve.
    to.setPosition(from.position());
    to.setVisible(from.visible());
    to.setTag(from.tag());
}

} // namespace

TfmTT::TfmTT(IMainServices* mainServices, QWidget* owner) : TfmPreProcess(mainServices, owner)
{
    setObjectName(QStringLiteral("fmTT"));
    SetLegendCorner(tLegendCorner::TopLeft);

    SetUpAxis(Plot0->leftAxis(), QStringLiteral("t, °C"), 15, 85, 15, true);
    SetUpAxis(Plot0->bottomAxis(), QStringLiteral("t, с"), 0, 600, 11, true);
    for (chart::Axis* axis : {&Plot0->rightAxis(), &Plot0->topAxis()})
        axis->setLabelFormat(QStringLiteral("###0.##"));

    const auto pointsOnly = [this](const char* name, const QColor& colour) {
        chart::Series& curve = Plot0->addSeries(QLatin1String(name));
        curve.setLineVisible(false);
        curve.setPointShape(chart::PointShape::Ellipse);
        curve.setPointPen(QPen(colour));
        curve.setPointBrush(QBrush(colour));
        curve.setPointsVisible(true);
        curve.setPen(QPen(colour));
        return &curve;
    };
    Line0 = pointsOnly("Line0", Qt::red);
    Line1 = pointsOnly("Line1", QColor(0, 128, 0));

    LineMarker0 = AddMomentMarker("LineMarker0", chart::MarkerRole::Moving, QColor(255, 255, 0));
    StaticMarker0 = AddMomentMarker("StaticMarker0", chart::MarkerRole::Static, QColor(0, 255, 0));

    AddExportButtons();

    // A child of the window rather than of the tool bar, so it floats over the plot and
    // PlaceMarkerButton has to position it. It stays hidden until a run has ended.
    bb0 = new QToolButton(this);
    bb0->setObjectName(QStringLiteral("bb0"));
    bb0->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    bb0->setToolTip(QStringLiteral("Записать показания термометров в таблицу"));
    bb0->hide();
    connect(bb0, &QToolButton::clicked, this, GuardedSlot([this](bool) { bb0Click(); }));

    PlaceOnOwner(611, 490);
}

void TfmTT::resizeEvent(QResizeEvent* event)
{
    TfmPreProcess::resizeEvent(event);
    PlaceMarkerButton();
}

void TfmTT::PlaceMarkerButton()
{
    // Anchored to the plot's top right corner.
    const QPoint plotTopLeft = Plot0->mapTo(this, QPoint(0, 0));
    // With the plot at x = 0, 600 wide, and a button 24 wide, the left edge lands at 571, which
    // leaves a gap of 5. Raising keeps the plot from covering the button.
    bb0->move(plotTopLeft.x() + Plot0->width() - bb0->width() - 5, plotTopLeft.y() + 5);
    bb0->raise();
}

void TfmTT::SetRunning(bool Running)
{
    SetPlotInteraction(!Running);
    tbExportPicture->setEnabled(!Running);
    tbExportTable->setEnabled(!Running);
    bb0->setVisible(!Running);
    if (!Running)
        PlaceMarkerButton();
}

void TfmTT::OnStart()
{
    for (chart::Series* curve : {Line0, Line1}) {
        curve->clear();
        // UpdateLegends leaves the legend of a curve without the picked point as it is, so a text
        // from the last run would otherwise survive into this one.
        curve->setLegend(QString());
    }
    ResetForRun(*LineMarker0, *StaticMarker0);
    SetRunning(true);
    Plot0->replot();
}

void TfmTT::OnStop()
{
    SetRunning(false);
}

void TfmTT::UpdateLegends()
{
    // The marker's Tag, not its position, selects the point. With the markers at 125 and 65 and a
    // reading of 36.64, the first legend becomes "t1,°C=36.6  t, с=60"; the time is negative when
    // the moving marker stands before the reference one.
    const int i = LineMarker0->tag();
    const QString dt = QStringLiteral("  t, с=")
                       + FormatFloat(QStringLiteral("0"), LineMarker0->position() - StaticMarker0->position());
    const std::pair<chart::Series*, const char*> legends[] = {{Line0, "t1,°C="}, {Line1, "t2,°C="}};
    // The curves can differ in length, so the index is checked against each one separately.
    for (const auto& [curve, name] : legends)
        if (i >= 0 && i < curve->count())
            curve->setLegend(QString::fromUtf8(name) + FormatFloat(QStringLiteral("0.0"), curve->y(i)) + dt);
    Plot0->replot();
}

void TfmTT::Plot0MouseUp(Qt::MouseButton Button, const QPoint& Pos)
{
    // Before the first point there is no moment to pick: nothing changes, here or in the
    // thermometer windows.
    if (Line0->count() == 0)
        return;
    // The moment is looked up on Line0 alone, and Line1 is then read at the same index. The copy
    // below runs even when PickMoment reports nothing picked.
    if (PickMoment(Button, Pos, *Line0, *LineMarker0, *StaticMarker0))
        UpdateLegends();
    CopyMarkersToThermometers();
}

void TfmTT::CopyMarkersToThermometers()
{
    for (TfmCalibratedSensor* sensor : Thermometers(MainServices())) {
        CopyMarker(*StaticMarker0, *sensor->StaticMarker0);
        CopyMarker(*LineMarker0, *sensor->LineMarker0);
        sensor->Plot0->replot();
    }
}

void TfmTT::bb0Click()
{
    showMinimized();
    IMainServices* main = MainServices();
    // The table mode the user had; each thermometer after the first adds its columns to the
    // records the first one wrote (Rewrite_Append), and the mode comes back afterwards.
    std::optional<int> remembered;
    // Stays false when no thermometer is left to write, and then the table is not recalculated.
    bool any = false;
    // A window that a write closes is passed over.
    QList<QPointer<TfmCalibratedSensor>> thermometers;
    for (TfmCalibratedSensor* sensor : Thermometers(main))
        thermometers.append(sensor);
    try {
        for (const QPointer<TfmCalibratedSensor>& sensor : thermometers) {
            if (!sensor)
                continue;
            any = true;
            sensor->WriteMarkerReadings(tMarkerSet::ValueOf(*sensor->LineMarker0),
                                        tMarkerSet::ValueOf(*sensor->StaticMarker0),
                                        tChartSeriesView(*sensor->Line0), true);
            // Fetched after the write, so a pointer from before it is not used. With no main
            // services the list is empty and this line is not reached.
            IProcessWindow* process = main->ProcessWindow();
            if (!process)
                continue;
            // Taken after the first write, so the first thermometer writes in the user's own mode.
            // The switch below then happens once, with the cursor sent back to the first record;
            // later passes find the mode already set.
            if (!remembered)
                remembered = process->WriteMode();
            if (process->WriteMode() != int(tTableWriteMode::RewriteAppend)) {
                process->Table().First();
                process->SetWriteMode(int(tTableWriteMode::RewriteAppend));
            }
        }
    } catch (...) {
        // The user's mode is restored on failure too, before the exception goes on.
        if (IProcessWindow* process = main->ProcessWindow(); process && remembered)
            process->SetWriteMode(*remembered);
        throw;
    }
    IProcessWindow* process = main ? main->ProcessWindow() : nullptr;
    if (!any || !process)
        return;
    if (remembered)
        process->SetWriteMode(*remembered);
    RecalcProcessTable(process);
}

void TfmTT::RewriteDifferences(tMemTable& Table)
{
    // For records (20, 35) and (41, 22) the first gets difference 15 and empty changes. The second
    // is swapped to (22, 41) and gets difference 19 and changes 2 and 6.
    double prev2 = 0, prev3 = 0;
    bool first = true;
    Table.First();
    while (!Table.Eof()) {
        Table.Edit();
        double a = Table.Fields(2).AsFloat();
        double b = Table.Fields(3).AsFloat();
        if (a > b) {
            std::swap(a, b);
            Table.Fields(2).SetAsFloat(a);
            Table.Fields(3).SetAsFloat(b);
        }
        Table.Fields(4).SetAsFloat(b - a);
        if (first) {
            // The first record has no predecessor, so its changes are left empty rather than zero.
            Table.Fields(5).Clear();
            Table.Fields(6).Clear();
        } else {
            Table.Fields(5).SetAsFloat(a - prev2);
            Table.Fields(6).SetAsFloat(b - prev3);
        }
        Table.Post();
        // Taken after the swap, so the smaller reading is compared with the previous smaller one
        // and the larger with the previous larger one.
        prev2 = a;
        prev3 = b;
        first = false;
        Table.Next();
    }
}

void TfmTT::RecalcProcessTable(IProcessWindow* Process)
{
    if (!Process)
        return;
    tMemTable& table = Process->Table();
    // The rewrite touches fields up to index 6, hence seven.
    if (table.FieldCount() < 7) {
        LogWrite(QStringLiteral("TfmTT::RecalcProcessTable: the table has %1 fields, 7 are needed; left unchanged")
                     .arg(table.FieldCount()));
        return;
    }
    // With the handlers in place, each Post of the rewrite would set them off once per record.
    // They are taken off here and the former AfterPost handler is called once at the end.
    const tDataSetEvent before = std::exchange(table.BeforePost, tDataSetEvent{});
    const tDataSetEvent kept = std::exchange(table.AfterPost, tDataSetEvent{});
    table.AfterDelete = tDataSetEvent{};
    // Held back instead of thrown at once, so that the handlers are restored and the recalculation
    // runs even after a failed rewrite.
    std::exception_ptr failure;
    {
        // The guard's scope ends before the handlers return, so whatever its destructor does to
        // the table sets none of them off.
        tTableWalkGuard walk(table);
        try {
            RewriteDifferences(table);
        } catch (...) {
            failure = std::current_exception();
            // The record that failed is dropped rather than posted again on the way back.
            table.Cancel();
        }
    }
    // One handler serves both events: AfterDelete receives the former AfterPost handler.
    table.BeforePost = before;
    table.AfterPost = kept;
    table.AfterDelete = kept;
    try {
        if (kept)
            kept(table);
    } catch (...) {
        // When both steps fail, the rewrite's exception is the one the caller gets, and the second
        // failure is only logged.
        if (!failure)
            throw;
        LogWrite(QStringLiteral("TfmTT::RecalcProcessTable: the recalculation failed after a failed rewrite"));
    }
    if (failure)
        std::rethrow_exception(failure);
}

QStringList TfmTT::ExportLines() const
{
    QStringList lines{QStringLiteral("t, с\tt1, °C\tt2, °C")};
    // Rows stop at the shorter curve: 10 and 9 points give 9 rows. The time column comes from
    // Line0 for both readings.
    const int n = std::min(Line0->count(), Line1->count());
    for (int i = 0; i < n; ++i)
        lines << FormatFloat(QStringLiteral("0.0"), Line0->x(i)) + QLatin1Char('\t')
                     + FormatFloat(QStringLiteral("0.0"), Line0->y(i)) + QLatin1Char('\t')
                     + FormatFloat(QStringLiteral("0.0"), Line1->y(i));
    return lines;
}
