#pragma once
#include <QImage>
#include <QPointer>
#include <QWidget>

class tCaptureSource;

// The live picture of a capture source: a child of its host at the given rectangle (a window of
// its own without a host), repainted with the latest frame stretched over it at each new frame.
class tVideoView : public QWidget {
    Q_OBJECT
public:
    tVideoView(QWidget* host, const QRect& rect, tCaptureSource& source);
    // The frame painted last; null before the first.
    const QImage& Shown() const { return FFrame; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void TakeFrame();

    QPointer<tCaptureSource> FSource;
    QImage FFrame;
};
