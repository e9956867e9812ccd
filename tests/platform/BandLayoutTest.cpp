#include "platform/BandLayout.h"

#include <QWidget>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A band that asks for a fixed size, like a tool bar whose buttons are known.
class tFixedBand : public QWidget
{
public:
    tFixedBand(QWidget* parent, QSize size) : QWidget(parent), FSize(size) {}
    QSize sizeHint() const override { return FSize; }
    QSize minimumSizeHint() const override { return {10, FSize.height()}; }

private:
    QSize FSize;
};

struct tBar
{
    std::unique_ptr<QWidget> Host = std::make_unique<QWidget>();
    tBandLayout* Layout = new tBandLayout(Host.get());
    std::vector<QWidget*> Bands;

    explicit tBar(std::initializer_list<QSize> sizes)
    {
        Layout->setContentsMargins(1, 1, 1, 1);
        Layout->setSpacing(2);
        for (QSize size : sizes) {
            Bands.push_back(new tFixedBand(Host.get(), size));
            Layout->insertWidget(Layout->count(), Bands.back());
        }
    }

    void Lay(int width)
    {
        Layout->setGeometry(QRect(0, 0, width, Layout->heightForWidth(width)));
    }
};

} // namespace

// Bands keep the width they ask for and go on to a new row where they no longer fit; the bar is
// as tall as its rows, so the client area below it moves down instead of the buttons hiding.
TEST(BandLayoutTest, BandsWrapToNewRowsAndKeepTheirWidth)
{
    tBar bar({{100, 20}, {80, 24}, {120, 20}});

    bar.Lay(400);  // all three fit: 1 + 100 + 2 + 80 + 2 + 120 = 305
    EXPECT_EQ(bar.Bands[0]->geometry(), QRect(1, 3, 100, 20));  // centred in the 24-pixel row
    EXPECT_EQ(bar.Bands[1]->geometry(), QRect(103, 1, 80, 24));
    EXPECT_EQ(bar.Bands[2]->geometry(), QRect(185, 3, 120, 20));
    EXPECT_EQ(bar.Layout->heightForWidth(400), 26);
    // The bar is never narrower than its bands at their least widths side by side.
    EXPECT_EQ(bar.Layout->minimumSize(), QSize(1 + 10 + 2 + 10 + 2 + 10 + 1, 26));

    bar.Lay(250);  // the third band starts a second row
    EXPECT_EQ(bar.Bands[1]->geometry().width(), 80);
    EXPECT_EQ(bar.Bands[2]->geometry(), QRect(1, 27, 120, 20));
    EXPECT_EQ(bar.Layout->heightForWidth(250), 1 + 24 + 2 + 20 + 1);

    bar.Lay(60);  // narrower than any band: one a row, each cut to the bar
    EXPECT_EQ(bar.Bands[0]->geometry().width(), 58);
    EXPECT_EQ(bar.Bands[2]->geometry().top(), 1 + 20 + 2 + 24 + 2);
}

TEST(BandLayoutTest, HiddenBandsTakeNoRoom)
{
    tBar bar({{100, 20}, {80, 24}, {120, 20}});
    bar.Bands[1]->hide();
    bar.Lay(240);
    EXPECT_EQ(bar.Bands[2]->geometry().left(), 103);
    EXPECT_EQ(bar.Layout->heightForWidth(240), 22);
    EXPECT_EQ(bar.Layout->sizeHint(), QSize(1 + 100 + 2 + 120 + 1, 22));
}

// A tall band that just fits beside the first row's would make that row tall as well; in order
// still, it goes down beside the tall band of the next row where that makes the bar lower, and
// the rows stay as they come where it would not.
TEST(BandLayoutTest, RowsTakeTheLeastHeightTheBandsInOrderAllow)
{
    // A tool row, a one-line read-out, the marker button and a combo box (as a low window's bar).
    tBar bar({{300, 17}, {120, 11}, {25, 21}, {150, 22}});
    bar.Lay(500);
    // First fit: 17 + 11 + 21 on the first row (21), the combo below (22): 1 + 21 + 2 + 22 + 1.
    // Lower: the marker button goes down beside the combo, the first row keeps 17.
    EXPECT_EQ(bar.Layout->heightForWidth(500), 1 + 17 + 2 + 22 + 1);
    EXPECT_EQ(bar.Bands[0]->geometry(), QRect(1, 1, 300, 17));
    EXPECT_EQ(bar.Bands[1]->geometry(), QRect(303, 1 + (17 - 11) / 2, 120, 11));
    EXPECT_EQ(bar.Bands[2]->geometry(), QRect(1, 20, 25, 21));
    EXPECT_EQ(bar.Bands[3]->geometry(), QRect(28, 20, 150, 22));

    // Rows as they come when no other break is lower.
    tBar even({{300, 20}, {120, 20}, {150, 20}});
    even.Lay(500);
    EXPECT_EQ(even.Bands[1]->geometry(), QRect(303, 1, 120, 20));
    EXPECT_EQ(even.Bands[2]->geometry(), QRect(1, 23, 150, 20));
}
