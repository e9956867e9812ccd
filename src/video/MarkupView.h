#pragma once
#include <QImage>
#include <QWidget>
#include <functional>

class tMarkupController;

// The picture being marked up with the shapes over it, at (0, 0) and at the picture's size (the
// scroll area around it scrolls a larger one). Mouse input goes to the controller in picture
// pixels. Every left release inside the picture is a click, and the click comes before the
// release, so it still sees the drag the release ends: a drag here is a click too.
class tMarkupView : public QWidget {
    Q_OBJECT
public:
    tMarkupView(tMarkupController& controller, QWidget* parent);

    // A null picture leaves an empty view of no size.
    void SetPicture(const QImage& picture);
    const QImage& Picture() const { return FPicture; }
    // The frame whose shapes the filter shows; 0 when unset.
    std::function<int()> CurrentFrame;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    tMarkupController& FController;
    QImage FPicture;
};
