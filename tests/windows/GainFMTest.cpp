/*
 * Checks the choice of two amplifier stages whose product comes closest to a wanted gain, first as
 * plain functions and then through the dialog. The search returns indices into the two stage
 * lists, and the result text is built from that pair. In the dialog, typing recalculates at once,
 * while an unusable coefficient keeps the last good result and is reported when focus leaves the
 * edit. The dialog tests therefore need an active window with real keyboard focus.
 */
#include "windows/GainFM.h"
#include "support/UiFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

namespace {

TEST(GainItems, StageListsReadAsTheAmplifierSteps)
{
    const QStringList first = FirstGainItems();
    ASSERT_EQ(first.size(), 128);
    EXPECT_EQ(first[0], "4.000");
    EXPECT_EQ(first[1], "4.015");
    EXPECT_EQ(first[2], "4.030");
    EXPECT_EQ(first[16], "4.244");
    EXPECT_EQ(first[64], "5.069");
    EXPECT_EQ(first[126], "6.376");
    EXPECT_EQ(first[127], "6.400");
    EXPECT_EQ(SecondGainItems(), QStringList({"17.5", "25", "35", "50", "70", "100", "140", "200"}));
}

struct tGainCase {
    double K;
    const char* First;
    const char* Second;
    const char* Result;
};

TEST(BestGainPair, FindsTheFirstClosestPair)
{
    const QStringList first = FirstGainItems(), second = SecondGainItems();
    // The text gives the product and the size of its distance from the wanted gain, without a
    // sign. 4.995 × 100 = 499.5 falls short of 500 by 0.5, and 4.760 × 70 = 333.2 exceeds 333 by
    // 0.2. The gains 70 and 1280 are the products of the smallest and the largest steps.
    const tGainCase cases[] = {
        {70, "4.000", "17.5", "70.000 (Error=0.000)"},
        {1280, "6.400", "200", "1280.000 (Error=0.000)"},
        // Exact products exist for several pairs; the first stage is walked outside.
        {100, "4.000", "25", "100.000 (Error=0.000)"},
        {500, "4.995", "100", "499.500 (Error=0.500)"},
        {333, "4.760", "70", "333.200 (Error=0.200)"},
    };
    for (const tGainCase& c : cases) {
        SCOPED_TRACE(c.K);
        const tGainPair pair = BestGainPair(c.K);
        EXPECT_EQ(first[pair.First], c.First);
        EXPECT_EQ(second[pair.Second], c.Second);
        EXPECT_EQ(GainResultText(pair), c.Result);
    }
}

TEST(BestGainPair, EqualErrorKeepsTheEarlierPair)
{
    // 2 × 10 and 4 × 5 are both exact for 20: the first one found stays.
    const tGainPair pair = BestGainPair(20, {"1", "2", "4"}, {"5", "10"});
    EXPECT_EQ(pair.First, 1);
    EXPECT_EQ(pair.Second, 1);
}

class GainDialogTest : public tUiFixture {
protected:
    GainDialogTest()
    {
        dialog.show();
        dialog.activateWindow();
        // Focus changes are delivered to an active window, so the tests wait for activation here.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
    }
    void TypeWhileFocused(const QString& text)
    {
        dialog.lbeCoeff->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(dialog.lbeCoeff->hasFocus());
        // Setting the edit's text directly while it has focus is treated as typing and
        // recalculates, unlike SetCoefficientText.
        dialog.lbeCoeff->setText(text);
    }
    TfmGain dialog;
};

TEST_F(GainDialogTest, ResultFollowsTypingAndAcceptsComma)
{
    dialog.lbeCoeff->setFocus(Qt::OtherFocusReason);
    // The intermediate texts "5" and "50" are below the range and must pass without a box, or the
    // typing would be interrupted.
    QTest::keyClicks(dialog.lbeCoeff, "500,0");
    EXPECT_EQ(dialog.cbFirstGain->currentText(), "4.995");
    EXPECT_EQ(dialog.cbSecondGain->currentText(), "100");
    EXPECT_EQ(dialog.edError->text(), "499.500 (Error=0.500)");
    EXPECT_FALSE(dialog.cbFirstGain->isEnabled());
    EXPECT_FALSE(dialog.cbSecondGain->isEnabled());
}

TEST_F(GainDialogTest, BadCoefficientIsReportedOnlyWhenTheEditIsLeft)
{
    // A good coefficient first, so that there is a result for the bad texts to leave untouched.
    TypeWhileFocused("333");
    const QString result = dialog.edError->text();
    // 69.9 and 1280.5 lie just outside the accepted 70 to 1280; "abc" fails as a number.
    for (const char* text : {"69.9", "1280.5", "abc"}) {
        SCOPED_TRACE(text);
        TypeWhileFocused(text);
        EXPECT_TRUE(Prompts.Records().isEmpty()) << "no box while the user types";
        EXPECT_EQ(dialog.edError->text(), result);
    }

    const struct {
        const char* Text;
        QString Message;
    } cases[] = {{"69.9", "Введите значение в диапазоне от 70 до 1280"},
                 {"1280.5", "Введите значение в диапазоне от 70 до 1280"},
                 {"abc", "Введите вещественное число."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        Prompts.Clear();
        TypeWhileFocused(c.Text);
        // The answer has to be waiting before the focus moves, since leaving the edit opens the
        // box immediately.
        Prompts.AnswerMessage(mbOK);
        dialog.lbeOffset->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(Prompts.Records().size(), 1);
        EXPECT_EQ(Prompts.Records()[0].Text, c.Message);
        EXPECT_EQ(Prompts.Records()[0].CaptionId, 20001);
        EXPECT_EQ(Prompts.Records()[0].Kind, tMsgKind::Warning);
        EXPECT_TRUE(dialog.lbeCoeff->hasFocus()) << "the focus returns to the coefficient";
        EXPECT_EQ(dialog.cbFirstGain->currentText(), "4.760");
        EXPECT_EQ(dialog.edError->text(), result);
    }
}

TEST_F(GainDialogTest, ButtonCalculatesAndCancelNeedsNoValidCoefficient)
{
    dialog.lbeCoeff->setFocus(Qt::OtherFocusReason);
    dialog.SetCoefficientText("1280");
    EXPECT_EQ(dialog.edError->text(), "<\?\?\?>") << "setting the text from code calculates nothing";
    QTest::mouseClick(dialog.sbCalcGain, Qt::LeftButton);
    EXPECT_EQ(dialog.edError->text(), "1280.000 (Error=0.000)");
    EXPECT_EQ(dialog.cbSecondGain->currentText(), "200");

    // 12 is below the range and would raise the warning if the user moved on to another field.
    // Cancel must close the dialog without it.
    TypeWhileFocused("12");
    QTest::mouseClick(dialog.bbCancel, Qt::LeftButton);
    EXPECT_TRUE(Prompts.Records().isEmpty()) << Prompts.MessageTexts().join('|').toStdString();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(GainDialogTest, OffsetStaysInItsRange)
{
    // Values beyond 0 to 255 are clamped to the nearer end, not refused: 300 becomes 255 and -4
    // becomes 0.
    dialog.lbeOffset->setValue(300);
    EXPECT_EQ(dialog.lbeOffset->text(), "255");
    dialog.lbeOffset->setValue(-4);
    EXPECT_EQ(dialog.lbeOffset->text(), "0");
}

} // namespace
