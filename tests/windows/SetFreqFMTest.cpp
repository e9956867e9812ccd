/*
 * Checks a dialog that offers time periods in a combo box, given the limits and the period in use.
 * The limits, the period and GetFreq are whole microseconds, while the items are milliseconds as
 * text, so 150 is listed as "0.15". The first test checks how the list is built and that a choice
 * reads back as it was given; the second reads every item back and checks the failure when none is
 * chosen.
 */
#include "windows/SetFreqFM.h"
#include "platform/Exception.h"
#include "platform/FormatSettings.h"

#include <QComboBox>
#include <gtest/gtest.h>

namespace {

QStringList Items(const QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

TEST(SetFreqFM, ListsThePeriodsWithinTheLimitsAndTheOneInUse)
{
    // Min and Max bound the standard periods and both ends count: 1000 and 2000 give "1" and "2".
    // Freq is added even outside them, as 35000 is below 50000, but 0 leaves nothing chosen.
    const struct {
        int Min, Max, Freq;
        QStringList Items;
        QString Selected;
    } cases[] = {
        {1000, 1000000, 10000, {"1", "2", "5", "10", "20", "50", "100", "200", "500", "1000"}, "10"},
        {100, 100000, 100, {"0.1", "0.2", "0.5", "1", "2", "5", "10", "20", "50", "100"}, "0.1"},
        // A period the list does not hold takes its place in it as the current item.
        {100, 100000, 150, {"0.1", "0.15", "0.2", "0.5", "1", "2", "5", "10", "20", "50", "100"}, "0.15"},
        {50000, 1000000, 35000, {"35", "50", "100", "200", "500", "1000"}, "35"},
        {1000, 2000, 2500, {"1", "2", "2.5"}, "2.5"},
        {1, 5000000, 5000000, TfmSetFreq::PeriodItems(), "5000"},
        {7, 9, 8, {"0.008"}, "0.008"},
        {1000, 2000, 0, {"1", "2"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(c.Min).arg(c.Max).arg(c.Freq).toStdString());
        TfmSetFreq dialog(nullptr, c.Min, c.Max, c.Freq);
        EXPECT_EQ(Items(dialog.cbTimeout), c.Items);
        EXPECT_EQ(dialog.cbTimeout->currentText(), c.Selected);
        EXPECT_EQ(dialog.Chosen(), !c.Selected.isEmpty());
        EXPECT_EQ(dialog.windowTitle(), "Период оцифровки");
        if (!dialog.Chosen())
            continue;
        // Another period tried, the one in use is chosen back.
        const int current = dialog.cbTimeout->currentIndex();
        // The row with a single item computes index 0 again, so there the selection does not move.
        dialog.cbTimeout->setCurrentIndex(current == 0 ? dialog.cbTimeout->count() - 1 : 0);
        dialog.cbTimeout->setCurrentIndex(current);
        EXPECT_EQ(dialog.GetFreq(), c.Freq);
    }
    // Seven decades of 1, 2 and 5, from 1 to 5000000 microseconds.
    EXPECT_EQ(TfmSetFreq::PeriodItems().size(), 21);
}

TEST(SetFreqFM, GetFreqGivesMicrosecondsAndFailsWithoutChoice)
{
    TfmSetFreq dialog(nullptr, 1, 5000000, 0);
    ASSERT_EQ(dialog.cbTimeout->currentIndex(), -1);
    EXPECT_THROW(dialog.GetFreq(), EConvertError);

    const int expected[] = {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000, 50000, 100000,
                            200000, 500000, 1000000, 2000000, 5000000};
    for (int i = 0; i < dialog.cbTimeout->count(); ++i) {
        dialog.cbTimeout->setCurrentIndex(i);
        EXPECT_EQ(dialog.GetFreq(), expected[i]) << dialog.cbTimeout->currentText().toStdString();
    }
    // Either separator reads the same whatever the locale uses.
    const QChar old = DecimalSeparator();
    // The separator outlives this test, so the old one is put back at the end.
    SetDecimalSeparator(',');
    EXPECT_EQ(TfmSetFreq::PeriodOf("0.05"), 50);
    EXPECT_EQ(TfmSetFreq::PeriodOf("0,05"), 50);
    SetDecimalSeparator(old);
}

} // namespace
