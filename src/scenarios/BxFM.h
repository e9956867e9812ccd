#pragma once
#include "scenarios/PreProcessFM.h"

#include <QColor>
#include <deque>

class QToolButton;
namespace chart {
class LineMarker;
class Series;
} // namespace chart

// The induction plot: the magnetic induction B against the distance r, one curve per run, each
// labelled with the Z coordinate of the sensor that the user enters at the run's start. The
// position window hands it r (SetX) and the induction window B (SetY); a point is added once both
// have arrived since the last one. Curves stay across runs until dropped; there are at most ten:
// the form's red curve and one per colour of FColors.
class TfmBX : public TfmPreProcess {
    Q_OBJECT
public:
    explicit TfmBX(IMainServices* mainServices, QWidget* owner = nullptr);

    tDependencyKind Kind() const override { return tDependencyKind::BX; }
    // Asks for Z and readies the curve of the run; raises Exception when ten curves hold points.
    void OnStart() override;
    void OnStop() override;
    bool SetX(double X) override;
    bool SetY(double Y) override;
    void AddPointIfReady();

    void Plot0MouseUp(Qt::MouseButton Button, const QPoint& Pos) override;
    void tbDropLineClick();
    void tbClearLinesClick();
    // The lines the table export writes.
    QStringList ExportLines() const override;

    // The colours not yet given to a curve, front first.
    std::deque<QColor> FColors;
    double FX = 0, FY = 0;
    double FZ = 0;
    int FPending = 0; // 1: FX present, 2: FY present

    // The curve that receives new points (the newest curve).
    chart::Series* Line0 = nullptr;
    chart::LineMarker* pV = nullptr;
    chart::LineMarker* pH = nullptr;
    QToolButton* tbDropLine = nullptr;
    QToolButton* tbClearLines = nullptr;

private:
    chart::Series* LastCurve() const;
    chart::Series& AddCurve(const QColor& Colour);
    void SetToolsEnabled(bool On);

    int FCurvesMade = 1; // names the curves apart: "Line1", "Line2", ...
};
