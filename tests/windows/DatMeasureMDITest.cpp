/*
 * Drives a decimal-stream measuring window through its byte parser, its start and stop, and its
 * axis dialog, with the plotting step replaced by a recorder. Bytes given to ParseData come out as
 * AddValues calls, one per channel, which the spy stores for the checks. The parser keeps the
 * current channel between blocks, so the order of blocks matters. The averaging count is checked
 * when a run starts and corrected when an experiment is loaded.
 */
#include "support/WindowProbe.h"
#include "platform/Exception.h"
#include "support/UiHelpers.h"
#include "windows/DatMeasureMDIFM.h"
#include "windows/LimitsFM.h"
#include "windows/MySensor.h"
#include <QCheckBox>
#include <QLineEdit>

namespace {

// Records every AddValues call of a decimal-stream window.
class tDatSpy : public TfmDatMeasureMDI {
public:
    using TfmDatMeasureMDI::TfmDatMeasureMDI;
    using TfmDatMeasureMDI::FChannel;
    using TfmDatMeasureMDI::FMaxY;
    using TfmDatMeasureMDI::FMinY;
    std::vector<std::pair<int, std::vector<double>>> Calls;
    // The base method is not called, so parsed values stop here and Calls shows exactly what the
    // parser handed over, in order.
    void AddValues(std::vector<double>& Values, int Channel, int) override { Calls.push_back({Channel, Values}); }
};

class DatMeasureMDITest : public tWindowTest {
protected:
    tDatSpy* W = Make<tDatSpy>();
};

TEST_F(DatMeasureMDITest, EveryBlockGivesSixteenCallsAndCarriesTheChannel)
{
    EXPECT_TRUE(W->chAVG->isHidden());
    std::vector<unsigned char> first{0xD5, 0x12, 0x3C, 0x12};
    W->ParseData(first);
    ASSERT_EQ(W->Calls.size(), 16u);
    // Channels come in ascending order, and a channel with no data in the block still gets its
    // call.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(W->Calls[i].first, i);
    EXPECT_EQ(W->Calls[5].second, std::vector<double>({123.0}));

    W->Calls.clear();
    // This block names no channel, yet its value lands on channel 5, set by the first block. The
    // value is 3 and not 123, because the digits left at the end of the first block are not joined
    // to it.
    std::vector<unsigned char> second{0x3C, 0xF6, 0xF2};
    W->SetTag(3);
    W->ParseData(second);
    // The disconnect notice is posted, so it reaches Bus after the queue is flushed. Its WParam is
    // the window's tag, set to 3 above.
    FlushPostedEvents();
    ASSERT_EQ(W->Calls.size(), 16u);
    EXPECT_EQ(W->Calls[5].second, std::vector<double>({3.0})); // the cut number is lost
    ASSERT_EQ(Bus.Ids(), QList<int>({WM_SENSOR_DISCONNECTED}));
    EXPECT_EQ(Bus.Messages()[0].WParam, 3);
    EXPECT_TRUE(LogText().contains(QStringLiteral("Data parser error: Unknown data symbol (0xF2).")));
}

TEST_F(DatMeasureMDITest, StartResetsTheChannelAndRefusesANonIntegerCount)
{
    W->FChannel = 7;
    W->edAVG->setText(QStringLiteral("4"));
    W->OnStart();
    EXPECT_EQ(W->FChannel, 0);
    EXPECT_FALSE(W->edAVG->isEnabled());
    W->OnStop();
    EXPECT_TRUE(W->edAVG->isEnabled());
    W->edAVG->setText(QStringLiteral("2.5"));
    EXPECT_THROW(W->OnStart(), EConvertError);
}

TEST_F(DatMeasureMDITest, ACountOutsideOneToTheBoundIsRefusedTypedAndBroughtInFromAnExperiment)
{
    // A group of no values never completes, one of millions is never filled: such a run would plot
    // and export nothing. The check before a start says the same and changes nothing.
    for (const char* typed : {"0", "-3", " -1 ", "10001", "2000000000"}) {
        W->edAVG->setText(QString::fromLatin1(typed));
        const QString message = QStringLiteral("'%1' не является допустимым числом усреднений.\r\n"
                                               "Введите целое число от 1 до 10000.")
                                    .arg(QString::fromLatin1(typed));
        try {
            W->CheckStart();
            ADD_FAILURE() << typed << " passed the check";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), message);
        }
        EXPECT_TRUE(W->edAVG->isEnabled());
        try {
            W->OnStart();
            ADD_FAILURE() << typed << " started";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), message);
        }
        // Stopping after a refused start lets the next text begin from an idle window.
        W->OnStop();
    }
    W->edAVG->setText(QStringLiteral("10000"));
    EXPECT_NO_THROW(W->CheckStart());
    tMySensor sensor;
    const struct {
        const char* Stored;
        const char* Shown;
    } stored[] = {{"Average=0", "1"}, {"Average=-5", "1"}, {"Average=2000000000", "10000"}, {"Average=25", "25"}};
    // Stored counts are clamped instead of refused: 0 and -5 become 1, 2000000000 becomes 10000,
    // and 25 is kept. The last case leaves a valid 25 in the edit, which the start below relies
    // on.
    for (const auto& c : stored) {
        sensor.Params = {QString::fromLatin1(c.Stored)};
        W->InitExperiment(sensor);
        EXPECT_EQ(W->edAVG->text(), QString::fromLatin1(c.Shown)) << c.Stored;
    }
    W->OnStart();
    EXPECT_FALSE(W->edAVG->isEnabled());
    W->OnStop();
}

TEST_F(DatMeasureMDITest, YLimitsDialogSetsTheRangeOnOk)
{
    // The answer is queued before the action runs, because the dialog is handled inside
    // ExecuteAction.
    Prompts.AnswerDialog([](QDialog& d) {
        auto& fm = dynamic_cast<TfmLimits&>(d);
        EXPECT_EQ(fm.windowTitle(), QStringLiteral("Ось Y"));
        EXPECT_EQ(fm.lbeHigh->text(), QStringLiteral("100"));
        fm.lbeLow->setText(QStringLiteral("-10"));
        fm.lbeHigh->setText(QStringLiteral("40"));
        return int(QDialog::Accepted);
    });
    ASSERT_TRUE(ExecuteAction(W, QStringLiteral("acChangeYLimits")));
    EXPECT_EQ(W->FMinY, -10.0);
    EXPECT_EQ(W->FMaxY, 40.0);
}

} // namespace
