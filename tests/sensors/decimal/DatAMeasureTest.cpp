#include "DecimalWindowTest.h"
#include "platform/Action.h"
#include "platform/ActionList.h"
#include "platform/chart/LineMarker.h"
#include "sensors/decimal/DatAMeasureMDIFM.h"
#include "windows/MarkerSet.h"

#include <QComboBox>
#include <QLineEdit>
#include <QStatusBar>
#include <QToolButton>

namespace {

TEST(HubConversionTest, EachCodeHasItsConversionRangeFormatAndCaption)
{
    struct tCase {
        const char* Code;
        double X, C, Expected, Min, Max;
        const char* Format;
        const char* Caption;
    };
    const tCase cases[] = {
        {"D687-1", 0, 0, 71.08562, 0, 1000, "0", "V, мл"},
        {"D6871", 1, 10, 255.84813 + 71.08562 - 34.7351 + 4.73416 - 10, 0, 1000, "0", "V, мл"},
        {"D687-2", 1.5, 5, 35.4, 0, 100, "0.0", "t, °C"},
        {"D6872", 2, 0, 47.2, 0, 100, "0.0", "t, °C"},
        {"S353", -1, 7, -30.13718, -100, 100, "0.0", "P, кПа"},
        {"D657", 1, 1, 37.78543 + 6.285 - 1, 0, 200, "0.0", "V, мл"},
    };
    for (const tCase& c : cases) {
        const std::optional<tHubQuantity> q = HubQuantityOf(QLatin1String(c.Code));
        ASSERT_TRUE(q) << c.Code;
        EXPECT_NEAR(q->Convert(c.X, c.C), c.Expected, 1e-9) << c.Code;
        EXPECT_EQ(q->Min, c.Min) << c.Code;
        EXPECT_EQ(q->Max, c.Max) << c.Code;
        EXPECT_EQ(q->FormatY, QLatin1String(c.Format)) << c.Code;
        EXPECT_EQ(q->Caption, QString::fromUtf8(c.Caption)) << c.Code;
    }
    // The cubic is summed in its own order, which a reordering would change in the last bits.
    const double x = 0.7, c = 3;
    EXPECT_EQ(HubVolumeCubic(x, c), (255.84813 * x + 71.08562) - 34.7351 * x * x + 4.73416 * x * x * x - c);
    for (const char* other : {"D687", "d6871", "D687-1 ", "R357", ""})
        EXPECT_FALSE(HubQuantityOf(QLatin1String(other))) << other;
}

class DatAMeasureTest : public tDecimalWindowTest {
protected:
    DatAMeasureTest()
    {
        AnswerStandard(Main.Relay, "100000");
        Main.Relay.Answer("MODE=?", tFakeRelay::Padded("L"))
            .Answer("ADC_REF", tFakeRelay::Padded("3.3"))
            .Answer("ADC_DROP", tFakeRelay::Padded("4096"));
    }
    TfmDatAMeasureMDI* Window(const QString& code) { return Open<TfmDatAMeasureMDI>(2, code); }
};

TEST_F(DatAMeasureTest, InitAsksTheAdcConstantsThenTheModeAndTakesTheConversionsRange)
{
    Main.Relay.Answer("MODE=?", tFakeRelay::Padded("A"));
    TfmDatAMeasureMDI* w = Window(QStringLiteral("S353"));
    const QList<QByteArray> sent = Main.Relay.Requests();
    const qsizetype ref = sent.indexOf("ADC_REF");
    ASSERT_GE(ref, 0);
    EXPECT_EQ(sent.mid(ref), QList<QByteArray>({"ADC_REF", "ADC_DROP", "MODE=?", "MIN_VALUE=?", "MAX_VALUE=?",
                                                 "MIN_FREQ=?", "MAX_FREQ=?", "FREQ=?"}));
    EXPECT_EQ(Main.Relay.Transcript()[size_t(ref) + 2].AnswerLength, 1);
    EXPECT_EQ(Main.Relay.Transcript()[size_t(ref) + 3].AnswerLength, 39);
    // "A": the ADC mode, so the sensor's own range.
    EXPECT_EQ(w->cbInterpol->currentIndex(), 1);
    EXPECT_EQ(w->Line0->yAxis().min(), -10);
    EXPECT_EQ(w->Plot0->leftAxis().caption(), QStringLiteral("P, кПа"));

    // Back to linear: the setting, the re-queries, and the conversion's range whatever the sensor says.
    Main.Relay.ClearTranscript();
    w->cbInterpol->setCurrentIndex(0);
    emit w->cbInterpol->activated(0);
    EXPECT_EQ(Main.Relay.Requests(), QList<QByteArray>({"MODE=L", "MIN_VALUE=?", "MAX_VALUE=?", "MIN_FREQ=?",
                                                        "MAX_FREQ=?", "FREQ=?"}));
    EXPECT_EQ(w->Line0->yAxis().min(), -100);
    EXPECT_EQ(w->Line0->yAxis().max(), 100);
}

// The hub acknowledges a mode setting, which names no mode: the ranges are read again. A refused
// setting reaches no handler and brings no queries.
TEST_F(DatAMeasureTest, AModeSettingIsFollowedByTheRequeriesUnlessRefused)
{
    TfmDatAMeasureMDI* w = Window(QStringLiteral("S353"));
    for (const QByteArray& answer : {tFakeRelay::Ok(), tFakeRelay::Error(), QByteArray("A")}) {
        SCOPED_TRACE(answer.toStdString());
        const bool refused = answer.startsWith("CONNECT: Error");
        if (refused)
            Prompts.AnswerMessage(mbCancel);
        Main.Relay.Answer("MODE=L", answer);
        w->cbInterpol->setCurrentIndex(1);
        Main.Relay.ClearTranscript();
        w->cbInterpol->setCurrentIndex(0);
        emit w->cbInterpol->activated(0);
        const QList<QByteArray> requeries = {"MIN_VALUE=?", "MAX_VALUE=?", "MIN_FREQ=?", "MAX_FREQ=?", "FREQ=?"};
        EXPECT_EQ(Main.Relay.Requests(), QList<QByteArray>{"MODE=L"} + (refused ? QList<QByteArray>{} : requeries));
        EXPECT_EQ(w->cbInterpol->currentIndex(), answer == "A" ? 1 : 0);
    }
    EXPECT_EQ(Prompts.MessageTexts().size(), 1);
}

TEST_F(DatAMeasureTest, AnUnknownModeAnswerKeepsTheComboButStillReadsTheRanges)
{
    for (const QByteArray& answer : {QByteArray("X"), QByteArray("LA"), QByteArray("CONNECT: Error 3")}) {
        const bool error = answer.startsWith("CONNECT");
        if (error) // once for the window's start, once for the Init below
            Prompts.AnswerMessage(mbOK).AnswerMessage(mbOK);
        Main.Relay.Answer("MODE=?", tFakeRelay::Padded(answer));
        Main.Relay.ClearTranscript();
        TfmDatAMeasureMDI* w = Window(QStringLiteral("D657"));
        w->cbInterpol->setCurrentIndex(1);
        w->Init();
        EXPECT_EQ(w->cbInterpol->currentIndex(), 1) << answer.constData();
        // A failed exchange reaches no handler, so nothing is asked after it.
        const QList<QByteArray> sent = Main.Relay.Requests();
        EXPECT_EQ(sent.back() == "FREQ=?", !error) << answer.constData();
        EXPECT_EQ(sent.back() == "MODE=?", error) << answer.constData();
        w->close();
    }
}

TEST_F(DatAMeasureTest, LinearValuesAreConvertedOnceAfterAveragingAndAdcValuesPlottedAsTheyCome)
{
    TfmDatAMeasureMDI* w = Window(QStringLiteral("D687-2"));
    EXPECT_EQ(w->Line0->yAxis().max(), 100);
    w->OnStart();
    Feed(w, {1.5});
    ASSERT_EQ(w->Line0->count(), 1);
    EXPECT_NEAR(w->Line0->y(0), 35.4, 1e-12);
    EXPECT_EQ(w->stbData->currentMessage(), QStringLiteral("t, °C = 35.4"));
    w->OnStop();

    w->cbInterpol->setCurrentIndex(1);
    w->OnStart();
    EXPECT_FALSE(w->cbInterpol->isEnabled());
    Feed(w, {1.5});
    EXPECT_EQ(w->Line0->y(0), 1.5);
    w->OnStop();
    EXPECT_TRUE(w->cbInterpol->isEnabled());

    // Averaging 4 at 0.1 s: the first point is the converted mean, in the middle of its group.
    w->cbInterpol->setCurrentIndex(0);
    w->edAVG->setText(QStringLiteral("4"));
    w->OnStart();
    Feed(w, {1, 2, 3, 4, 9});
    Feed(w, {1, 1, 1}, 3);
    ASSERT_EQ(w->Line0->count(), 1) << "a block of another channel changes nothing";
    EXPECT_DOUBLE_EQ(w->Line0->x(0), 0.2);
    EXPECT_NEAR(w->Line0->y(0), 23.6 * 2.5, 1e-12);
    EXPECT_EQ(w->LineMarker0->tag(), 0);
    EXPECT_FALSE(w->Line0->lockInvalidate());
}

TEST_F(DatAMeasureTest, TheVolumeCorrectionIsSubtractedFromTheFollowingPoints)
{
    TfmDatAMeasureMDI* w = Window(QStringLiteral("D6871"));
    w->OnStart();
    Feed(w, {0});
    EXPECT_EQ(w->stbData->currentMessage(), QStringLiteral("V, мл = 71"));

    // The command stays usable during a run for the volume sensors.
    w->alCorrection->UpdateAll();
    ASSERT_TRUE(w->acCalibrateCorrection->Enabled());
    Prompts.AnswerInput(QStringLiteral("71"));
    w->acCalibrateCorrection->Execute();
    ASSERT_FALSE(Prompts.Records().isEmpty());
    EXPECT_EQ(Prompts.Records().back().Caption, QStringLiteral("Ввод данных"));
    EXPECT_EQ(Prompts.Records().back().Text, QStringLiteral("Введите коррекцию объема, мл:"));
    EXPECT_EQ(Prompts.Records().back().Initial, QStringLiteral("0"));
    Feed(w, {0});
    EXPECT_EQ(w->stbData->currentMessage(), QStringLiteral("V, мл = 0"));
    EXPECT_NEAR(w->Line0->y(0), 71.08562, 1e-12) << "earlier points keep their value";

    // Not a number, or Cancel: the correction stays.
    Prompts.AnswerInput(QStringLiteral("abc"));
    w->acCalibrateCorrection->Execute();
    Prompts.AnswerInput(std::nullopt);
    w->acCalibrateCorrection->Execute();
    EXPECT_EQ(w->Correction(), 71);
    EXPECT_EQ(Prompts.Records().back().Initial, QStringLiteral("71"));
    w->OnStop();
}

TEST_F(DatAMeasureTest, OnlyTheVolumeSensorsTakeACorrection)
{
    for (const char* code : {"D687-1", "D6871", "D657", "D687-2", "D6872", "S353"}) {
        TfmDatAMeasureMDI* w = Window(QLatin1String(code));
        w->OnStart();
        w->alCorrection->UpdateAll();
        const bool volume = QByteArray(code).startsWith("D687-1") || QByteArray(code) == "D6871" || QByteArray(code) == "D657";
        EXPECT_EQ(w->acCalibrateCorrection->Enabled(), volume) << code;
        w->OnStop();
        w->close();
    }
}

TEST_F(DatAMeasureTest, NonNumericAdcAnswersAreReportedAndKeepTheFields)
{
    Prompts.AnswerMessage(mbOK).AnswerMessage(mbOK).AnswerMessage(mbOK);
    Main.Relay.Answer("ADC_REF", tFakeRelay::Padded("x3.3"))
        .Answer("ADC_DROP", tFakeRelay::Padded("?"))
        .Answer("MODE=?", tFakeRelay::Padded("A"))
        .Answer("MIN_VALUE=?", tFakeRelay::Padded("low"))
        .Answer("MAX_VALUE=?", tFakeRelay::Padded("5"));
    TfmDatAMeasureMDI* w = Window(QStringLiteral("D657"));
    EXPECT_EQ(w->AdcRef(), 3.3);
    EXPECT_EQ(w->AdcDrop(), 4096.0);
    QStringList texts;
    for (const tPromptRecord& r : Prompts.Records())
        texts << r.Text;
    const QString all = texts.join(QLatin1Char('\n'));
    for (const char* name : {"TfmDatAMeasureMDI::OnGetAdcRef", "TfmDatAMeasureMDI::OnGetAdcDrop", "TfmDatAMeasureMDI::OnGetMinValue"})
        EXPECT_TRUE(all.contains(QLatin1String(name))) << name << "\n" << all.toStdString();
    EXPECT_EQ(w->Line0->yAxis().max(), 5);
}

TEST_F(DatAMeasureTest, TheFirstZeroRangeIsShownAndScalingOverItDoesNotBreak)
{
    // A code without conversion keeps its linear range at 0..0.
    TfmDatAMeasureMDI* w = Window(QStringLiteral("D687"));
    EXPECT_EQ(w->Conversion(), nullptr);
    EXPECT_EQ(w->Line0->yAxis().min(), 0);
    EXPECT_EQ(w->Line0->yAxis().max(), 0);
    w->OnStart();
    Feed(w, {0, 0, 3});
    EXPECT_EQ(w->Line0->count(), 3);
    EXPECT_TRUE(std::isfinite(w->Line0->yAxis().min()));
    EXPECT_TRUE(std::isfinite(w->Line0->yAxis().max()));
    w->OnStop();
}

TEST_F(DatAMeasureTest, MarkersFollowOtherWindowsAndTheButtonWritesAndPosts)
{
    TfmDatAMeasureMDI* w = Window(QStringLiteral("D687-2"));
    // Nothing to follow on an empty line.
    w->SyncLineMarker({5, 0.25, int(chart::MarkerRole::Moving)});
    EXPECT_FALSE(w->LineMarker0->visible());

    w->cbInterpol->setCurrentIndex(1);
    w = Measured(w, {40, 45, 50});
    w->SyncLineMarker({5, 0.15, int(chart::MarkerRole::Moving)});
    EXPECT_DOUBLE_EQ(w->LineMarker0->position(), 0.15);
    Click(w, Qt::LeftButton, 0.26);
    EXPECT_EQ(w->Markers->LabelText(), QStringLiteral("t, °C = 50.0\r\nt, с = 0.25\r\ndt, с = 0.25"));
    QCoreApplication::processEvents();
    EXPECT_EQ(Moves(WM_LINE_MARKER_MOVED).size(), 1);
    Bus.Clear();
    w->SyncMarkerButton();
    QCoreApplication::processEvents();
    EXPECT_TRUE(Bus.Ids().isEmpty());
    QTest::mouseClick(w->Markers->bb0, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(Bus.Ids(), QList<int>({WM_MARKERS_SYNC}));

    QStringList lines;
    w->ExportData(lines);
    EXPECT_EQ(lines, QStringList({QStringLiteral("t, с\tt, °C"), QStringLiteral("0.05\t40.0"),
                                  QStringLiteral("0.15\t45.0"), QStringLiteral("0.25\t50.0")}));
}

TEST_F(DatAMeasureTest, MeasuringModesFourAndFivePlotOverTime)
{
    TfmDatAMeasureMDI* w = Window(QStringLiteral("D687-2"));
    for (int mode : {4, 5}) {
        Main.Mode = mode;
        w->OnStart();
        Feed(w, {1, 2});
        EXPECT_EQ(w->Line0->count(), 2) << mode;
        w->OnStop();
    }
    Main.Mode = 0;
}

} // namespace
