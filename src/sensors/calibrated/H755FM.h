#pragma once
#include "windows/DatCMeasureMDIFM.h"
#include "windows/StreamDecoders.h"

#include <QPoint>
#include <QString>
#include <array>

class QLabel;
namespace chart {
class LineMarker;
class Plot;
class Series;
} // namespace chart

// The sixteen-line force sensor H755: stream channels 0 to 15 each drawn as its own line of
// "F, Н" over time in one chart, each averaged over edAVG values (channels above 15 are ignored).
// Line14 collects and exports its points but is not drawn. A left click anywhere on the chart,
// with or without points and also during a run, puts the cross-hair (pV, pH) there and reads
// off force and time in lbData. Zooms are kept and a double click undoes them. The export puts
// all sixteen lines side by side on the time steps of the longest one.
class TfmH755 : public TfmDatCMeasureMDI {
    Q_OBJECT
public:
    static constexpr int LineCount = 16;

    explicit TfmH755(IMainServices* mainServices, QWidget* parent = nullptr);
    ~TfmH755() override;

    void OnStart() override;
    void OnStop() override;
    void AddValues(std::vector<double>& Values, int Channel, int Flag) override;
    void ExportData(QStringList& Lines) override;
    // The range onto the chart's bottom (left) axis, shared by all lines.
    void SetXRange(double Min, double Max) override;
    void SetYRange(double Min, double Max) override;

    chart::Series* Line(int Channel) const { return FLines[size_t(Channel)]; }
    // The read-out's exact text (its lines end in CR LF).
    const QString& LabelText() const { return FLabelText; }

    QLabel* lbData = nullptr;
    chart::Plot* Plot0 = nullptr;
    chart::LineMarker* pV = nullptr; // the time cross-hair
    chart::LineMarker* pH = nullptr; // the force cross-hair

protected:
    // The left button reads the chart at Pos: the cross-hair there and "F=…\r\nt=…" in lbData.
    virtual void Plot0MouseUp(Qt::MouseButton Button, const QPoint& Pos);

private:
    void BuildChart();

    std::array<chart::Series*, LineCount> FLines{};
    std::array<tAveraging, LineCount> FAveraging;
    QString FLabelText;
};
