#include "platform/Gauge.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

TEST(Gauge, ProgressStaysInRangeAndGivesItsShare)
{
    struct tCase {
        int Min, Max, Set, Progress, Percent;
    };
    const tCase cases[] = {
        {0, 100, 85, 85, 85},   {0, 100, -3, 0, 0},  {0, 100, 250, 100, 100},
        {10, 20, 15, 15, 50},   {0, 3, 2, 2, 66},    {5, 5, 7, 5, 0}, // a range of zero width: empty
        {-50, 50, 0, 0, 50},
    };
    for (const tCase& c : cases) {
        tGauge g;
        g.SetRange(c.Min, c.Max);
        g.SetProgress(c.Set);
        EXPECT_EQ(g.Progress(), c.Progress) << c.Min << ".." << c.Max << " set " << c.Set;
        EXPECT_EQ(g.PercentDone(), c.Percent) << c.Min << ".." << c.Max << " set " << c.Set;
    }
    // Narrowing the range pulls the progress in.
    tGauge g;
    g.SetProgress(90);
    g.SetRange(0, 50);
    EXPECT_EQ(g.Progress(), 50);
    g.SetRange(60, 10); // maximum below minimum: raised to it
    EXPECT_EQ(g.MaxValue(), 60);
    EXPECT_EQ(g.Progress(), 60);
}

TEST(Gauge, VerticalBarFillsFromTheBottomHorizontalFromTheLeft)
{
    tGauge g;
    g.SetProgress(25);
    const QRect inner(1, 1, 20, 100);
    EXPECT_EQ(g.FilledRect(inner), QRect(1, 1, 5, 100));
    g.SetKind(tGauge::tKind::VerticalBar);
    EXPECT_EQ(g.FilledRect(inner), QRect(1, 76, 20, 25));
    g.SetProgress(0);
    EXPECT_TRUE(g.FilledRect(inner).isEmpty());

    // Painted: the fore colour at the bottom, the back colour above the filled part.
    g.SetProgress(50);
    g.SetShowText(false);
    g.SetForeColor(Qt::blue);
    g.SetBackColor(Qt::lightGray);
    g.resize(20, 102);
    const QImage image = g.grab().toImage();
    EXPECT_EQ(image.pixelColor(10, 95), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(10, 10), QColor(Qt::lightGray));
}

} // namespace
