/*
 * Paints the mark-up commands' pictures in code, so no image files are loaded. MarkupActionIcon
 * finds a painting function by action name in the table from Glyphs, runs it on a transparent
 * pixmap and wraps the result as an icon. The table is built once, on first use, while the
 * painting is repeated on each call. A QPixmap needs the GUI application to exist, so icons can be
 * asked for only after that.
 */
#include "video/MarkupIcons.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <functional>

namespace {

// Side of the square canvas in pixels. The glyphs' coordinates are written for 20 and do not scale
// with it: at 32 they would fill only the upper left part.
constexpr int kSize = 20;
using tGlyph = std::function<void(QPainter&)>;

// Round caps reach half the pen's width past each end, so a 2.4 pen adds 1.2 to a stroke.
QPen Pen(const QColor& c, qreal width = 1.6) { return QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

const QColor kInk(0x20, 0x30, 0x60);
const QColor kShape(0xC0, 0x60, 0x00);

// Leaves its own pen and brush set on the painter, so a glyph that draws more afterwards has to
// set them again. With the outline the dot is 5.6 across: 4.4 for the ellipse and 1.2 for the pen.
void Dot(QPainter& p, QPointF at)
{
    p.setPen(Pen(kShape, 1.2));
    p.setBrush(kShape);
    p.drawEllipse(at, 2.2, 2.2);
}

// Keys have to equal the action names letter for letter. Each function starts from a fresh painter
// and sets the pen and brush it needs; y grows downwards.
const QHash<QString, tGlyph>& Glyphs()
{
    static const QHash<QString, tGlyph> glyphs = {
        {QStringLiteral("acActionsMove"), [](QPainter& p) {
             QPainterPath arrow;
             arrow.moveTo(5, 2);
             arrow.lineTo(5, 16);
             arrow.lineTo(8.5, 12.5);
             arrow.lineTo(11, 18);
             arrow.lineTo(13, 17);
             arrow.lineTo(10.5, 11.5);
             arrow.lineTo(15, 11.5);
             // Draws the last edge, from (15, 11.5) back to the tip at (5, 2).
             arrow.closeSubpath();
             p.setPen(Pen(kInk, 1.2));
             p.setBrush(Qt::white);
             p.drawPath(arrow);
         }},
        {QStringLiteral("acActionsPin"), [](QPainter& p) {
             p.setPen(Pen(kInk, 1.4));
             p.setBrush(QColor(0xD0, 0x30, 0x30));
             p.drawEllipse(QPointF(12, 7), 4, 4);
             // Starts 4.2 from the head's centre, just outside its radius of 4, so the needle
             // meets the rim and does not cross the head.
             p.drawLine(QPointF(9, 10), QPointF(3, 17));
         }},
        {QStringLiteral("acFiguresPoint"), [](QPainter& p) { Dot(p, {10, 10}); }},
        {QStringLiteral("acFiguresLine"), [](QPainter& p) {
             // The line comes first because Dot would replace its 1.6 pen with a 1.2 one.
             p.setPen(Pen(kShape));
             p.drawLine(QPointF(4, 16), QPointF(16, 4));
             Dot(p, {4, 16});
             Dot(p, {16, 4});
         }},
        {QStringLiteral("acFiguresAngle"), [](QPainter& p) {
             p.setPen(Pen(kShape));
             p.drawLine(QPointF(3, 16), QPointF(17, 16));
             p.drawLine(QPointF(3, 16), QPointF(14, 4));
             p.setBrush(Qt::NoBrush);
             // The box is centred on the vertex (3, 16) with radius 6. Qt counts arc angles in
             // sixteenths of a degree, anticlockwise from the right: 48 degrees meets the slanted
             // ray, which rises 12 over 11, about 47.5 degrees.
             p.drawArc(QRectF(-3, 10, 12, 12), 0, 48 * 16);
         }},
        {QStringLiteral("acFiguresCircle"), [](QPainter& p) {
             p.setPen(Pen(kShape));
             p.setBrush(Qt::NoBrush);
             p.drawEllipse(QPointF(10, 10), 7, 7);
             // The radius runs 5 across and 5 up, about 7.07, and so ends on the circle of radius
             // 7.
             p.drawLine(QPointF(10, 10), QPointF(15, 5));
         }},
        {QStringLiteral("acFiguresAxis"), [](QPainter& p) {
             p.setPen(Pen(kInk));
             p.drawLine(QPointF(2, 11), QPointF(18, 11));
             p.drawLine(QPointF(10, 2), QPointF(10, 18));
             p.drawLine(QPointF(18, 11), QPointF(15, 9));
             p.drawLine(QPointF(10, 2), QPointF(8, 5));
         }},
        {QStringLiteral("acFiguresRuler"), [](QPainter& p) {
             p.setPen(Pen(kInk, 1.2));
             p.setBrush(QColor(0xF0, 0xE0, 0x90));
             p.drawRect(QRectF(2, 7, 16, 6));
             // Ticks stand at 5, 8, 11, 14 and 17; odd ones reach down to 10 and even ones to 9,
             // so long and short alternate.
             for (int x = 5; x < 18; x += 3)
                 p.drawLine(QPointF(x, 7), QPointF(x, x % 2 ? 10 : 9));
         }},
        {QStringLiteral("acActionsDelete"), [](QPainter& p) {
             p.setPen(Pen(QColor(0xC0, 0x20, 0x20), 2.4));
             p.drawLine(QPointF(5, 5), QPointF(15, 15));
             p.drawLine(QPointF(15, 5), QPointF(5, 15));
         }},
        {QStringLiteral("acActionClear"), [](QPainter& p) {
             p.setPen(Pen(kInk, 1.2));
             p.setBrush(QColor(0xE8, 0xE8, 0xE8));
             p.drawRect(QRectF(4, 6, 12, 12));
             p.drawLine(QPointF(2, 5), QPointF(18, 5));
             p.drawLine(QPointF(8, 3), QPointF(12, 3));
             // Three bars, at 7, 10 and 13, inside the box that spans 4 to 16.
             for (int x = 7; x <= 13; x += 3)
                 p.drawLine(QPointF(x, 8), QPointF(x, 16));
         }},
        {QStringLiteral("acActionsHide"), [](QPainter& p) {
             p.setPen(Pen(kInk, 1.2));
             p.setBrush(Qt::white);
             p.drawRect(QRectF(2, 4, 16, 12));
             p.drawLine(QPointF(2, 7), QPointF(18, 7));
             Dot(p, {7, 12});
             Dot(p, {13, 11});
         }},
        {QStringLiteral("acActionsExport"), [](QPainter& p) {
             p.setPen(Pen(kInk, 1.2));
             p.setBrush(Qt::white);
             p.drawRect(QRectF(3, 2, 11, 15));
             for (int y = 6; y <= 12; y += 3)
                 p.drawLine(QPointF(5, y), QPointF(11, y));
             // The arrow is drawn after the page so that it lies over the page's right edge at 14
             // and points out of it.
             p.setPen(Pen(QColor(0x20, 0x80, 0x20), 1.8));
             p.drawLine(QPointF(10, 14), QPointF(18, 14));
             p.drawLine(QPointF(15, 11), QPointF(18, 14));
             p.drawLine(QPointF(15, 17), QPointF(18, 14));
         }},
        {QStringLiteral("acActionProcess"), [](QPainter& p) {
             p.setPen(Pen(kInk, 1));
             p.setBrush(Qt::white);
             p.drawRect(QRectF(2, 3, 16, 14));
             // Row lines at 7, 11 and 15; the next, 19, would fall below the table's bottom edge
             // at 17.
             for (int y = 7; y < 17; y += 4)
                 p.drawLine(QPointF(2, y), QPointF(18, y));
             p.drawLine(QPointF(8, 3), QPointF(8, 17));
             p.setPen(Pen(QColor(0x20, 0x80, 0x20), 1.8));
             p.drawLine(QPointF(10, 10), QPointF(16, 10));
             p.drawLine(QPointF(13, 7), QPointF(16, 10));
             p.drawLine(QPointF(13, 13), QPointF(16, 10));
         }},
        {QStringLiteral("acActionsColor"), [](QPainter& p) {
             const QColor colours[] = {QColor(0xE0, 0x30, 0x30), QColor(0x30, 0xB0, 0x30), QColor(0x30, 0x50, 0xE0),
                                       QColor(0xF0, 0xD0, 0x20)};
             // i % 2 gives the column and i / 2 the row: i = 3 starts at (10, 10). The four
             // squares fill 3 to 17 exactly, which the frame then outlines.
             for (int i = 0; i < 4; ++i)
                 p.fillRect(QRectF(3 + (i % 2) * 7, 3 + (i / 2) * 7, 7, 7), colours[i]);
             p.setPen(Pen(kInk, 1));
             // Without this a brush could fill the frame and cover the colours.
             p.setBrush(Qt::NoBrush);
             p.drawRect(QRectF(3, 3, 14, 14));
         }},
        {QStringLiteral("acCopyToFile"), [](QPainter& p) {
             p.setPen(Pen(kInk, 1.2));
             p.setBrush(QColor(0x50, 0x70, 0xC0));
             p.drawRect(QRectF(3, 3, 14, 14));
             // The white parts go over the coloured body, so they have to follow it.
             p.setBrush(Qt::white);
             p.drawRect(QRectF(6, 3, 8, 5));
             p.drawRect(QRectF(6, 11, 8, 6));
         }},
        {QStringLiteral("acCopyToClipboard"), [](QPainter& p) {
             p.setPen(Pen(kInk, 1.2));
             p.setBrush(Qt::white);
             p.drawRect(QRectF(3, 3, 9, 11));
             // Drawn second and filled white, this sheet hides the corner of the first and looks
             // to be in front.
             p.drawRect(QRectF(8, 7, 9, 11));
         }},
    };
    return glyphs;
}

} // namespace

QIcon MarkupActionIcon(const QString& actionName)
{
    const auto glyph = Glyphs().find(actionName);
    // An unknown name is not an error: the caller gets a null icon.
    if (glyph == Glyphs().end())
        return QIcon();
    QPixmap pixmap(kSize, kSize);
    // A new pixmap's contents are undefined, so without the fill stray pixels could show around
    // the glyph.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    (*glyph)(painter);
    // Painting is finished before the icon takes its copy of the pixmap.
    painter.end();
    return QIcon(pixmap);
}
