#pragma once
#include "scenarios/PreProcessFM.h"

class QToolButton;
class tMemTable;
namespace chart {
class LineMarker;
class Series;
} // namespace chart

// The two-thermometer window: the temperature curves t1 and t2 of two thermometer windows (the
// calibrated windows with "Q757" in their caption, which copy their points in during a run)
// against time. Between runs the user picks a moment with the two markers (left button: the
// moving one, right button: the reference one); the thermometer windows follow, and bb0 writes
// their readings at the markers into the processing table and rewrites its difference columns.
class TfmTT : public TfmPreProcess {
    Q_OBJECT
public:
    explicit TfmTT(IMainServices* mainServices, QWidget* owner = nullptr);

    tDependencyKind Kind() const override { return tDependencyKind::TT; }
    void OnStart() override;
    void OnStop() override;
    // Rewrites the processing table's difference columns (fields 2 to 6 counted from 0): the
    // smaller reading first, their difference, and both readings' changes from the record before.
    // A table of fewer than seven fields is left as it is.
    void RecalcProcessTable(IProcessWindow* Process) override;
    chart::Series* ThermometerCurve(int Index) override { return Index == 0 ? Line0 : Line1; }
    chart::LineMarker* ThermometerMarker() override { return LineMarker0; }
    // Both curves' legends at the moving marker; a curve without that point keeps its legend.
    void UpdateLegends() override;

    void Plot0MouseUp(Qt::MouseButton Button, const QPoint& Pos) override;
    void bb0Click();
    // The lines the table export writes.
    QStringList ExportLines() const override;

    chart::Series* Line0 = nullptr;
    chart::Series* Line1 = nullptr;
    chart::LineMarker* LineMarker0 = nullptr;
    chart::LineMarker* StaticMarker0 = nullptr;
    QToolButton* bb0 = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void SetRunning(bool Running);
    void PlaceMarkerButton();
    // The thermometer windows take this window's marker positions, visibility and Tags.
    void CopyMarkersToThermometers();
    static void RewriteDifferences(tMemTable& Table);
};
