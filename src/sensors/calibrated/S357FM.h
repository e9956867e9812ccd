#pragma once
#include "sensors/calibrated/UnknownFM.h"
#include <utility>
#include <vector>

class QComboBox;
class QPainter;
class QToolBar;

// The pressure window: the generic calibrated window with pressure against time, the range
// selector of S757 (its two ranges are the sensor's two tables) and, between runs, the exponent
// tool that fits P = P∞ + (P0 − P∞)·exp(−t/τ) to the marked interval and draws the fit as Line1
// with its formula in the legend box. The relative-pressure and flow windows build on it.
class TfmS357 : public TfmUnknown {
    Q_OBJECT
public:
    explicit TfmS357(IMainServices* mainServices, QWidget* parent = nullptr);

    void Init() override;
    void OnStart() override;
    void OnStop() override;

    QToolBar* tlbCalc = nullptr;
    QComboBox* cbRange = nullptr;
    chart::Series* Line1 = nullptr;
    tAction* acToolsHyperbol = nullptr;

protected:
    // The user's choice in cbRange: item 0 the base table, item 1 the user table.
    virtual void cbRangeChange();
    // The table commands keep cbRange on the table they chose.
    void acTableUserExecute(QObject* Sender) override;
    void acTableBaseExecute(QObject* Sender) override;
    // Fits the exponent between the two vertical markers; on the way tells the user what is missing.
    virtual void acToolsHyperbolExecute(QObject* Sender);
    // The legend box over the chart: Line1's (and any other curve's) legend when it has one.
    virtual void Plot0DrawEnd(QPainter& Painter, const QRect& Field);

    // Line1 becomes the points (Xs[k], Ys[k]) with Legend, drawn once.
    void SetLine1(const std::vector<double>& Xs, const std::vector<double>& Ys, const QString& Legend);
    // The smaller and the larger point index of the two vertical markers, within Line0.
    std::pair<int, int> MarkedInterval() const;
};
