#pragma once

#include <QLayout>
#include <QList>

// Lays a window's tool bands out left to right and starts a new row where the next band no longer
// fits, so every band keeps the width its buttons need instead of hiding them behind an overflow
// arrow when the window is narrow. A band wider than the whole bar gets the bar's width.
class tBandLayout : public QLayout
{
public:
    explicit tBandLayout(QWidget* parent = nullptr);
    ~tBandLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    void insertWidget(int index, QWidget* widget);

    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Places the visible items in rows within rect; with apply false it only measures. Returns the
    // height the rows take, margins included.
    int Arrange(const QRect& rect, bool apply) const;
    QSize RowSize(QSize (QLayoutItem::*measure)() const) const;

    QList<QLayoutItem*> FItems;
};
