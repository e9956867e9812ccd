/*
 * Shows the picture with the shapes drawn over it and passes mouse input to the controller, which
 * also supplies the shapes to draw. SetPicture makes the widget exactly as large as the picture,
 * so widget coordinates serve as picture pixels without conversion.
 */
#include "video/MarkupView.h"

#include "platform/Guard.h"
#include "video/MarkupController.h"

#include <QMouseEvent>
#include <QPainter>

tMarkupView::tMarkupView(tMarkupController& controller, QWidget* parent) : QWidget(parent), FController(controller)
{
    // Without tracking, Qt sends moves only while a button is held.
    setMouseTracking(true);
    setFixedSize(0, 0);
}

void tMarkupView::SetPicture(const QImage& picture)
{
    FPicture = picture;
    setFixedSize(picture.isNull() ? QSize(0, 0) : picture.size());
    update();
}

void tMarkupView::paintEvent(QPaintEvent*)
{
    Guard([&] {
        QPainter painter(this);
        painter.drawImage(0, 0, FPicture);
        for (const tMarkupDrawItem& item : FController.DrawList(CurrentFrame ? CurrentFrame() : 0))
            item.Shape->Draw(painter, item.Color);
    });
}

void tMarkupView::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    Guard([&] { FController.Press(p.x(), p.y()); });
}

void tMarkupView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    Guard([&] { FController.Move(p.x(), p.y()); });
}

void tMarkupView::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    // Qt keeps sending events to the widget that took the press, so a release can lie outside it;
    // it then ends without a click.
    if (event->button() == Qt::LeftButton && rect().contains(p))
        Guard([&] { FController.Click(p.x(), p.y()); });
    Guard([&] { FController.Release(); });
}

void tMarkupView::leaveEvent(QEvent*)
{
    Guard([&] { FController.Leave(); });
}
