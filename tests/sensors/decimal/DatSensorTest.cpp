#include "DecimalWindowTest.h"
#include "platform/Exception.h"
#include "platform/chart/LineMarker.h"
#include "sensors/decimal/DatSensorFM.h"
#include "sensors/decimal/L357FM.h"
#include "support/SeparatorScope.h"
#include "windows/MarkerSet.h"

#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QToolButton>

namespace {

class DatSensorTest : public tDecimalWindowTest {
protected:
    // The standard sensor: period 1000 µs, range -10..10, Y caption "T, °C".
    TfmDatSensor* Window(int index = 1) { return Open<TfmDatSensor>(index, QStringLiteral("V253")); }
    // A window after a run of the points (i + 1, 10 i), i = 0 .. Count - 1.
    TfmDatSensor* Run(int Count = 10) { return ManualRun(Window(), Count); }
    QStringList Export(TfmDatChartMDI* w)
    {
        QStringList lines;
        w->ExportData(lines);
        return lines;
    }
};

TEST_F(DatSensorTest, GroupsOfThreeStandInTheMiddleOfTheirTimeAndOtherChannelsChangeNothing)
{
    TfmDatSensor* w = Window();
    w->edAVG->setText(QStringLiteral("3"));
    w->OnStart();
    Feed(w, {1, 2, 3, 4});
    // A block of channel 1 between them: neither the curve, nor the status, nor the open group.
    Feed(w, {100, 200}, 1);
    EXPECT_EQ(w->stbData->currentMessage(), QStringLiteral("T, °C = 2"));
    Feed(w, {5, 6, 7, 8, 9});
    ASSERT_EQ(w->Line0->count(), 3);
    const double xs[] = {0.0015, 0.0045, 0.0075};
    const double ys[] = {2, 5, 8};
    for (int i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(w->Line0->x(i), xs[i]) << i;
        EXPECT_EQ(w->Line0->y(i), ys[i]) << i;
    }
    EXPECT_EQ(w->stbData->currentMessage(), QStringLiteral("T, °C = 8"));
    EXPECT_EQ(w->LineMarker0->tag(), 2) << "the moving marker's Tag follows the newest point";
}

TEST_F(DatSensorTest, TheMeasuringModePlacesAddsReplacesOrSkipsAndTheStatusShowsEveryMean)
{
    struct Case {
        const char* name;
        int mode;
        bool filled;  // a point on the curve before the group
        bool request; // TakeSavePoint reports a requested point
        int count;    // points afterwards
        double lastX;
    } cases[] = {
        {"time", 0, true, false, 2, 0.0015},
        {"one against another: still time", 5, false, false, 1, 0.0005},
        {"key, empty curve: added whatever the request", 1, false, false, 1, 7.5},
        {"key, requested: added", 1, true, true, 2, 7.5},
        {"key, not requested: the last point replaced", 1, true, false, 1, 7.5},
        {"variable step, not requested: replaced", 2, true, false, 1, 7.5},
        {"variable step, empty: added", 2, false, false, 1, 7.5},
        {"manual, requested: added", 3, true, true, 2, 7.5},
        {"manual, not requested: nothing", 3, true, false, 1, 0.0005},
        {"no mode", -1, true, true, 1, 0.0005},
    };
    for (const Case& c : cases) {
        TfmDatSensor* w = Window();
        w->OnStart();
        if (c.filled)
            Feed(w, {1});
        Main.Mode = c.mode;
        Main.Abscissa = 7.5;
        Main.SavePointMask = c.request ? 2u : 0u;
        Feed(w, {4});
        ASSERT_EQ(w->Line0->count(), c.count) << c.name;
        if (c.count > 0) {
            EXPECT_DOUBLE_EQ(w->Line0->x(c.count - 1), c.lastX) << c.name;
        }
        EXPECT_EQ(w->stbData->currentMessage(), QStringLiteral("T, °C = 4")) << c.name;
        Main.Mode = 0;
        w->close();
    }
}

TEST_F(DatSensorTest, AContinuedRunKeepsTheCurveAndPagesTheTimeAxis)
{
    struct Case {
        const char* name;
        bool goOn;
        std::optional<double> lastX;
        double min, max;
        int count;
    } cases[] = {
        {"a new run clears", false, 47.3, 0, 20, 0},
        {"continued: the page of the last point", true, 47.3, 40, 60, 2},
        {"continued on a page's first value", true, 20, 20, 40, 2},
        {"continued without points", true, std::nullopt, 0, 20, 0},
    };
    for (const Case& c : cases) {
        TfmDatSensor* w = Window();
        w->OnStart();
        if (c.lastX) {
            Main.Mode = 3;
            for (double x : {1.0, *c.lastX}) {
                Main.Abscissa = x;
                Main.SavePointMask = 2;
                Feed(w, {5});
            }
            Main.Mode = 0;
        }
        w->OnStop();
        Main.ContinueChecked = c.goOn;
        w->OnStart();
        EXPECT_EQ(w->Line0->count(), c.count) << c.name;
        EXPECT_EQ(w->Plot0->bottomAxis().min(), c.min) << c.name;
        EXPECT_EQ(w->Plot0->bottomAxis().max(), c.max) << c.name;
        EXPECT_EQ(w->Plot0->leftAxis().min(), -10) << c.name;
        EXPECT_EQ(w->Plot0->leftAxis().max(), 10) << c.name;
        Main.ContinueChecked = false;
        w->close();
    }
}

TEST_F(DatSensorTest, TheExportListsTheMarkedRangeOrTheSavedPointsWithRepeats)
{
    {
        TfmDatSensor* w = Window();
        EXPECT_EQ(Export(w), QStringList({QStringLiteral("t, с\tT, °C")})) << "an empty window: the header";
        w->close();
    }
    TfmDatSensor* w = Run();
    // The fixed marker on point 7, the moving one on point 3: rows 3 to 7, lower end first.
    Click(w, Qt::LeftButton, 4);
    Click(w, Qt::RightButton, 8);
    ASSERT_EQ(w->StaticMarker0->tag(), 7);
    ASSERT_EQ(w->LineMarker0->tag(), 3);
    QStringList lines = Export(w);
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[1], QStringLiteral("4.0\t30"));
    EXPECT_EQ(lines[5], QStringLiteral("8.0\t70"));

    // Points saved by the marker button (no processing window): 5, 2, 5.
    for (double x : {6.0, 3.0, 6.0}) {
        Click(w, Qt::LeftButton, x);
        QTest::mouseClick(w->Markers->bb0, Qt::LeftButton);
    }
    lines = Export(w);
    EXPECT_EQ(lines.mid(1), QStringList({QStringLiteral("3.0\t20"), QStringLiteral("6.0\t50"), QStringLiteral("6.0\t50")}));
}

TEST_F(DatSensorTest, TheNewestValueServesChannelZeroOnlyAndTheMassWindowEveryChannel)
{
    TfmDatSensor* w = Run(3);
    auto* mass = Open<TfmL357>(2, QStringLiteral("L357"));
    double v = -1;
    EXPECT_FALSE(mass->GetValue(0, v)) << "no point yet";
    EXPECT_FALSE(w->GetValue(1, v));
    EXPECT_EQ(v, -1) << "untouched";
    EXPECT_TRUE(w->GetValue(0, v));
    EXPECT_EQ(v, 20);

    mass->OnStart();
    Feed(mass, {150});
    v = -1;
    EXPECT_TRUE(mass->GetValue(1, v));
    EXPECT_EQ(v, 150);
    EXPECT_TRUE(mass->GetValue(5, v));
}

TEST_F(DatSensorTest, TheMassWindowIsTheThermometersWithMassOnTheLeftAxis)
{
    auto* mass = Make<TfmL357>();
    EXPECT_EQ(mass->Plot0->leftAxis().caption(), QStringLiteral("m, г"));
    EXPECT_EQ(mass->Plot0->leftAxis().min(), 0);
    EXPECT_EQ(mass->Plot0->leftAxis().max(), 200);
    EXPECT_TRUE(mass->inherits("TfmQ713"));
}

TEST_F(DatSensorTest, ValueLimitsTakeEitherSeparatorAndABadOneKeepsTheLimit)
{
    const tSeparatorScope dot(QLatin1Char('.'));
    Main.Relay.Answer("MIN_VALUE=?", tFakeRelay::Padded(" 12,5 "));
    TfmDatSensor* w = Window();
    EXPECT_EQ(w->Plot0->leftAxis().min(), 12.5);
    EXPECT_EQ(w->Plot0->leftAxis().max(), 10);

    // No number: the relay's guard shows the conversion error; the limit and the axis stay.
    Prompts.AnswerMessage(mbOK);
    w->DeliverAnswer("MAX_VALUE=?", tFakeRelay::Padded("abc"));
    ASSERT_EQ(Prompts.Records().size(), 1);
    w->OnStart();
    EXPECT_EQ(w->Plot0->leftAxis().max(), 10);
    EXPECT_EQ(w->Plot0->leftAxis().min(), 12.5);
}

TEST_F(DatSensorTest, ABadAveragingCountFailsTheStart)
{
    TfmDatSensor* w = Window();
    for (const char* typed : {"x", "0", "-2"}) {
        w->edAVG->setText(QString::fromLatin1(typed));
        EXPECT_THROW(w->OnStart(), EConvertError) << typed;
        w->OnStop();
    }
}

TEST_F(DatSensorTest, BytesOfTheStreamAreAveragedOnChannelZeroUpToTheEndMarker)
{
    TfmDatSensor* w = Window();
    w->edAVG->setText(QStringLiteral("2"));
    w->OnStart();
    std::vector<unsigned char> block{
        0xD0, 0x12, 0xB5, 0xC0, // channel 0: 12.5
        0xA3, 0xC0,             // -3
        0xD1, 0x99, 0xC0,       // channel 1: 99, not plotted
        0xF4,                   // filler
        0xD0, 0x7C,             // channel 0: 7, the start of the next group
        0xF7, 0x55, 0xC0,       // end of the data: the 55 after it is not read
    };
    w->ParseData(block);
    ASSERT_EQ(w->Line0->count(), 1);
    EXPECT_DOUBLE_EQ(w->Line0->x(0), 0.001);
    EXPECT_EQ(w->Line0->y(0), 4.75);
    std::vector<unsigned char> next{0x1C}; // 1: completes the group of 7 in the next block
    w->ParseData(next);
    ASSERT_EQ(w->Line0->count(), 2);
    EXPECT_EQ(w->Line0->y(1), 4);
    EXPECT_EQ(w->stbData->currentMessage(), QStringLiteral("T, °C = 4"));
}

TEST_F(DatSensorTest, MarkersFollowOtherWindowsAndTheButtonTellsThemOnlyWhenPressed)
{
    {
        // Nothing to stand on: other windows' markers and clicks change nothing.
        TfmDatSensor* empty = Window(3);
        empty->resize(700, 500);
        empty->show();
        empty->OnStart();
        empty->OnStop();
        empty->SyncLineMarker({1, 4, int(chart::MarkerRole::Moving)});
        empty->SyncStaticMarker({1, 4, int(chart::MarkerRole::Static)});
        Click(empty, Qt::LeftButton, 5);
        Click(empty, Qt::RightButton, 5);
        EXPECT_FALSE(empty->LineMarker0->visible());
        EXPECT_FALSE(empty->StaticMarker0->visible());
        EXPECT_TRUE(empty->lbData->isHidden());
        empty->close();
    }
    TfmDatSensor* w = Run();
    w->SyncLineMarker({3, 6.7, int(chart::MarkerRole::Moving)});
    EXPECT_EQ(w->LineMarker0->position(), 7.0);
    EXPECT_EQ(w->Markers->LabelText(), QStringLiteral("T, °C = 60\r\nt, с = 7.0\r\ndt, с = 7.0"));
    w->SyncStaticMarker({3, 2.2, int(chart::MarkerRole::Static)});
    EXPECT_EQ(w->StaticMarker0->tag(), 1);
    EXPECT_EQ(w->Markers->LabelText(), QStringLiteral(" t, с = 5.0"));
    w->SyncMarkerButton();
    QCoreApplication::processEvents();
    EXPECT_TRUE(Bus.Ids().isEmpty()) << "a synchronisation posts nothing";
    QTest::mouseClick(w->Markers->bb0, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(Bus.Ids().count(WM_MARKERS_SYNC), 1);
    // Both writes saved the moving marker's point.
    EXPECT_EQ(w->Markers->ExportRows(), std::vector<int>({6, 6}));
}

TEST_F(DatSensorTest, EachBlockCopiesItsNewestPointToTheProcessingTable)
{
    tFakeProcessWindow& process = AutoAddProcess("V253");
    TfmDatSensor* w = Window();
    w->OnStart();
    Feed(w, {1, 2});
    Feed(w, {3});
    ASSERT_EQ(process.Table().RecordCount(), 2);
    process.Table().Last();
    EXPECT_EQ(process.Table().FieldByName(QStringLiteral("_V253")).AsFloat(), 3);
    EXPECT_DOUBLE_EQ(process.Table().FieldByName(QStringLiteral("_T_V253")).AsFloat(), 0.0025);
}

TEST_F(DatSensorTest, InitTracesItsStartAndStop)
{
    Window();
    const QString log = LogText();
    const qsizetype start = log.indexOf(QStringLiteral("TfmDatSensor::Init Start"));
    ASSERT_GE(start, 0);
    EXPECT_GT(log.indexOf(QStringLiteral("TfmDatMeasureMDI::Init Start")), start);
    EXPECT_GT(log.indexOf(QStringLiteral("TfmDatSensor::Init Stop")), log.indexOf(QStringLiteral("TfmDatMeasureMDI::Init Stop")));
}

} // namespace
