/*
 * Drives a calibrated sensor window against a simulated sensor and main window, and checks what
 * reaches the chart, the status line and the process table. Values go in through Feed, which calls
 * AddValues, and are read back as the points of Line0. Tests that feed values call OnStart first,
 * so that a run is under way. Fields of Main choose the measuring mode, the abscissa, point
 * requests and whether a run continues the previous one.
 */
#include "TableSensor.h"
#include "support/WindowProbe.h"
#include "platform/Action.h"
#include "platform/MemTable.h"
#include "platform/chart/Axis.h"
#include "platform/chart/LineMarker.h"
#include "platform/chart/Plot.h"
#include "platform/chart/Series.h"
#include "services/AppParams.h"
#include "support/FakeProcessWindow.h"
#include "windows/CalibratedSensorFM.h"
#include "windows/MarkerSet.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QToolButton>

namespace {

// Opens protected members to the tests, which can then set a calibration and packet parameters
// directly, without copying a table from the sensor.
class tCalibrated : public TfmCalibratedSensor {
public:
    using TfmCalibratedSensor::TfmCalibratedSensor;
    using TfmCalibratedSensor::FCalibration;
    using TfmCalibratedSensor::FDeflection;
    using TfmCalibratedSensor::FMarkedPoints;
    using TfmCalibratedSensor::FMaxX;
    using TfmCalibratedSensor::FPacketCount;
    using TfmCalibratedSensor::FTableMax;
    using TfmCalibratedSensor::FTableMin;
    using TfmCalibratedSensor::FTimeout;
    using TfmCalibratedSensor::PacketStep;

    // Taking the vector by value gives AddValues one of its own, which it may change without
    // touching the caller's.
    void Feed(std::vector<double> values, int channel = 0) { AddValues(values, channel, 0); }
    QList<QPointF> Points() const
    {
        QList<QPointF> out;
        for (int i = 0; i < Line0->count(); ++i)
            out << QPointF(Line0->x(i), Line0->y(i));
        return out;
    }
};

class CalibratedSensorTest : public tWindowTest {
protected:
    // The sensor has to answer before a window opens, because opening already sends requests.
    CalibratedSensorTest() { Sensor.Install(Main.Relay); }

    tCalibrated* Window(const QString& code = QStringLiteral("X123"))
    {
        tCalibrated* w = Open<tCalibrated>(0, code);
        // Drops the exchange made while opening, so a test sees the requests it caused itself.
        Main.Relay.ClearTranscript();
        return w;
    }

    tTableSensor Sensor;
};

TEST_F(CalibratedSensorTest, OpensWithItsChartAndHiddenMarkers)
{
    tCalibrated* w = Window();
    EXPECT_EQ(w->Plot0->bottomAxis().caption(), QStringLiteral("t, c"));
    EXPECT_EQ(w->Plot0->leftAxis().tickCount(), 10);
    EXPECT_EQ(w->Plot0->bottomAxis().tickCount(), 11);
    EXPECT_EQ(w->cbInterpol->count(), 4);
    EXPECT_EQ(w->cbInterpol->itemText(3), QStringLiteral("АЦП (с калибровкой)"));
    for (QWidget* hidden : std::initializer_list<QWidget*>{w->bb0, w->sbMarker, w->lbData})
        EXPECT_TRUE(hidden->isHidden()) << hidden->objectName().toStdString();
    EXPECT_FALSE(w->LineMarker0->visible());
    // The sensor's own period and range replace the defaults (20000 µs, 0 .. 3600).
    auto* fresh = Make<tCalibrated>();
    // Make builds the window without starting it, so fresh still has the default range and
    // caption, while w was opened and took 10 from the sensor.
    EXPECT_EQ(fresh->Plot0->leftAxis().max(), 3600);
    EXPECT_EQ(fresh->Plot0->leftAxis().caption(), QStringLiteral("a, °"));
    EXPECT_EQ(w->Plot0->leftAxis().max(), 10);
}

TEST_F(CalibratedSensorTest, CaptionByCodeOnlyWhenTheSensorNamesNothing)
{
    // The sensor's words win over the text chosen by code: Q757 alone gives "t, °C", but with Temp
    // and C it gives "Temp, C". Without units the comma goes too, as in "Lum". The marker button
    // follows the code even when the sensor names the quantity, as L757 shows.
    struct tCase {
        const char* Code;
        QByteArray Caption, Units;
        const char* Left;
        bool Marker;
    } cases[] = {
        {"Q757", "", "", "t, °C", false},
        {"S837", "", "", "Qv, см^3/с", false},
        {"Q757", "Temp", "C", "Temp, C", false},
        {"X999", "", "", "", false},
        {"V257", "", "", "Y, м", true},
        {"L757", "Lum", "", "Lum", true},
    };
    for (const tCase& c : cases) {
        // The answers have to be in place before the window opens, since the axis caption is
        // settled by then.
        Main.Relay.Answer("CAPTION=?", tFakeRelay::Padded(c.Caption)).Answer("UNITS=?", tFakeRelay::Padded(c.Units));
        tCalibrated* w = Window(QString::fromLatin1(c.Code));
        EXPECT_EQ(w->Plot0->leftAxis().caption(), QString::fromUtf8(c.Left)) << c.Code;
        EXPECT_EQ(w->sbMarker->isHidden(), !c.Marker) << c.Code;
        w->close();
    }
}

TEST_F(CalibratedSensorTest, J957GetsFiveSecondsUnlessTheSwitchSaysOtherwise)
{
    // With the -J957 switch the page keeps the 20 s that other windows here get; without it this
    // code gets 5 s.
    for (bool withSwitch : {false, true}) {
        SetCommandLine(withSwitch ? QStringList{QStringLiteral("veltrana"), QStringLiteral("-J957")}
                                  : QStringList{QStringLiteral("veltrana")});
        tCalibrated* w = Window(QStringLiteral("J957"));
        EXPECT_EQ(w->FMaxX, withSwitch ? 20.0 : 5.0);
        EXPECT_EQ(w->Plot0->bottomAxis().max(), withSwitch ? 20.0 : 5.0);
        w->close();
    }
}

TEST_F(CalibratedSensorTest, AveragingPlacesGroupMeansInTheMiddleOfTheirTime)
{
    // At 0.02 s a value, a group of 4 spans 0.08 s and its mean sits in the middle, at 0.04 and
    // then 0.12. The ninth value begins a group that is not filled, so it gives no point. Groups
    // of 3 span 0.06 s, which puts their means at 0.03 and 0.09.
    struct tCase {
        const char* Count;
        std::vector<double> Values;
        QList<QPointF> Points;
    } cases[] = {
        {"4", {1, 2, 3, 4, 5, 6, 7, 8, 9}, {{0.04, 2.5}, {0.12, 6.5}}},
        {"3", {1, 2, 3, 4, 5, 6}, {{0.03, 2}, {0.09, 5}}},
    };
    // Makes the window pass each mean on to Main as well, where DependencyY collects them.
    Main.HasDependencyWindow = true;
    for (const tCase& c : cases) {
        tCalibrated* w = Window();
        w->edAVG->setText(QString::fromLatin1(c.Count));
        w->OnStart();
        w->Feed(c.Values);
        w->Feed({100}, 1); // other channels are no concern of this window
        const QList<QPointF> points = w->Points();
        ASSERT_EQ(points.size(), c.Points.size()) << c.Count;
        for (int i = 0; i < points.size(); ++i) {
            EXPECT_NEAR(points[i].x(), c.Points[i].x(), 1e-9);
            EXPECT_DOUBLE_EQ(points[i].y(), c.Points[i].y());
        }
        EXPECT_EQ(w->stbData->currentMessage(), QStringLiteral(" = ") + QString::number(c.Points.back().y()));
        // The tag is the index of the point the marker stands on, here the newest one.
        EXPECT_EQ(w->LineMarker0->tag(), points.size() - 1);
        EXPECT_EQ(Main.DependencyY.back(), c.Points.back().y());
        double value = 0;
        EXPECT_TRUE(w->GetValue(0, value));
        EXPECT_EQ(value, c.Points.back().y());
        // Channel 1 was fed 100, but the window ignored it and so has no value to give.
        EXPECT_FALSE(w->GetValue(1, value));
        w->OnStop();
        w->close();
    }
    // Nothing empties the list between the two windows, so it holds the means of both runs in
    // order.
    EXPECT_EQ(Main.DependencyY, QList<double>({2.5, 6.5, 2, 5}));
}

TEST_F(CalibratedSensorTest, AveragingFollowsTheMeasuringMode)
{
    tCalibrated* w = Window();
    w->OnStart();
    Main.Mode = 3; // a point only when asked for
    Main.Abscissa = 7;
    w->Feed({1, 2});
    // Without a request the readings stop at the status line, which shows the latest one, 2.
    EXPECT_EQ(w->Line0->count(), 0);
    EXPECT_EQ(w->stbData->currentMessage(), QStringLiteral(" = 2"));
    Main.SavePointMask = 1;
    w->Feed({3});
    ASSERT_EQ(w->Line0->count(), 1);
    // The point is placed at Main's abscissa, 7, and not at a time.
    EXPECT_EQ(w->Line0->x(0), 7);
    Main.Mode = 1; // no request: the last point is replaced
    Main.Abscissa = 8;
    w->Feed({4});
    ASSERT_EQ(w->Line0->count(), 1);
    // The point (7, 3) has become (8, 4), and the count stays at 1.
    EXPECT_EQ(w->Points()[0], QPointF(8, 4));
}

TEST_F(CalibratedSensorTest, PacketModeConvertsCodesAndShowsJumpsInDetail)
{
    tCalibrated* w = Window();
    w->cbInterpol->setCurrentIndex(3);
    // A straight line with slope 0.1: code 1000 becomes 100 and code 2000 becomes 200.
    w->FCalibration = {{0, 0}, {4000, 400}};
    w->FTableMin = 0;
    w->FTableMax = 400;
    // 0.1 s at 0.02 s a value makes a packet of five. The step from 100 to 200 exceeds the
    // deflection of 5, and a packet count of 2 keeps two packets in detail.
    w->FTimeout = 0.1;
    w->FPacketCount = 2;
    w->FDeflection = 5;
    w->OnStart();
    // Five values a packet: the first packet is one mean point; a jump within the second shows
    // it and the next value by value, and the one after is a mean again.
    w->Feed({1000, 1000, 1000, 1000, 1000});
    w->Feed({1000, 1000, 2000, 2000, 2000, 2000, 2000, 2000, 2000, 2000});
    w->Feed({2000, 2000, 2000, 2000, 2000});
    const QList<QPointF> points = w->Points();
    // One mean, ten single values and one mean. Each time continues from the last point drawn: the
    // first single value comes one period after the mean at 0, the tenth at 0.2, and the closing
    // mean a whole packet later, at 0.3.
    ASSERT_EQ(points.size(), 12);
    EXPECT_EQ(points[0], QPointF(0, 100));
    EXPECT_NEAR(points[1].x(), 0.02, 1e-9);
    EXPECT_EQ(points[1].y(), 100);
    // The third value of the second packet is the first one after the jump.
    EXPECT_EQ(points[3].y(), 200);
    EXPECT_NEAR(points[10].x(), 0.2, 1e-9);
    EXPECT_NEAR(points[11].x(), 0.3, 1e-9);
    EXPECT_EQ(w->stbData->currentMessage(), QStringLiteral(" = 200"));
    EXPECT_EQ(w->LineMarker0->tag(), 11);
}

TEST_F(CalibratedSensorTest, RunsHideTheMarkersAndContinueKeepsThePage)
{
    tCalibrated* w = Window();
    w->OnStart();
    w->Feed({1, 2, 3});
    w->OnStop();
    EXPECT_FALSE(w->bb0->isHidden());
    EXPECT_TRUE(w->acCalibrateTable->Enabled());
    // Puts a visible marker on the chart, so that the next OnStart has one to hide.
    w->Markers().HandlePlotClick(Qt::LeftButton, 0.05, 0);
    EXPECT_TRUE(w->LineMarker0->visible());

    // With a 20 s page, 47 lies on the third one, so continuing must show 40 to 60. The point also
    // brings the count to 4, after the three that were fed.
    w->Line0->addXY(47, 1);
    Main.ContinueChecked = true;
    w->OnStart();
    EXPECT_FALSE(w->LineMarker0->visible());
    EXPECT_TRUE(w->bb0->isHidden());
    EXPECT_FALSE(w->acCalibrateTable->Enabled());
    EXPECT_FALSE(w->acToolsExport->Enabled());
    EXPECT_EQ(w->Line0->count(), 4);
    EXPECT_EQ(w->Plot0->bottomAxis().min(), 40);
    EXPECT_EQ(w->Plot0->bottomAxis().max(), 60);
    w->OnStop();

    Main.ContinueChecked = false;
    w->OnStart();
    EXPECT_EQ(w->Line0->count(), 0);
    EXPECT_EQ(w->Plot0->bottomAxis().min(), 0);
    EXPECT_EQ(w->Plot0->bottomAxis().max(), 20);
}

TEST_F(CalibratedSensorTest, ExportFollowsTheMarkersOrTheMarkedPoints)
{
    tCalibrated* w = Window();
    for (int i = 0; i < 10; ++i)
        w->Line0->addXY(i, 10 + i);
    // Tags are point indices. The markers stand in reverse order, 7 and 3, yet rows 3 to 7 are
    // exported ascending with both ends included.
    w->LineMarker0->setTag(7);
    w->LineMarker0->setVisible(true);
    w->StaticMarker0->setTag(3);
    w->StaticMarker0->setVisible(true);
    QStringList lines;
    w->ExportData(lines);
    EXPECT_EQ(lines, QStringList({QStringLiteral("t, c\t"), QStringLiteral("3.0\t13"), QStringLiteral("4.0\t14"),
                                  QStringLiteral("5.0\t15"), QStringLiteral("6.0\t16"), QStringLiteral("7.0\t17")}));
    // Marked points take precedence although both markers are still visible. They come out sorted,
    // and a point marked twice is written twice.
    w->FMarkedPoints = {7, 3, 7};
    lines.clear();
    w->ExportData(lines);
    EXPECT_EQ(lines.mid(1), QStringList({QStringLiteral("3.0\t13"), QStringLiteral("7.0\t17"), QStringLiteral("7.0\t17")}));
}

TEST_F(CalibratedSensorTest, AutomaticTransferWritesTheNewestReading)
{
    tFakeProcessWindow process(tProcessKind::Plain, {"_T_X123", "_X123"});
    process.Mode = int(tTableWriteMode::Append);
    Main.Process = &process;
    Main.Experiment = 1;
    Main.ProcessValues[QStringLiteral("UseAutoAdd")] = QStringLiteral("True");
    tCalibrated* w = Window();
    w->OnStart();
    w->Feed({5});
    w->Feed({6}); // one reading per block
    // In append mode each fed block adds a row of its own.
    EXPECT_EQ(process.Table().RecordCount(), 2);
    process.Table().Last();
    EXPECT_EQ(process.Table().FieldByName(QStringLiteral("_X123")).AsFloat(), 6);
    // The row must be finished and not left in an editing state.
    EXPECT_EQ(process.Table().State(), tDataSetState::Browse);
    // The process window is a local and Main outlives it, so the pointer is taken back before the
    // local goes.
    Main.Process = nullptr;
}

} // namespace
