#pragma once
#include "scenarios/PreProcessFM.h"

#include <vector>

class QHBoxLayout;
class QStatusBar;
class tVerticalLabel;
namespace chart {
class LineMarker;
class Series;
} // namespace chart

// The template dependency window: quantities of sensor windows against the quantity of another
// sensor window, which the main window sets up and feeds in its "one quantity against another"
// modes. In the plain view Line0 holds Y against X in real units. In the percent view the left
// axis shows no tick labels and runs 0 .. 100: every curve holds its quantity as a percentage of
// its own range, named by a vertical label at the window's left side whose Tag is the curve's
// and whose text is "name ( min .. max )".
//
// Curves are the plot's series in the order they were made, labels the window's own list in the
// order they were added: the legends, the status line and the export walk them in that order.
class TfmPreProcessTpl : public TfmPreProcess, public IDependencyTemplate {
    Q_OBJECT
public:
    explicit TfmPreProcessTpl(IMainServices* mainServices, QWidget* owner = nullptr);
    ~TfmPreProcessTpl() override;

    // IDependencyWindow
    QWidget* Form() override { return this; }
    tDependencyKind Kind() const override { return tDependencyKind::Template; }
    IDependencyTemplate* Template() override { return this; }
    // Legends named after the quantities; the points go unless the main window's "continue the
    // curve" command is checked; markers hidden, exports off, the zoom undone, mouse off.
    void OnStart() override;
    void OnStop() override;
    // The curves' legends at the moving marker; a curve without that point keeps its legend.
    void UpdateLegends() override;

    // IDependencyTemplate
    chart::Plot& Plot() override { return *Plot0; }
    bool GetSeriesRange(int Tag, double& Min, double& Max) override;
    QString GetSeriesCaption(chart::Series* Line) override;
    double GetSeriesValue(chart::Series* Line, int Index) override;
    void UpdateStatusBar() override;
    void ClearRangeLabels() override;
    void AddRangeLabel(int SourceNumber, const QString& Text, const QColor& Colour) override;
    void SetPercentMode(bool On) override;

    // The percent view is on exactly while the left axis shows no tick labels.
    bool PercentMode() const;
    // The range labels, in the order they were added.
    std::vector<tVerticalLabel*> RangeLabels() const;
    // The form's curves while they exist (the main window's set-up removes Line1).
    chart::Series* Line0() const;
    chart::Series* Line1() const;

    void Plot0MouseUp(Qt::MouseButton Button, const QPoint& Pos) override;
    QStringList ExportLines() const override;

    QStatusBar* stb = nullptr;
    chart::LineMarker* LineMarker0 = nullptr;
    chart::LineMarker* StaticMarker0 = nullptr;

private:
    // The curves whose Tag is the label's, in plot order.
    std::vector<chart::Series*> CurvesOf(const tVerticalLabel& Label) const;
    const tVerticalLabel* FirstLabelOf(int Tag) const;
    QString LeftCaption() const;
    QString BottomCaption() const;
    void SetRunning(bool Running);
    void SetUpForm();

    QHBoxLayout* FLabelColumn = nullptr;
    std::vector<tVerticalLabel*> FLabels;
};
