/*
 * Lays a long text out in columns of at most FMaxRows lines and leaves shorter texts to QLabel.
 * Columns() makes that choice for the size hints and for painting alike, so the two agree.
 * sizeHint and paintEvent must also measure widths and gaps in the same way, or the last column
 * would be cut off.
 */
#include "platform/ReadoutLabel.h"

#include <QFontInfo>
#include <QPainter>
#include <QStyle>
#include <algorithm>

tReadoutLabel::tReadoutLabel(QWidget* parent) : QLabel(parent)
{
    // Lines are split and measured as plain characters, so markup must not be interpreted.
    setTextFormat(Qt::PlainText);
}

void tReadoutLabel::setMaxRows(int rows)
{
    rows = std::max(0, rows);
    if (rows == FMaxRows)
        return;
    FMaxRows = rows;
    updateGeometry();
    update();
}

void tReadoutLabel::setLargestText(int pixels)
{
    pixels = std::max(0, pixels);
    if (pixels == FLargestText)
        return;
    // No limit is in force yet, so the current font is still the designed one. Later limits start
    // from this copy, so going from 12 to 20 can enlarge the text again.
    if (FLargestText == 0) {
        FDesignedFont = font();
        FOwnFont = testAttribute(Qt::WA_SetFont);
    }
    FLargestText = pixels;
    if (pixels == 0) {
        // A label that took its parent's font takes it again: the parent's may have changed since.
        setFont(FOwnFont ? FDesignedFont : QFont());
        return;
    }
    QFont smaller = FDesignedFont;
    // QFontInfo gives a pixel size even for a font set in points. A design of 40 with a limit of
    // 24 becomes 24; a design of 16 stays 16.
    const int designed = QFontInfo(FDesignedFont).pixelSize();
    if (designed > pixels)
        smaller.setPixelSize(pixels);
    setFont(smaller);
}

QList<QStringList> tReadoutLabel::Columns() const
{
    if (FMaxRows <= 0)
        return {};
    const QStringList lines = text().split(u'\n');
    if (lines.size() <= FMaxRows)
        return {};
    QList<QStringList> columns;
    // Seven lines with a limit of 3 give columns of 3, 3 and 1; mid() stops at the end of the
    // list.
    for (qsizetype at = 0; at < lines.size(); at += FMaxRows)
        columns << lines.mid(at, FMaxRows);
    return columns;
}

int tReadoutLabel::ColumnGap() const
{
    return fontMetrics().horizontalAdvance(QStringLiteral("   "));
}

QSize tReadoutLabel::sizeHint() const
{
    const QList<QStringList> columns = Columns();
    if (columns.isEmpty())
        return QLabel::sizeHint();
    const QFontMetrics metrics = fontMetrics();
    int width = ColumnGap() * int(columns.size() - 1);
    for (const QStringList& column : columns) {
        int widest = 0;
        for (const QString& line : column)
            widest = std::max(widest, metrics.horizontalAdvance(line));
        width += widest;
    }
    const int height = FMaxRows * metrics.lineSpacing();
    // The frame and the margin around the text, as an ordinary label has them.
    const int around = 2 * (frameWidth() + margin());
    return QSize(width + around, height + around);
}

QSize tReadoutLabel::minimumSizeHint() const
{
    // In columns the full size is also the minimum, so a layout does not squeeze columns out of
    // view.
    return Columns().isEmpty() ? QLabel::minimumSizeHint() : sizeHint();
}

void tReadoutLabel::paintEvent(QPaintEvent* event)
{
    const QList<QStringList> columns = Columns();
    if (columns.isEmpty()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    const QFontMetrics metrics = fontMetrics();
    QRect area = contentsRect().marginsRemoved(QMargins(margin(), margin(), margin(), margin()));
    // Upright in the label's room, as an ordinary label places its block of lines.
    const int height = FMaxRows * metrics.lineSpacing();
    // An area 100 high with a block of 60 starts 20 lower. In too low an area the top stays, so
    // the first lines remain visible.
    if (area.height() > height)
        area.setTop(area.top() + (area.height() - height) / 2);
    for (const QStringList& column : columns) {
        int widest = 0;
        for (const QString& line : column)
            widest = std::max(widest, metrics.horizontalAdvance(line));
        const QRect place(area.left(), area.top(), widest, height);
        style()->drawItemText(&painter, place, Qt::AlignLeft | Qt::AlignTop, palette(), isEnabled(),
                              column.join(u'\n'), foregroundRole());
        area.setLeft(area.left() + widest + ColumnGap());
    }
}
