// The single light gate: its bytes decoded into a step line, the signal view, the marker read-out
// and the export.
#include "platform/Action.h"
#include "platform/chart/Axis.h"
#include "sensors/calibrated/R757FM.h"
#include "support/SensorWindowHarness.h"
#include "windows/GateChart.h"

#include <QApplication>
#include <QClipboard>
#include <QStringEncoder>
#include <QTest>
#include <QToolButton>

namespace {

class R757Test : public tSensorWindowHarness {
protected:
    // The sensor names its state and no units; the one chart takes the name.
    R757Test()
    {
        QStringEncoder cp1251("windows-1251");
        Main.Relay.Answer("CAPTION=?", tFakeRelay::Padded(cp1251(QStringLiteral("Состояние"))))
            .Answer("UNITS=?", tFakeRelay::Padded(""));
    }

    TfmR757* Open() { return OpenClass<TfmR757>(QStringLiteral("TfmR757"), 2, QStringLiteral("R757")); }

    // A run of one block of levels at the period.
    void RunLevels(TfmR757* w, int period, std::vector<double> levels)
    {
        w->SetFreqValue(period);
        StartRun(w);
        FeedValues(w, levels);
        StopRun(w);
    }
    static QStringList Export(TfmR757* w)
    {
        QStringList lines;
        w->ExportData(lines);
        return lines;
    }
};

using tPoints = std::vector<QPointF>;

void ExpectPoints(const tPoints& actual, const tPoints& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(actual[i].x(), expected[i].x(), 1e-12) << "point " << i;
        EXPECT_EQ(actual[i].y(), expected[i].y()) << "point " << i;
    }
}

// The one-input decoder: three samples a byte (bit 6 oldest) at 100 and 200 µs, bit 4 alone at
// other periods; the first sample is doubled at 0, and every change draws its edge.
TEST_F(R757Test, BytesBecomeAStepLineByThePeriod)
{
    struct tCase {
        int Period;
        QByteArray Bytes;
        tPoints Points;
    } cases[] = {
        {100, "\x5C", {{0, 1}, {0, 1}, {0, 0}, {0.0001, 0}, {0.0001, 1}, {0.0002, 1}}},
        {200, "\x5C", {{0, 1}, {0, 1}, {0, 0}, {0.0002, 0}, {0.0002, 1}, {0.0004, 1}}},
        {500, "\x5C", {{0, 1}, {0, 1}}},
        // Bytes that are no data, filler and the end: only the data before the end counts.
        {1000, QByteArray("\x0C\xF4\x0C\x1C\xF7\x2C", 6), {{0, 0}, {0.001, 0}, {0.001, 1}, {0.002, 1}}},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.Period);
        TfmR757* w = Open();
        w->SetFreqValue(c.Period);
        StartRun(w);
        FeedBytes(w, c.Bytes);
        ExpectPoints(Points(w), c.Points);
        // A block that repeats the last level (1) moves the last point and adds none.
        const int count = w->Line0->count();
        FeedBytes(w, "\x7C");
        EXPECT_EQ(w->Line0->count(), count);
        StopRun(w);
        w->close();
    }
}

TEST_F(R757Test, TheTimeAxisFollowsTheNewestPoint)
{
    TfmR757* w = Open();
    w->SetFreqValue(100000);
    StartRun(w);
    EXPECT_EQ(w->Line0->xAxis().max(), 5);
    FeedValues(w, std::vector<double>(53, 1.0)); // the last point moves to 5.2 s
    EXPECT_EQ(w->Line0->xAxis().min(), 1.25);
    EXPECT_EQ(w->Line0->xAxis().max(), 6.25);
    // An empty block scales nothing.
    FeedValues(w, {});
    EXPECT_EQ(w->Line0->xAxis().min(), 1.25);
}

TEST_F(R757Test, InitAsksTheViewAndTheSwitchFollowsTheAnswers)
{
    Main.Relay.Answer("VIEW=?", "P");
    TfmR757* w = Open();
    EXPECT_EQ(Main.Relay.Transcript().back(), (tFakeRelay::tExchange{"VIEW=?", 1}));
    EXPECT_FALSE(w->sbSignal->isChecked());
    EXPECT_EQ(w->sbSignal->text(), QStringLiteral("P"));

    struct tCase {
        const char* Request;
        QByteArray Answer;
        bool Down;           // the switch's state before and after
        const char* Caption; // after
    } cases[] = {
        {"VIEW=?", "N", true, "N"},
        {"VIEW=?", "X", true, "N"},                  // another byte is not the view
        {"VIEW=P", tFakeRelay::Ok(), true, "P"},     // the caption follows, the state stays
        {"VIEW=N", QByteArray(), true, "P"},         // an empty answer confirms nothing here
        {"VIEW=N", tFakeRelay::Ok(), true, "N"},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.Request);
        Main.Relay.Answer(c.Request, c.Answer);
        w->SendCommand(c.Request, 1);
        EXPECT_EQ(w->sbSignal->isChecked(), c.Down);
        EXPECT_EQ(w->sbSignal->text(), QString::fromLatin1(c.Caption));
    }

    Main.Relay.ClearTranscript();
    Main.Relay.Answer("VIEW=P", tFakeRelay::Ok());
    w->sbSignal->click();
    EXPECT_EQ(Main.Relay.Transcript(), (std::vector<tFakeRelay::tExchange>{{"VIEW=P", 0}}));
    EXPECT_FALSE(w->sbSignal->isChecked());
    EXPECT_EQ(w->sbSignal->text(), QStringLiteral("P"));
}

TEST_F(R757Test, ARunLocksTheSwitchAndTheMarkers)
{
    TfmR757* w = Open();
    EXPECT_TRUE(w->bb0->isHidden());
    // Before a run a click does nothing.
    w->Gate().HandleClick(Qt::LeftButton, 0);
    EXPECT_FALSE(w->LineMarker0->visible());

    RunLevels(w, 1000, {0, 0, 1, 1, 0});
    EXPECT_FALSE(w->bb0->isHidden());
    EXPECT_TRUE(w->sbSignal->isEnabled());
    w->Gate().HandleClick(Qt::LeftButton, 0.0021);
    ASSERT_TRUE(w->LineMarker0->visible());

    StartRun(w);
    EXPECT_TRUE(w->bb0->isHidden());
    EXPECT_FALSE(w->LineMarker0->visible());
    EXPECT_TRUE(w->lbX0->isHidden());
    EXPECT_FALSE(w->sbSignal->isEnabled());
    EXPECT_FALSE(w->acToolsExport->isEnabled());
    EXPECT_EQ(w->Line0->count(), 0);
    EXPECT_EQ(w->Plot0->zoom(), chart::ZoomPan::None);
    StopRun(w);
    EXPECT_TRUE(w->acToolsExport->isEnabled());
    EXPECT_EQ(w->Plot0->zoom(), chart::ZoomPan::Horizontal);
    // An empty chart takes no clicks.
    w->Gate().HandleClick(Qt::LeftButton, 0);
    EXPECT_FALSE(w->LineMarker0->visible());
}

// Points: (0,0) (0.002,0) (0.002,1) (0.004,1) (0.004,0) (0.005,0).
TEST_F(R757Test, MarkersReadTheTimeBetweenEdges)
{
    TfmR757* w = Open();
    RunLevels(w, 1000, {0, 0, 0, 1, 1, 0});
    ASSERT_EQ(w->Line0->count(), 6);
    Bus.Clear();

    w->Gate().HandleClick(Qt::LeftButton, 0.0039); // nearest: point 3; of 3 and 4 the earlier
    EXPECT_EQ(w->LineMarker0->tag(), 3);
    EXPECT_EQ(w->lbX0->text(), QStringLiteral(" t, с = 0.004"));
    w->Gate().HandleClick(Qt::RightButton, 0.0021);
    EXPECT_EQ(w->StaticMarker0->tag(), 1);
    EXPECT_TRUE(w->StaticMarker0->visible());
    EXPECT_EQ(w->lbX0->text(), QStringLiteral(" t, с = 0.002"));
    w->Gate().HandleClick(Qt::MiddleButton, 0.005);
    EXPECT_EQ(w->LineMarker0->tag(), 3);
    FlushPostedEvents();
    EXPECT_TRUE(Bus.Messages().isEmpty());

    // A right click left of the axis takes the fixed marker back to 0 and tells the others.
    w->Gate().HandleClick(Qt::RightButton, -1);
    EXPECT_FALSE(w->StaticMarker0->visible());
    EXPECT_EQ(w->StaticMarker0->position(), 0);
    EXPECT_EQ(w->lbX0->text(), QStringLiteral("t, с = 0.004"));
    FlushPostedEvents();
    ASSERT_EQ(Moves(WM_STATIC_MARKER_MOVED).size(), 1);
    EXPECT_EQ(Moves(WM_STATIC_MARKER_MOVED)[0].SourceTag, 2);

    // A double click on the label copies it.
    w->show();
    QTest::mouseDClick(w->lbX0, Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("t, с = 0.004"));
}

TEST_F(R757Test, ExportWritesTheEdgesOfTheMarkedRangeOrTheSavedPoints)
{
    TfmR757* w = Open();
    EXPECT_EQ(Export(w), QStringList({QStringLiteral("t, с\tСостояние")}));

    // Points: (0,0) (0.001,0) (0.001,1) (0.003,1) (0.003,0) (0.004,0) (0.004,1) (0.005,1).
    RunLevels(w, 1000, {0, 0, 1, 1, 0, 1});
    const QString header = QStringLiteral("t, с\tСостояние");
    EXPECT_EQ(Export(w), QStringList({header, "0.0\t0", "0.001\t1", "0.003\t0", "0.004\t1", "0.005\t1"}));

    // From the fixed marker to the moving one, lower index first; an edge at the range's end is
    // written twice (a click lands on the earlier of two points at one time, so put it there).
    w->StaticMarker0->setTag(1);
    w->StaticMarker0->setVisible(true);
    w->LineMarker0->setTag(6);
    w->LineMarker0->setVisible(true);
    EXPECT_EQ(Export(w), QStringList({header, "0.001\t0", "0.001\t1", "0.003\t0", "0.004\t1", "0.004\t1"}));

    // Saved points come sorted, whatever the markers show.
    w->Gate().HandleClick(Qt::LeftButton, 0.0041); // point 5 (of 5 and 6 the earlier)
    w->bb0->click();                                // no processing window: the point is saved
    w->Gate().HandleClick(Qt::LeftButton, 0.0016);  // point 1
    w->bb0->click();
    EXPECT_EQ(Export(w), QStringList({header, "0.001\t0", "0.004\t0"}));
}

TEST_F(R757Test, TheMarkerButtonSitsInTheChartsCorner)
{
    TfmR757* w = Open();
    w->resize(600, 400);
    w->show();
    RunLevels(w, 1000, {0, 1});
    const QPoint plot = w->Plot0->mapTo(w, QPoint(0, 0));
    EXPECT_EQ(w->bb0->x(), plot.x() + w->Plot0->width() - w->bb0->width() - 5);
    EXPECT_EQ(w->bb0->y(), w->cbMDI->y() + w->cbMDI->height() + 5);
    w->resize(500, 300);
    EXPECT_EQ(w->bb0->x(), plot.x() + w->Plot0->width() - w->bb0->width() - 5);
}

} // namespace
