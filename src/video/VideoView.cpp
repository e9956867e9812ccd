/*
 * Shows the latest frame of a capture source: each NewFrame signal makes TakeFrame fetch it into
 * FFrame and schedule a repaint, and paintEvent draws from FFrame alone.
 */
#include "video/VideoView.h"

#include "video/CaptureSource.h"

#include <QPainter>

tVideoView::tVideoView(QWidget* host, const QRect& rect, tCaptureSource& source) : QWidget(host), FSource(&source)
{
    setObjectName(QStringLiteral("VideoWindow"));
    // Qt no longer clears the background with this set, so paintEvent has to fill the whole widget
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setGeometry(rect.isValid() ? rect : QRect(0, 0, 640, 480));
    connect(&source, &tCaptureSource::NewFrame, this, [this] { TakeFrame(); });
    show();
}

void tVideoView::TakeFrame()
{
    // FSource becomes null when the source is destroyed; the last picture then stays.
    if (FSource && FSource->LatestFrame(FFrame))
        update();
}

void tVideoView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (FFrame.isNull())
        return;
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(rect(), FFrame);
}
