// The sixteen-line force window, opened by its class name as the factory opens it.
#include "platform/Exception.h"
#include "sensors/calibrated/H755FM.h"
#include "hubsim/Encoding.h"
#include "platform/chart/Axis.h"
#include "platform/chart/LineMarker.h"
#include "platform/chart/Plot.h"
#include "platform/chart/Series.h"
#include "services/FormatFloat.h"
#include "support/SensorWindowHarness.h"
#include "support/SeparatorScope.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <qcustomplot.h>

namespace {

// Checks how sixteen force channels become averaged lines, export columns and a cross-hair read
// off the chart. Tests of values use Open and feed numbers per channel, while tests of the mouse
// use OpenShown and then aim with FieldPoint and Click, which need a laid-out chart. The
// constructor sets the relay's answers before a window can query them, and the last test replaces
// them with the simulated hub and a byte stream. A run must be started before values are fed.
class H755Test : public tSensorWindowHarness {
protected:
    H755Test() { AnswerCalibrated(Main.Relay); }

    TfmH755* Open() { return OpenClass<TfmH755>(QStringLiteral("TfmH755"), 0, QStringLiteral("H755")); }

    // The window shown and drawn, so that its chart maps pixels to values.
    TfmH755* OpenShown()
    {
        TfmH755* w = Open();
        // A Google Test ASSERT cannot be used in a function that returns a value, so the null goes
        // back to the caller, whose ASSERT_NE stops the test.
        if (!w)
            return nullptr;
        w->resize(800, 500);
        w->show();
        w->Plot0->replotNow();
        return w;
    }
    static void Click(TfmH755* w, Qt::MouseButton button, QPoint at)
    {
        // The event goes to the inner QCustomPlot widget, so the point must be in that widget's
        // coordinates, as FieldPoint returns it.
        QTest::mouseClick(w->Plot0->customPlot(), button, Qt::NoModifier, at);
    }
    static QPoint FieldPoint(TfmH755* w, double fx, double fy)
    {
        // Subtracting the inner widget's position turns the field rectangle from Plot0's
        // coordinates into those Click needs. The fractions count from the left and from the top,
        // so fy = 0.75 lies in the lower half. Cutting to whole pixels is why the position checks
        // need a tolerance.
        const QRect field = w->Plot0->fieldRect().translated(-w->Plot0->customPlot()->pos());
        return QPoint(field.left() + int(field.width() * fx), field.top() + int(field.height() * fy));
    }

    // Fixes the decimal point for the whole test, since labels and export rows are compared as
    // text.
    tSeparatorScope Point{QLatin1Char('.')};
};

TEST_F(H755Test, EveryChannelIsAveragedIntoItsOwnLineInTheMiddleOfItsGroups)
{
    TfmH755* w = Open();
    ASSERT_NE(w, nullptr);
    // The period is 0.01 s, so a group of two lasts 0.02 s and its middle falls at 0.01, then 0.03
    // and 0.05. The means are (1+3)/2 = 2, (5+7)/2 = 6 and (9+11)/2 = 10.
    w->SetFreqValue(10000);
    w->edAVG->setText(QStringLiteral("2"));
    StartRun(w);
    FeedValues(w, {1, 3, 5, 7, 9, 11}, 0);
    FeedValues(w, {2, 4, 6}, 15);
    FeedValues(w, {1, 2, 3}, 16); // no line for it
    StopRun(w);
    const std::vector<QPointF> line0 = Points(w, QStringLiteral("Line0"));
    ASSERT_EQ(line0.size(), 3u);
    const double times[] = {0.01, 0.03, 0.05};
    const double means[] = {2, 6, 10};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(line0[i].x(), times[i], 1e-12);
        EXPECT_EQ(line0[i].y(), means[i]);
    }
    // Channel 15's third value waits for its partner.
    ASSERT_EQ(w->Line(15)->count(), 1);
    EXPECT_EQ(w->Line(15)->y(0), 3);

    // A count below 1 would complete no group: the start refuses it.
    w->edAVG->setText(QStringLiteral("0"));
    EXPECT_THROW(StartRun(w), EConvertError);
    StopRun(w);
}

TEST_F(H755Test, TheExportHasSixteenColumnsOnTheLongestLinesTimesAndChannel14IsNotDrawn)
{
    TfmH755* w = Open();
    ASSERT_NE(w, nullptr);
    QStringList lines;
    w->ExportData(lines);
    // Without data there is not even a header row.
    EXPECT_TRUE(lines.isEmpty());

    w->SetFreqValue(100000);
    StartRun(w);
    FeedValues(w, {1}, 0);
    FeedValues(w, {2, 3, 4}, 14);
    FeedValues(w, {5, 6}, 15);
    StopRun(w);
    // Hiding the line affects the drawing only: its points are still recorded and exported below.
    EXPECT_FALSE(w->Line(14)->shown());
    EXPECT_TRUE(w->Line(13)->shown());
    w->ExportData(lines);
    // From F0 to F14 there are 14 separators, with F1 to F13 empty between them. A row without F0
    // keeps its place by the tab after the time.
    const QString tabs14 = QString(14, QLatin1Char('\t'));
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("t, c\tF0\tF1\tF2\tF3\tF4\tF5\tF6\tF7\tF8\tF9\tF10\tF11\tF12\tF13\tF14\tF15"));
    // The Latin c looks just like the Cyrillic letter, so it is checked on its own.
    EXPECT_EQ(lines[0].at(3), QLatin1Char('c'));
    EXPECT_EQ(lines[1], QStringLiteral("0.05\t1") + tabs14 + QStringLiteral("2\t5"));
    EXPECT_EQ(lines[2], QStringLiteral("0.15\t") + tabs14 + QStringLiteral("3\t6"));
    EXPECT_EQ(lines[3], QStringLiteral("0.25\t") + tabs14 + QStringLiteral("4\t"));
    for (const QString& line : lines)
        EXPECT_EQ(line.count(QLatin1Char('\t')), 16) << line.toStdString();
}

TEST_F(H755Test, ALeftClickShowsTheCrossHairBeforeDuringAndAfterARunARightClickNothing)
{
    TfmH755* w = OpenShown();
    ASSERT_NE(w, nullptr);
    Click(w, Qt::RightButton, FieldPoint(w, 0.5, 0.5));
    EXPECT_FALSE(w->pV->visible());
    EXPECT_TRUE(w->lbData->isHidden());

    // On the empty chart: the middle of 0..20 s and of the force axis.
    Click(w, Qt::LeftButton, FieldPoint(w, 0.5, 0.5));
    EXPECT_TRUE(w->pV->visible());
    EXPECT_TRUE(w->pH->visible());
    EXPECT_NEAR(w->pV->position(), 10, 0.1);
    const chart::Axis& left = w->Plot0->leftAxis();
    EXPECT_NEAR(w->pH->position(), (left.min() + left.max()) / 2, (left.max() - left.min()) / 100);
    // The text is built from the markers' own positions, so pixel rounding cannot disturb the
    // exact comparison.
    EXPECT_EQ(w->LabelText(), QStringLiteral("F=") + FormatFloat(QStringLiteral("0.0"), w->pH->position())
                                  + QStringLiteral("\r\nt=") + FormatFloat(QStringLiteral("0.00"), w->pV->position()));
    EXPECT_FALSE(w->lbData->isHidden());
    EXPECT_EQ(w->pV->pen().style(), Qt::DotLine);

    // A run hides it; a click during the run shows it again.
    StartRun(w);
    EXPECT_FALSE(w->pV->visible());
    Click(w, Qt::LeftButton, FieldPoint(w, 0.25, 0.75));
    EXPECT_TRUE(w->pV->visible());
    // A quarter of the 20 s span is 5 s, counted from the axis's actual left limit.
    EXPECT_NEAR(w->pV->position(), w->Plot0->bottomAxis().min() + 0.25 * 20, 0.1);
    StopRun(w);
}

// The simulated sensor names its force for the chart, and its stream's bytes fill the lines of
// their channels.
TEST_F(H755Test, OnTheHubTheStreamFillsTheLinesOfItsChannels)
{
    UseHub(QList<QByteArray>{"H755"});
    TfmH755* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Plot0->leftAxis().caption(), QStringLiteral("F, Н"));
    EXPECT_EQ(Hub().Config().Ports[0].Channels, 16);
    StartRun(w);
    using hubsim::EncodeDecimal;
    FeedBytes(w, EncodeDecimal(1.5, 2, 0) + EncodeDecimal(2.5, 2, 9) + EncodeDecimal(3.5, 2, 15) + "\xF7");
    StopRun(w);
    EXPECT_EQ(Points(w, QStringLiteral("Line0")), (std::vector<QPointF>{{0.05, 1.5}}));
    EXPECT_EQ(Points(w, QStringLiteral("Line9")), (std::vector<QPointF>{{0.05, 2.5}}));
    EXPECT_EQ(Points(w, QStringLiteral("Line15")), (std::vector<QPointF>{{0.05, 3.5}}));
    // Channels skipped by the stream stay empty; their neighbours' values do not slide into them.
    EXPECT_EQ(w->Line(1)->count(), 0);
}

} // namespace
