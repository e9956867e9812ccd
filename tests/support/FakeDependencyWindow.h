#pragma once
#include "platform/Exception.h"
#include "platform/chart/Plot.h"
#include "windows/DependencyWindow.h"

#include <QColor>
#include <QList>
#include <QStringList>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>

// A dependency-plot window for tests: a real chart with "Line0", range labels kept as plain
// records, and every call the main window makes counted. As a template window (Template() not
// null) it is fed by the modes; as an induction plot (TakesXY) it takes SetX/SetY values.
class tFakeDependencyWindow : public QWidget, public IDependencyWindow, public IDependencyTemplate {
public:
    struct tLabel {
        int Tag = 0;
        QString Text;
        QColor Colour;
    };

    explicit tFakeDependencyWindow(bool isTemplate, QWidget* owner = nullptr)
        : QWidget(owner, Qt::Window), IsTemplate(isTemplate)
    {
        setObjectName(QStringLiteral("fmPreProcess"));
        auto* layout = new QVBoxLayout(this);
        Chart = new chart::Plot(this);
        Chart->setObjectName(QStringLiteral("Plot0"));
        Chart->addSeries(QStringLiteral("Line0"), chart::SeriesKind::Ordered);
        layout->addWidget(Chart);
        resize(400, 300);
    }

    bool IsTemplate = false;
    bool TakesXY = false;
    // What Kind() answers when not the template view.
    tDependencyKind PlotKind = tDependencyKind::BX;
    int ProcessTableRecalcs = 0;
    int WindowTag = 0;
    int Starts = 0;
    int Stops = 0;
    int StatusUpdates = 0;
    bool PercentMode = false;
    QList<double> Xs, Ys;
    QList<tLabel> Labels;
    chart::Plot* Chart = nullptr;
    // Runs inside OnStart (a journal entry, or a throw).
    std::function<void()> OnStartHook;
    std::function<void()> OnStopHook;

    // IDependencyWindow
    QWidget* Form() override { return this; }
    void SetTag(int tag) override { WindowTag = tag; }
    void OnStart() override
    {
        ++Starts;
        if (OnStartHook)
            OnStartHook();
    }
    void OnStop() override
    {
        ++Stops;
        if (OnStopHook)
            OnStopHook();
    }
    bool SetX(double x) override
    {
        if (TakesXY)
            Xs.append(x);
        return TakesXY;
    }
    bool SetY(double y) override
    {
        if (TakesXY)
            Ys.append(y);
        return TakesXY;
    }
    IDependencyTemplate* Template() override { return IsTemplate ? this : nullptr; }
    tDependencyKind Kind() const override { return IsTemplate ? tDependencyKind::Template : PlotKind; }
    void RecalcProcessTable(IProcessWindow*) override { ++ProcessTableRecalcs; }

    // IDependencyTemplate
    chart::Plot& Plot() override { return *Chart; }
    bool GetSeriesRange(int tag, double& min, double& max) override
    {
        // "name ( min .. max )", read word by word.
        for (const tLabel& label : Labels) {
            if (label.Tag != tag)
                continue;
            const QStringList words = label.Text.split(u' ', Qt::SkipEmptyParts);
            bool minOk = false, maxOk = false;
            const double low = words.value(2).toDouble(&minOk);
            const double high = words.value(4).toDouble(&maxOk);
            if (minOk)
                min = low;
            if (minOk && maxOk)
                max = high;
            return minOk && maxOk;
        }
        return false;
    }
    QString GetSeriesCaption(chart::Series* line) override
    {
        if (!line)
            return QString();
        for (const tLabel& label : Labels)
            if (label.Tag == line->tag())
                return label.Text.section(u' ', 0, 0);
        return QString();
    }
    double GetSeriesValue(chart::Series* line, int index) override
    {
        if (!line || index < 0 || index >= line->count())
            return 0;
        return line->y(index);
    }
    void UpdateStatusBar() override { ++StatusUpdates; }
    void ClearRangeLabels() override { Labels.clear(); }
    void AddRangeLabel(int source, const QString& text, const QColor& colour) override
    {
        Labels.append({source, text, colour});
    }
    void SetPercentMode(bool on) override { PercentMode = on; }

    // A label as the set-up writes it.
    void AddLabel(int tag, double min, double max)
    {
        Labels.append({tag, QStringLiteral("X ( %1 .. %2 )").arg(min).arg(max), Qt::red});
    }
};
