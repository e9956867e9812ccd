/*
 * Paints a row of panels in place of the standard status bar look. The panels live in FPanels, and
 * each position is worked out from the widths before it, so nothing else needs updating when a
 * width changes. paintEvent does not call the base class; the temporary message therefore appears
 * only through ShownText, in panel 0.
 */
#include "platform/PanelStatusBar.h"

#include <QPainter>
#include <QResizeEvent>
#include <qdrawutil.h>

namespace {
constexpr int kTextMargin = 3;
}

tPanelStatusBar::tPanelStatusBar(QWidget* parent) : QStatusBar(parent)
{
    setSizeGripEnabled(false);
    // Repaint panel 0 whenever a hint comes or goes.
    connect(this, &QStatusBar::messageChanged, this, [this] { update(); });
}

void tPanelStatusBar::AddPanel(const tPanel& panel)
{
    FPanels.push_back(panel);
    update();
}

QString tPanelStatusBar::PanelText(int index) const { return Valid(index) ? FPanels[index].Text : QString(); }

void tPanelStatusBar::SetPanelText(int index, const QString& text)
{
    if (!Valid(index) || FPanels[index].Text == text)
        return;
    FPanels[index].Text = text;
    // Only this panel is repainted, as its text moves no other; a new width shifts all later
    // panels, so SetPanelWidth repaints the whole bar.
    update(PanelRect(index));
}

int tPanelStatusBar::PanelWidth(int index) const { return Valid(index) ? FPanels[index].Width : 0; }

void tPanelStatusBar::SetPanelWidth(int index, int width)
{
    if (!Valid(index))
        return;
    FPanels[index].Width = qMax(0, width);
    update();
}

QRect tPanelStatusBar::PanelRect(int index) const
{
    if (!Valid(index))
        return {};
    // With widths 50, 80 and 30, panel 2 starts at 130.
    int left = 0;
    for (int i = 0; i < index; ++i)
        left += FPanels[i].Width;
    return QRect(left, 0, FPanels[index].Width, height());
}

QString tPanelStatusBar::ShownText(int index) const
{
    if (index == 0 && !currentMessage().isEmpty())
        return currentMessage();
    return PanelText(index);
}

void tPanelStatusBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    for (int i = 0; i < PanelCount(); ++i) {
        // Leaves a two-pixel gap on the right and one pixel above and below: a panel 50 wide is
        // drawn 48 wide, and one of width 2 or less is skipped.
        const QRect r = PanelRect(i).adjusted(0, 1, -2, -1);
        if (r.width() <= 0)
            continue;
        if (FPanels[i].Bevel)
            qDrawShadePanel(&painter, r, palette(), true, 1);
        // Only the horizontal part of the panel's alignment counts; text is always centred
        // vertically.
        const Qt::Alignment align = (FPanels[i].Alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter;
        painter.setPen(palette().color(QPalette::WindowText));
        if (i == 0) {
            // Panel 0 shows hints, which may be longer than it: cut them short rather than overflow.
            const QRect textRect = r.adjusted(kTextMargin, 0, -kTextMargin, 0);
            const QString text = fontMetrics().elidedText(ShownText(i), Qt::ElideRight, textRect.width());
            painter.drawText(textRect, static_cast<int>(align), text);
            continue;
        }
        // The other panels are sized to their texts; a text never spills into a neighbour.
        painter.save();
        // The clip is set between save and restore, so it does not carry over to the next panel.
        painter.setClipRect(PanelRect(i));
        painter.drawText(PanelRect(i), static_cast<int>(align), ShownText(i));
        painter.restore();
    }
}

void tPanelStatusBar::resizeEvent(QResizeEvent* event)
{
    QStatusBar::resizeEvent(event);
    emit Resized();
}

QSize tPanelStatusBar::sizeHint() const
{
    const QSize base = QStatusBar::sizeHint();
    return QSize(base.width(), qMax(base.height(), fontMetrics().height() + 8));
}
