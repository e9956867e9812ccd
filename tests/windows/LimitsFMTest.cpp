/*
 * Checks the OK button of the limits dialog by typing two texts into a real form and calling its
 * click handler. Each case runs under a comma as decimal separator and with scripted prompts in
 * place of real message boxes. Accepted input closes the dialog without a prompt; refused input
 * gives one warning, keeps the form open and puts the focus on the edit to correct.
 */
#include "platform/FormatSettings.h"
#include "services/StringTable.h"
#include "services/UiPrompts.h"
#include "support/FakePrompts.h"
#include "windows/LimitsFM.h"

#include <QLineEdit>
#include <gtest/gtest.h>
#include <ostream>

namespace {

// A ',' locale for the length of a test.
class tCommaLocale {
public:
    // The separator is global to the program, so the old one is remembered here and put back by
    // the destructor, even when an ASSERT leaves the test early.
    tCommaLocale() : FOld(DecimalSeparator()) { SetDecimalSeparator(QLatin1Char(',')); }
    ~tCommaLocale() { SetDecimalSeparator(FOld); }

private:
    QChar FOld;
};

// Message is the string table id of the expected warning: 1010 for a text that is no number in the
// locale, 1011 for limits that are not in rising order.
struct tLimitsCase {
    const char* Low;
    const char* High;
    int Message;      // 0: accepted
    bool LowFocused;  // which edit gets the focus on a refusal
};

// Test names carry the case: the texts, not the addresses they sit at.
void PrintTo(const tLimitsCase& c, std::ostream* os)
{
    *os << '"' << c.Low << "\" to \"" << c.High << '"';
}

class LimitsFMTest : public ::testing::TestWithParam<tLimitsCase> {};

TEST_P(LimitsFMTest, OkAcceptsOnlyTwoLocaleNumbersInOrder)
{
    const tLimitsCase c = GetParam();
    tCommaLocale comma;
    tFakePrompts prompts;
    tScopedPrompts use(prompts);
    TfmLimits fm;
    fm.show();
    fm.lbeLow->setText(QString::fromUtf8(c.Low));
    fm.lbeHigh->setText(QString::fromUtf8(c.High));
    // The reply has to be queued before the click, since the handler asks for it while it runs.
    if (c.Message != 0)
        prompts.AnswerMessage(mbOK);
    fm.bbOKClick();
    if (c.Message == 0) {
        EXPECT_EQ(fm.result(), QDialog::Accepted);
        EXPECT_TRUE(prompts.Records().isEmpty());
        return;
    }
    EXPECT_NE(fm.result(), QDialog::Accepted);
    EXPECT_TRUE(fm.isVisible()); // stays open
    ASSERT_EQ(prompts.Records().size(), 1);
    const tPromptRecord& box = prompts.Records()[0];
    EXPECT_EQ(box.Kind, tMsgKind::Warning);
    EXPECT_EQ(box.CaptionId, 20001);
    EXPECT_EQ(box.Text, LoadStr(c.Message));
    // focusWidget gives the form's own focus child, so this holds even when the test window is not
    // the active one.
    EXPECT_EQ(fm.focusWidget(), c.LowFocused ? fm.lbeLow : fm.lbeHigh);
}

INSTANTIATE_TEST_SUITE_P(Cases, LimitsFMTest,
                         ::testing::Values(tLimitsCase{"-1,5", "2,25", 0, true},
                                           tLimitsCase{"1.5", "3", 1010, true}, // a point in a ',' locale
                                           tLimitsCase{"1", "3.5", 1010, false},
                                           tLimitsCase{"", "3", 1010, true},
                                           tLimitsCase{"2", "abc", 1010, false},
                                           tLimitsCase{"2", "2", 1011, true}, // equal limits
                                           tLimitsCase{"5", "2", 1011, true}));

} // namespace
