#pragma once
#include <QColor>
#include <QWidget>

// A small painted gauge, the form library's sample gauge: a bar filled from one end in proportion
// to Progress within MinValue..MaxValue, optionally with the percentage written across it.
// Progress is kept inside the range; a range of zero width shows an empty bar.
class tGauge : public QWidget {
    Q_OBJECT
public:
    enum class tKind { HorizontalBar, VerticalBar };

    explicit tGauge(QWidget* parent = nullptr);

    tKind Kind() const { return FKind; }
    void SetKind(tKind kind);
    int MinValue() const { return FMin; }
    int MaxValue() const { return FMax; }
    // A maximum below the minimum is raised to it.
    void SetRange(int minValue, int maxValue);
    int Progress() const { return FProgress; }
    void SetProgress(int value);
    // The filled share, 0..100 (rounded down, as the percentage is shown).
    int PercentDone() const;

    QColor ForeColor() const { return FFore; }
    void SetForeColor(const QColor& colour);
    QColor BackColor() const { return FBack; }
    void SetBackColor(const QColor& colour);
    bool ShowText() const { return FShowText; }
    void SetShowText(bool on);

    // The filled part inside the given inner rectangle (exposed for drawing checks).
    QRect FilledRect(const QRect& inner) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    tKind FKind = tKind::HorizontalBar;
    int FMin = 0;
    int FMax = 100;
    int FProgress = 0;
    QColor FFore = Qt::black;
    QColor FBack = Qt::white;
    bool FShowText = true;
};
