/*
 * Draws a bar whose length follows the progress within its range. The setters store a value and
 * request a repaint, and paintEvent works from the stored state through FilledRect and
 * PercentDone. The range is kept ordered and the progress inside it, which both calculations rely
 * on.
 */
#include "platform/Gauge.h"

#include <QPainter>
#include <algorithm>

tGauge::tGauge(QWidget* parent) : QWidget(parent)
{
    // Qt no longer clears the background, so paintEvent must cover the whole widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void tGauge::SetKind(tKind kind)
{
    FKind = kind;
    updateGeometry();
    update();
}

void tGauge::SetRange(int minValue, int maxValue)
{
    FMin = minValue;
    // The maximum is corrected before the clamp below, because std::clamp is undefined when its
    // bounds are reversed.
    FMax = std::max(minValue, maxValue);
    FProgress = std::clamp(FProgress, FMin, FMax);
    update();
}

void tGauge::SetProgress(int value)
{
    const int clamped = std::clamp(value, FMin, FMax);
    if (clamped == FProgress)
        return;
    FProgress = clamped;
    update();
}

int tGauge::PercentDone() const
{
    if (FMax <= FMin)
        return 0;
    // Widened to 64 bits because the span of two ints, and the product with 100, may overflow an
    // int. Progress 2 in 0..3 gives 200 / 3 = 66.
    return int((qint64(FProgress) - FMin) * 100 / (qint64(FMax) - FMin));
}

void tGauge::SetForeColor(const QColor& colour)
{
    FFore = colour;
    update();
}

void tGauge::SetBackColor(const QColor& colour)
{
    FBack = colour;
    update();
}

void tGauge::SetShowText(bool on)
{
    FShowText = on;
    update();
}

QRect tGauge::FilledRect(const QRect& inner) const
{
    if (FMax <= FMin || inner.isEmpty())
        return {};
    const double share = double(qint64(FProgress) - FMin) / double(qint64(FMax) - FMin);
    if (FKind == tKind::VerticalBar) {
        // Filled from the bottom up.
        const int h = int(inner.height() * share + 0.5);
        // QRect::bottom() is the last row inside, hence the + 1: for rows 1..100 and a share of
        // 0.25, h is 25 and the bar covers rows 76..100.
        return QRect(inner.left(), inner.bottom() - h + 1, inner.width(), h);
    }
    const int w = int(inner.width() * share + 0.5);
    return QRect(inner.left(), inner.top(), w, inner.height());
}

QSize tGauge::sizeHint() const
{
    return FKind == tKind::VerticalBar ? QSize(20, 100) : QSize(100, 20);
}

void tGauge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // A one-pixel pen draws the right and bottom edges just outside the rectangle, so it is shrunk
    // to keep them in the widget.
    const QRect frame = rect().adjusted(0, 0, -1, -1);
    painter.fillRect(rect(), FBack);
    painter.setPen(QPen(Qt::black, 1));
    painter.drawRect(frame);
    const QRect inner = rect().adjusted(1, 1, -1, -1);
    const QRect filled = FilledRect(inner);
    if (!filled.isEmpty())
        painter.fillRect(filled, FFore);
    if (!FShowText)
        return;
    // The percentage in the contrast colour of whichever part lies under it.
    const QString text = QString::number(PercentDone()) + QLatin1Char('%');
    painter.setClipRect(inner);
    painter.setPen(FFore);
    painter.drawText(inner, Qt::AlignCenter, text);
    // The second pass must come last: it repaints the same glyphs over the bar, where the first
    // pass left them in the bar's own colour.
    painter.setClipRect(filled);
    painter.setPen(FBack);
    painter.drawText(inner, Qt::AlignCenter, text);
}
