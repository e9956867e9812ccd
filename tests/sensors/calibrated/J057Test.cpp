// The weather-station window, opened by its class name as the factory opens it.
#include "platform/Exception.h"
#include "sensors/calibrated/J057FM.h"
#include "hubsim/Encoding.h"
#include "platform/Action.h"
#include "platform/chart/Axis.h"
#include "platform/chart/Plot.h"
#include "platform/chart/Series.h"
#include "support/SensorWindowHarness.h"
#include "support/SeparatorScope.h"
#include "support/TestDir.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <array>

namespace {

using X = tFakeRelay::tExchange;

// Tests the six-channel weather station window, from its queries to its charts, time steps, log
// file and export. The relay imitates a sensor with one selected sub-channel: SUB_CHANNEL=n sets
// Selected, and the range, caption and unit queries then answer from that element of the arrays.
// The window keeps its own selection and files each answer under it, so several tests make the two
// disagree. Block and Uniform feed a started run, and OpenLogging chooses the log file beforehand.
class J057Test : public tSensorWindowHarness {
protected:
    J057Test()
    {
        AnswerCalibrated(Main.Relay);
        // Each number has its own answer, so a test can make a single selection fail by replacing
        // just that one. The number is captured by value because the answer runs long after the
        // loop has ended.
        for (int c = 0; c < TfmJ057::ChannelCount; ++c)
            Main.Relay.Answer("SUB_CHANNEL=" + QByteArray::number(c), [this, c](const QByteArray&, int) {
                // The selection moves only when this answer runs. If a test replaces it with an
                // error, the queries that follow are still answered for the previous sub-channel.
                Selected = c;
                return tFakeRelay::Ok();
            });
        // The inner function refers to the fixture's array itself, not to a copy, so a later
        // change such as Max[3] = "33" shows in the next answer.
        const auto reply = [this](std::array<QByteArray, 6>& table) {
            return [this, &table](const QByteArray&, int) { return tFakeRelay::Padded(table[size_t(Selected)]); };
        };
        Main.Relay.Answer("SUB_CHANNEL=?", [this](const QByteArray&, int) { return QByteArray::number(Selected); })
            .Answer("MIN_VALUE=?", reply(Min))
            .Answer("MAX_VALUE=?", reply(Max))
            .Answer("CAPTION=?", reply(Caption))
            .Answer("UNITS=?", reply(Units));
    }

    // The window at a period of 0.1 s, so that the first point of every channel stands at 0.05 s.
    TfmJ057* Open()
    {
        TfmJ057* w = OpenClass<TfmJ057>(QStringLiteral("TfmJ057"), 0, QStringLiteral("J057"));
        if (w)
            w->SetFreqValue(100000);
        return w;
    }

    // The window with its log file chosen through sbFile.
    TfmJ057* OpenLogging(const QString& path)
    {
        TfmJ057* w = Open();
        if (!w)
            return nullptr;
        // The file name has to be queued before the click, because the window asks for it while
        // handling the click.
        Prompts.AnswerFile(path);
        QTest::mouseClick(w->sbFile, Qt::LeftButton);
        return w;
    }

    // One block: the values of each channel 0..5 in turn (fewer lists leave the others empty).
    static void Block(TfmJ057* w, std::vector<std::vector<double>> channels)
    {
        // Missing lists become empty ones: five lists leave channel 5 without values, so its line
        // falls a point behind the others.
        channels.resize(TfmJ057::ChannelCount);
        for (int c = 0; c < TfmJ057::ChannelCount; ++c)
            FeedValues(w, channels[size_t(c)], c);
    }
    // A block with the same values on every channel.
    static void Uniform(TfmJ057* w, const std::vector<double>& values)
    {
        Block(w, std::vector<std::vector<double>>(TfmJ057::ChannelCount, values));
    }
    static std::vector<double> Xs(const TfmJ057* w, int channel)
    {
        std::vector<double> xs;
        const chart::Series* line = w->Sensor(channel).Line;
        for (int i = 0; i < line->count(); ++i)
            xs.push_back(line->x(i));
        return xs;
    }
    static QString Header()
    {
        // The columns must agree with Caption and Units below, which the window reads when it
        // opens.
        return QStringLiteral("t, c\tT, C\tH, %\tP, kPa\tV, m/s\tD, deg\tR, mm");
    }

    tSeparatorScope Point{QLatin1Char('.')};
    // Index into the four arrays, to be kept within 0..5. It stands for the sensor's selection,
    // not the window's SubChannel().
    int Selected = 0;
    std::array<QByteArray, 6> Min{"-30", "0", "90", "0", "0", "0"};
    std::array<QByteArray, 6> Max{"50", "100", "110", "30", "360", "50"};
    std::array<QByteArray, 6> Caption{"T", "H", "P", "V", "D", "R"};
    std::array<QByteArray, 6> Units{"C", "%", "kPa", "m/s", "deg", "mm"};
};

TEST_F(J057Test, InitFilesEverySubChannelsAnswersUnderItsOwnChartAndSelectsTheFirst)
{
    TfmJ057* w = Open();
    ASSERT_NE(w, nullptr);
    // The ranges, captions and units differ between channels, so an answer filed under the wrong
    // one shows up: only channel 2 has 90..110 kPa, for example.
    for (int c = 0; c < TfmJ057::ChannelCount; ++c) {
        const TfmJ057::SensorInfo& s = w->Sensor(c);
        EXPECT_EQ(s.Caption, QString::fromLatin1(Caption[size_t(c)])) << c;
        EXPECT_EQ(s.Units, QString::fromLatin1(Units[size_t(c)])) << c;
        EXPECT_EQ(s.MinY, Min[size_t(c)].toDouble()) << c;
        EXPECT_EQ(s.MaxY, Max[size_t(c)].toDouble()) << c;
        EXPECT_EQ(s.Plot->leftAxis().min(), s.MinY) << c;
        EXPECT_EQ(s.Plot->leftAxis().max(), s.MaxY) << c;
        EXPECT_EQ(s.Plot->objectName(), QStringLiteral("Plot") + QString::number(c));
    }
    EXPECT_EQ(w->Sensor(2).Plot->leftAxis().caption(), QStringLiteral("P, kPa"));
    const std::vector<X>& all = Main.Relay.Transcript();
    ASSERT_GE(all.size(), 6u);
    // Reading ends with sub-channel 5, so the window has to select 0 again. Otherwise later
    // queries would go to the last sub-channel.
    EXPECT_EQ(std::vector<X>(all.end() - 6, all.end()),
              (std::vector<X>{{"SUB_CHANNEL=5", 0}, {"MIN_VALUE=?", 39}, {"MAX_VALUE=?", 39}, {"CAPTION=?", 39},
                              {"UNITS=?", 39}, {"SUB_CHANNEL=0", 0}}));
    EXPECT_EQ(w->SubChannel(), 0);
    EXPECT_EQ(w->cbChannel->currentIndex(), 0);
    EXPECT_EQ(w->cbInterpol->count(), 3);
    EXPECT_EQ(w->cbInterpol->currentText(), QStringLiteral("Линейная"));
    EXPECT_TRUE(LogText().contains(QStringLiteral("TfmJ057::Init Stop")));

    // The Y limits go to the selected sub-channel's chart: the temperature's after Init.
    w->SetYRange(-10, 40);
    EXPECT_EQ(w->Sensor(0).Plot->leftAxis().min(), -10);
    // The limits change the record as well as the axis, and leave the other channels' records
    // alone.
    EXPECT_EQ(w->Sensor(0).MaxY, 40);
    EXPECT_EQ(w->Sensor(1).Plot->leftAxis().max(), 100);
    EXPECT_EQ(w->Sensor(1).MaxY, 100);
}

// Answers land in the record of the sub-channel selected last; selections that fail or name no
// sub-channel 0..5 leave it, and a range that is no number is refused.
TEST_F(J057Test, AFailedSelectionOrABadAnswerLeavesTheRecords)
{
    TfmJ057* w = Open();
    ASSERT_NE(w, nullptr);
    w->SendCommand("SUB_CHANNEL=3", 0);
    ASSERT_EQ(w->SubChannel(), 3);

    // The sensor refuses sub-channel 4: its answers still come from sub-channel 3.
    Main.Relay.Answer("SUB_CHANNEL=4", tFakeRelay::Error());
    // The refusal brings up a message, which needs its answer queued before the command is sent.
    Prompts.AnswerMessage(mbOK);
    Max[3] = "33";
    w->SendCommand("SUB_CHANNEL=4", 0);
    // The sensor is still on sub-channel 3, so this answers 33. It must land in record 3, while
    // record 4 keeps its 360.
    w->SendCommand("MAX_VALUE=?", 39);
    EXPECT_EQ(w->SubChannel(), 3);
    EXPECT_EQ(w->Sensor(3).MaxY, 33);
    EXPECT_EQ(w->Sensor(4).MaxY, 360);

    // Sub-channel numbers outside 0..5, or none, change nothing.
    for (const QByteArray answer : {"6", "-1", "x", ""}) {
        // The fixed answer takes the place of the one that reports Selected. None of these texts
        // is a number from 0 to 5, so the window stays at 3.
        Main.Relay.Answer("SUB_CHANNEL=?", answer);
        w->SendCommand("SUB_CHANNEL=?", 1);
        EXPECT_EQ(w->SubChannel(), 3) << answer.constData();
    }
    // Here the sensor accepts the selection, and the window must still ignore it, having no record
    // for sub-channel 7.
    Main.Relay.Answer("SUB_CHANNEL=7", tFakeRelay::Ok());
    w->SendCommand("SUB_CHANNEL=7", 0);
    EXPECT_EQ(w->SubChannel(), 3);
    // An answer to the query moves the window's selection just as a successful setting does. The
    // fixed answer leaves Selected behind, which is why it is set to 5 by hand below.
    Main.Relay.Answer("SUB_CHANNEL=?", "5");
    w->SendCommand("SUB_CHANNEL=?", 1);
    EXPECT_EQ(w->SubChannel(), 5);

    // A range that is no number: the conversion error, and the record keeps its value.
    Prompts.Clear();
    Prompts.AnswerMessage(mbOK);
    Selected = 5;
    Min[5] = "abc";
    // The text "abc" cannot be converted: one message appears and the minimum stays at the 0 read
    // on opening.
    w->SendCommand("MIN_VALUE=?", 39);
    EXPECT_EQ(Prompts.MessageTexts().size(), 1);
    EXPECT_EQ(w->Sensor(5).MinY, 0);
}

TEST_F(J057Test, TheInterpolationReadsAllSubChannelsAndTheCalibrationSelectsTheChosenOne)
{
    TfmJ057* w = Open();
    ASSERT_NE(w, nullptr);
    Main.Relay.ClearTranscript();
    // Changed after opening, so the new caption can reach the axis only if the captions are read
    // again.
    Caption[4] = "Dir";
    w->cbInterpol->setCurrentIndex(1);
    emit w->cbInterpol->activated(1);
    QList<QByteArray> expected{"MODE=S", "CAPTION=?", "UNITS=?", "MIN_VALUE=?", "MAX_VALUE=?",
                               "MIN_FREQ=?", "MAX_FREQ=?", "FREQ=?"};
    // After the framework's own queries each sub-channel is selected and read in turn. Nothing
    // selects 0 afterwards, so the window ends on 5, unlike after opening.
    for (int c = 0; c < TfmJ057::ChannelCount; ++c)
        expected << "SUB_CHANNEL=" + QByteArray::number(c) << "MIN_VALUE=?" << "MAX_VALUE=?" << "CAPTION=?"
                 << "UNITS=?";
    EXPECT_EQ(Main.Relay.Requests(), expected);
    EXPECT_EQ(w->SubChannel(), 5);
    EXPECT_EQ(w->Sensor(4).Plot->leftAxis().caption(), QStringLiteral("Dir, deg"));

    // The calibration addresses the sub-channel cbChannel shows; cancelling its question ends it.
    Main.Relay.ClearTranscript();
    // Setting the index alone sends nothing; the single SUB_CHANNEL=2 below comes from the
    // calibration.
    w->cbChannel->setCurrentIndex(2);
    Prompts.AnswerMessage(mbCancel);
    w->acCalibrateTable->Execute();
    EXPECT_EQ(Main.Relay.Requests(), QList<QByteArray>{"SUB_CHANNEL=2"});
    EXPECT_EQ(w->SubChannel(), 2);
}

TEST_F(J057Test, EachAveragedPointStandsInTheMiddleOfItsGroup)
{
    // At 1 s without averaging, the middles are 0.5, 1.5 and 2.5 s. With four values of 0.1 s a
    // group lasts 0.4 s, so the middles are 0.2, 0.6 and 1.0 s and the first mean is (1+2+3+4)/4 =
    // 2.5. The thirteenth value completes no group and gives no point.
    struct tCase {
        const char* Average;
        int PeriodUs;
        std::vector<double> Values;
        std::vector<double> Times;
        double FirstMean;
    } cases[] = {
        {"1", 1000000, {4, 5, 6}, {0.5, 1.5, 2.5}, 4},
        {"4", 100000, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, {0.2, 0.6, 1.0}, 2.5},
    };
    TfmJ057* w = Open();
    ASSERT_NE(w, nullptr);
    for (const tCase& c : cases) {
        w->edAVG->setText(QString::fromLatin1(c.Average));
        w->SetFreqValue(c.PeriodUs);
        StartRun(w);
        Uniform(w, c.Values);
        FeedValues(w, {1, 2, 3}, 6); // beyond the station's channels: ignored
        StopRun(w);
        for (int ch = 0; ch < TfmJ057::ChannelCount; ++ch) {
            const std::vector<double> xs = Xs(w, ch);
            // Both cases use one window, so an exact count also shows that a new run starts with
            // empty lines.
            ASSERT_EQ(xs.size(), c.Times.size()) << c.Average;
            for (size_t i = 0; i < xs.size(); ++i)
                EXPECT_NEAR(xs[i], c.Times[i], 1e-9) << c.Average << " channel " << ch;
        }
        EXPECT_EQ(w->Sensor(5).Line->y(0), c.FirstMean);
    }
}

// The measuring mode decides where a point goes: time modes in the middle of the group, the
// key-press modes at the main window's abscissa, adding on a request and otherwise replacing,
// the manual abscissa only on a request.
TEST_F(J057Test, TheMeasuringModePlacesThePoints)
{
    // The values fed are 1, 2, 3. In mode 1 the 1 is placed at 7, the 2 replaces it for lack of a
    // request, and the 3 is added on its request, leaving 2 and 3. Mode 3 keeps only the requested
    // 2. Modes 0 and 5 ignore requests, and mode 6 gives no point even with one.
    struct tCase {
        int Mode;
        std::vector<bool> Requests; // one per value fed
        std::vector<QPointF> Points;
    } cases[] = {
        {0, {false, false}, {{0.05, 1}, {0.15, 2}}},
        {5, {true, false}, {{0.05, 1}, {0.15, 2}}},
        {1, {false, false, true}, {{7, 2}, {7, 3}}},
        {2, {true, true}, {{7, 1}, {7, 2}}},
        {3, {false, true, false}, {{7, 2}}},
        {6, {true}, {}},
    };
    TfmJ057* w = Open();
    ASSERT_NE(w, nullptr);
    Main.Abscissa = 7;
    for (const tCase& c : cases) {
        Main.Mode = c.Mode;
        StartRun(w);
        for (size_t i = 0; i < c.Requests.size(); ++i) {
            // Set before the value is fed, because the window decides where a point goes when the
            // value arrives.
            Main.SavePointMask = c.Requests[i] ? 1u : 0u;
            FeedValues(w, {double(i + 1)}, 0);
        }
        StopRun(w);
        EXPECT_EQ(Points(w), c.Points) << "mode " << c.Mode;
    }
}

TEST_F(J057Test, TheLogHoldsTheCompleteTimeStepsAfterEveryBlockAndEachRunStartsItAfresh)
{
    // Overrides the fixture's decimal point for this test, so the log is expected to hold 0,05
    // rather than 0.05.
    tSeparatorScope comma(QLatin1Char(','));
    TestDir dir;
    const QString path = dir.Path(QStringLiteral("weather.txt"));
    TfmJ057* w = OpenLogging(path);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(Prompts.Records().size(), 1);
    const tFileDialogOptions& options = Prompts.Records()[0].File;
    EXPECT_EQ(options.Filter,
              QStringLiteral("Текстовые файлы (*.txt)|*.txt|CSV файлы (*.csv)|*.csv|Все файлы (*.*)|*.*"));
    EXPECT_TRUE(options.DefaultExt.isEmpty());
    // Choosing an existing file raises no question about overwriting it, although the next run
    // with data replaces its contents.
    EXPECT_FALSE(options.OverwritePrompt);
    EXPECT_EQ(w->lbeFile->text(), path);
    EXPECT_TRUE(w->lbeFile->isReadOnly());

    // Channel 5 one point behind: its row waits for the next block.
    StartRun(w);
    // The file cannot be changed while a run is writing to it.
    EXPECT_FALSE(w->sbFile->isEnabled());
    // Five channels have two values and channel 5 only one, so just the row at 0.05 s is complete
    // and written.
    Block(w, {{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}, {11.5}});
    const QString header = Header();
    EXPECT_EQ(dir.Read(QStringLiteral("weather.txt")),
              (header + "\r\n0,05\t1,0\t3,0\t5,0\t7,0\t9,0\t11,5\r\n").toUtf8());
    // The single value 12.125 completes the row at 0.15 s, which is added after the first without
    // repeating the header.
    Block(w, {{}, {}, {}, {}, {}, {12.125}});
    const QByteArray first = (header + "\r\n0,05\t1,0\t3,0\t5,0\t7,0\t9,0\t11,5\r\n"
                                       "0,15\t2,0\t4,0\t6,0\t8,0\t10,0\t12,125\r\n")
                                 .toUtf8();
    EXPECT_EQ(dir.Read(QStringLiteral("weather.txt")), first);
    StopRun(w);
    EXPECT_EQ(w->Log(), nullptr);
    EXPECT_TRUE(w->sbFile->isEnabled());

    // A run without data leaves the file alone; the next one with data replaces it.
    StartRun(w);
    StopRun(w);
    EXPECT_EQ(dir.Read(QStringLiteral("weather.txt")), first);
    StartRun(w);
    Uniform(w, {4});
    StopRun(w);
    // Only the new run's header and row remain: the file is replaced, not continued.
    EXPECT_EQ(dir.Read(QStringLiteral("weather.txt")), (header + "\r\n0,05\t4,0\t4,0\t4,0\t4,0\t4,0\t4,0\r\n").toUtf8());

    // A count below 1 would complete no group: the start refuses it and the log stays as it was.
    w->edAVG->setText(QStringLiteral("0"));
    EXPECT_THROW(StartRun(w), EConvertError);
    StopRun(w);
    EXPECT_EQ(dir.Read(QStringLiteral("weather.txt")), (header + "\r\n0,05\t4,0\t4,0\t4,0\t4,0\t4,0\t4,0\r\n").toUtf8());
}

TEST_F(J057Test, AnUnwritableLogIsReportedOnceLosesNoReadingAndIsWrittenWholeOnceItCanBe)
{
    TestDir dir;
    // The folder "later" does not exist yet, so every write fails until the test creates it.
    const QString path = dir.Path(QStringLiteral("later/weather.txt"));
    TfmJ057* w = OpenLogging(path);
    ASSERT_NE(w, nullptr);
    Prompts.AnswerMessage(mbOK);
    StartRun(w);
    Uniform(w, {1});
    Uniform(w, {2});
    // Two blocks failed to be written but only one message came up, so a long run does not ask
    // again after each block.
    ASSERT_EQ(Prompts.MessageTexts().size(), 1);
    EXPECT_TRUE(Prompts.MessageTexts()[0].contains(path));
    EXPECT_TRUE(LogText().contains(QStringLiteral("TfmJ057: log file not written")));
    for (int c = 0; c < TfmJ057::ChannelCount; ++c)
        EXPECT_EQ(w->Sensor(c).Line->count(), 2) << c;
    ASSERT_NE(w->Log(), nullptr);
    // The header and both rows are still held in memory, waiting for a write that succeeds.
    EXPECT_EQ(w->Log()->size(), 3);

    ASSERT_TRUE(QDir(dir.Root()).mkdir(QStringLiteral("later")));
    // The first block after the folder appears writes everything held back, so the file begins
    // with the header and the rows of the failed blocks.
    Uniform(w, {3});
    Uniform(w, {4});
    StopRun(w);
    const QStringList lines = QString::fromUtf8(dir.Read(QStringLiteral("later/weather.txt"))).split(QStringLiteral("\r\n"));
    // Splitting after the last line end leaves one empty string, hence six parts for five lines.
    EXPECT_EQ(lines.size(), 6); // header, four rows, nothing after the last line end
    EXPECT_EQ(lines.value(0), Header());
    EXPECT_TRUE(lines.value(4).endsWith(QStringLiteral("\t4.0")));
    EXPECT_EQ(Prompts.MessageTexts().size(), 1);
}

TEST_F(J057Test, ALogDeletedDuringTheRunIsWrittenAgainWholeFromItsHeader)
{
    TestDir dir;
    const QString path = dir.Path(QStringLiteral("weather.txt"));
    TfmJ057* w = OpenLogging(path);
    ASSERT_NE(w, nullptr);
    StartRun(w);
    Uniform(w, {1});
    // The file vanishes between two blocks. Adding only the new row would leave a log without its
    // header and first row.
    ASSERT_TRUE(QFile::remove(path));
    Uniform(w, {2});
    Uniform(w, {3});
    StopRun(w);
    const QStringList lines = QString::fromUtf8(dir.Read(QStringLiteral("weather.txt"))).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 5); // header, three rows, nothing after the last line end
    EXPECT_EQ(lines[0], Header());
    for (int r = 1; r <= 3; ++r)
        EXPECT_TRUE(lines[r].endsWith(QStringLiteral("\t%1.0").arg(r))) << lines[r].toStdString();
    // The loss goes to the program's log once and raises no dialog, as the rows can be restored
    // from memory.
    EXPECT_EQ(LogText().count(QStringLiteral("is gone")), 1);
    EXPECT_TRUE(Prompts.MessageTexts().isEmpty());
}

TEST_F(J057Test, TheExportNeedsEveryChannelAndBeginsWithALatinC)
{
    TfmJ057* w = Open();
    ASSERT_NE(w, nullptr);
    QStringList lines;
    StartRun(w);
    Block(w, {{1}, {2}, {3}, {4}, {5}});
    w->ExportData(lines);
    // Channel 5 has no value yet, so no row is complete and not even the header is exported.
    EXPECT_TRUE(lines.isEmpty());
    Block(w, {{2}, {}, {}, {}, {}, {6}});
    StopRun(w);
    w->ExportData(lines);
    // Channel 0 has two values and channel 5 now has its first. Only the first time step is
    // complete, so the second value of channel 0 does not appear.
    ASSERT_EQ(lines, (QStringList{Header(), QStringLiteral("0.05\t1.0\t2.0\t3.0\t4.0\t5.0\t6.0")}));
    EXPECT_EQ(lines[0].at(3), QLatin1Char('c'));
}

// The simulated station reports each sub-channel's quantity; its stream's bytes become points on
// the six charts.
TEST_F(J057Test, OnTheHubEveryChartTakesItsQuantityAndItsChannelOfTheStream)
{
    UseHub(QList<QByteArray>{"J057"});
    TfmJ057* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Sensor(0).Plot->leftAxis().caption(), QStringLiteral("Температура, °C"));
    EXPECT_EQ(w->Sensor(2).Plot->leftAxis().caption(), QStringLiteral("Давление, кПа"));
    EXPECT_EQ(w->Sensor(2).MinY, 90);
    EXPECT_EQ(w->Sensor(4).MaxY, 360);
    EXPECT_EQ(w->Sensor(5).Plot->leftAxis().caption(), QStringLiteral("Уровень осадков, мм"));
    EXPECT_EQ(Hub().Config().Ports[0].SubChannel, 0);
    EXPECT_EQ(w->SubChannel(), 0);
    w->resize(900, 600);
    // The window is shown so that its layout gives the charts their final geometry.
    w->show();
    const QRect first = w->Sensor(0).Plot->geometry();
    const QRect last = w->Sensor(5).Plot->geometry();
    EXPECT_EQ(first.topLeft(), QPoint(0, 0));
    EXPECT_EQ(last.left(), first.width());
    // The charts form two columns of three equal rows: chart 5 stands one width to the right and
    // two heights down.
    EXPECT_EQ(last.top(), 2 * first.height());

    StartRun(w);
    using hubsim::EncodeDecimal;
    QByteArray bytes;
    for (int c = 0; c < TfmJ057::ChannelCount; ++c)
        bytes += EncodeDecimal(10 + c, 2, c);
    // Channel 7 has no chart, so its 99 must vanish without disturbing the six values 10 to 15.
    FeedBytes(w, bytes + EncodeDecimal(99, 2, 7) + "\xF7");
    StopRun(w);
    const double t = 0.05; // the middle of the first sample at the hub's period
    for (int c = 0; c < TfmJ057::ChannelCount; ++c)
        EXPECT_EQ(Points(w, QStringLiteral("Line") + QString::number(c)), (std::vector<QPointF>{{t, 10.0 + c}})) << c;
}

} // namespace
