/*
 * These tests check the Q717 thermometer window: its resolution setting, averaging, the locking
 * during a run, the click read-out and the file export. Values are handed over already parsed,
 * averaged in groups of the entered count and plotted at the middle time of each group. The
 * read-out and export tests add points to the line directly, so they need no run. Relay answers
 * come from the fixture and must be there before a window opens.
 */
#include "platform/Action.h"
#include "platform/Exception.h"
#include "platform/chart/Plot.h"
#include "sensors/decimal/Q717FM.h"
#include "support/RussianNumbers.h"
#include "support/UiHelpers.h"
#include "windows/MarkerSet.h"
#include "support/WindowProbe.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QTest>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTimer>

#include <optional>

namespace {

using Ex = tFakeRelay::tExchange;

class Q717Test : public tWindowTest {
protected:
    // The thermometer's own period.
    Q717Test() { AnswerStandard(Main.Relay, "35000"); }
    std::vector<std::pair<double, double>> Points(const chart::Series& s)
    {
        std::vector<std::pair<double, double>> p;
        for (int i = 0; i < s.count(); ++i)
            p.emplace_back(s.x(i), s.y(i));
        return p;
    }
    // Parsed values go straight to the window, which skips the byte parser. The channel can be
    // chosen so that a test can show which ones the window ignores.
    void Feed(TfmDatChartMDI* w, std::vector<double> values, int channel = 0) { w->AddValues(values, channel, 0); }
};

TEST_F(Q717Test, InitAsksTwelveBitsAndTheComboSendsItsIndex)
{
    TfmQ717* w = Open<TfmQ717>(2, QStringLiteral("Q717"));
    // Opening the window sends the setting without a user action, and the combo has to show the
    // same resolution, 12 bits.
    EXPECT_EQ(Main.Relay.Transcript().back(), (Ex{"MODE=3", 0}));
    EXPECT_EQ(w->cbMode->currentText(), QStringLiteral("12 Бит"));
    EXPECT_EQ(w->cbMode->count(), 4);
    EXPECT_EQ(w->cbMode->itemText(0), QStringLiteral("  9 Бит"));
    w->cbMode->setCurrentIndex(1);
    // Qt emits activated for a user's choice and not for setCurrentIndex, so the signal is raised
    // by hand; without it no setting would be sent.
    emit w->cbMode->activated(1);
    EXPECT_EQ(Main.Relay.Transcript().back(), (Ex{"MODE=1", 0}));
    EXPECT_FALSE(w->tmTest->isActive());
    EXPECT_EQ(w->tmTest->interval(), 500);
}

TEST_F(Q717Test, GroupsOfTheAveragingCountSitInTheMiddleOfTheirSamples)
{
    TfmQ717* w = Open<TfmQ717>(0, QStringLiteral("Q717"));
    w->edAVG->setText(QStringLiteral("3"));
    w->OnStart();
    // Seven values with a count of 3 give the means 2 and 5, and the 7 stays pending. The groups
    // are centred at 1.5 * 0.035 = 0.0525 and 4.5 * 0.035 = 0.1575.
    Feed(w, {1, 2, 3, 4, 5, 6, 7});
    ASSERT_EQ(w->Line0->count(), 2);
    EXPECT_DOUBLE_EQ(w->Line0->x(0), 0.0525);
    EXPECT_DOUBLE_EQ(w->Line0->x(1), 0.1575);
    EXPECT_EQ(w->Line0->y(0), 2);
    EXPECT_EQ(w->Line0->y(1), 5);
    EXPECT_EQ(w->stbData->currentMessage(), QStringLiteral("T, °C = 5"));
    // Other channels change nothing; the seventh value waits for two more.
    Feed(w, {100, 100, 100}, 2);
    EXPECT_EQ(w->Line0->count(), 2);
    // The pending 7 joins 8 and 9 for a mean of 8 at 7.5 * 0.035 = 0.2625. The values on channel 2
    // neither fill the group nor shift its time.
    Feed(w, {8, 9});
    ASSERT_EQ(w->Line0->count(), 3);
    EXPECT_EQ(w->Line0->y(2), 8);
    EXPECT_DOUBLE_EQ(w->Line0->x(2), 0.2625);

    // A count below 1 would plot nothing: the start refuses it and the chart stays as it was.
    w->OnStop();
    w->edAVG->setText(QStringLiteral("0"));
    // The count has to be checked before the start clears anything: after the exception the three
    // points and the last status text are still there.
    EXPECT_THROW(w->OnStart(), EConvertError);
    EXPECT_EQ(w->Line0->count(), 3);
    EXPECT_EQ(w->stbData->currentMessage(), QStringLiteral("T, °C = 8"));
}

TEST_F(Q717Test, RunStepsLockAndUnlockTheWindow)
{
    TfmQ717* w = Open<TfmQ717>(0, QStringLiteral("Q717"));
    Feed(w, {1});
    w->LineMarker0->setVisible(true);
    w->LineMarker0->setTag(7);
    // The axes are moved away from their starting limits first, so that the checks after the start
    // prove a reset and not just untouched defaults.
    w->Plot0->bottomAxis().setMinMax(3, 4);
    w->Plot0->leftAxis().setMinMax(-1, 1);
    w->OnStart();
    EXPECT_FALSE(w->cbMode->isEnabled());
    EXPECT_FALSE(w->acChangeXLimits->Enabled());
    EXPECT_FALSE(w->acFixMaxY->Enabled());
    EXPECT_EQ(w->Line0->count(), 0);
    EXPECT_FALSE(w->LineMarker0->visible());
    // The start hides the marker but leaves its tag alone, so a tag may still refer to a point of
    // the previous run.
    EXPECT_EQ(w->LineMarker0->tag(), 7);
    EXPECT_EQ(w->Plot0->bottomAxis().min(), 0);
    EXPECT_EQ(w->Plot0->bottomAxis().max(), 20);
    EXPECT_EQ(w->Plot0->leftAxis().max(), 100);
    EXPECT_EQ(w->Plot0->zoom(), chart::ZoomPan::None);
    EXPECT_EQ(w->Plot0->pan(), chart::ZoomPan::None);
    w->OnStop();
    EXPECT_TRUE(w->cbMode->isEnabled());
    EXPECT_TRUE(w->acChangeXLimits->Enabled());
    EXPECT_TRUE(w->edAVG->isEnabled());
    EXPECT_EQ(w->Plot0->zoom(), chart::ZoomPan::Both);

    // The limits go to the chart at once.
    w->SetXRange(2, 12);
    w->SetYRange(-5, 5);
    EXPECT_EQ(w->Plot0->bottomAxis().max(), 12);
    EXPECT_EQ(w->Plot0->leftAxis().min(), -5);
}

TEST_F(Q717Test, LeftClickReadsTheNearestPoint)
{
    TfmQ717* w = Open<TfmQ717>(0, QStringLiteral("Q717"));
    tLeftButtonReadout form;
    form.MouseUp(*w, Qt::LeftButton, 1, 0); // no point yet: nothing
    EXPECT_FALSE(w->lbData->isVisibleTo(w));
    EXPECT_FALSE(w->LineMarker0->visible());

    w->Line0->addXY(0, 20);
    w->Line0->addXY(1, 21.5);
    w->Line0->addXY(2, 23);
    form.MouseUp(*w, Qt::RightButton, 2, 0);
    EXPECT_FALSE(w->LineMarker0->visible());
    // 0.5 is equally far from the points at 0 and 1. The search keeps the first one found at the
    // smallest distance, so the marker goes to 0.
    form.MouseUp(*w, Qt::LeftButton, 0.5, 0); // a tie: the earlier point
    EXPECT_TRUE(w->LineMarker0->visible());
    EXPECT_TRUE(w->lbData->isVisibleTo(w));
    EXPECT_EQ(w->LineMarker0->position(), 0);
    form.MouseUp(*w, Qt::LeftButton, 1.2, 0);
    EXPECT_EQ(w->LineMarker0->position(), 1);
    // The stored text separates its lines with CR LF while the label shows LF alone. The copy
    // below must come from the stored text, not from what the label displays.
    EXPECT_EQ(w->Markers->LabelText(), QStringLiteral(" t, с = 1.0\r\n T, °C = 21.5"));
    EXPECT_EQ(w->lbData->text(), QStringLiteral(" t, с = 1.0\n T, °C = 21.5"));
    // A double click on the read-out copies its exact text.
    QTest::mouseDClick(w->lbData, Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral(" t, с = 1.0\r\n T, °C = 21.5"));
    EXPECT_EQ(w->stbData->currentMessage(), QStringLiteral("T, °C = 21.5"));
    // The marker stands on the point of index 1 but its tag reads 0, so in this window the
    // position, not the tag, tells which point was read.
    EXPECT_EQ(w->LineMarker0->tag(), 0);
    EXPECT_TRUE(Bus.Ids().isEmpty());
}

TEST_F(Q717Test, ExportWritesTheHeaderAndEveryPoint)
{
    TfmQ717* w = Open<TfmQ717>(0, QStringLiteral("Q717"));
    w->Line0->addXY(0.0525, 21.25);
    w->Line0->addXY(0.1575, 22);
    // The numbers as the user reads them: with a point here, with a Russian desktop's comma.
    const struct {
        bool russian;
        const char* text;
    } cases[] = {{false, "t, с\t, °C\r\n0.0525\t21.25\r\n0.1575\t22\r\n"},
                 {true, "t, с\t, °C\r\n0,0525\t21,25\r\n0,1575\t22\r\n"}};
    for (const auto& c : cases) {
        // The optional is created afresh in each pass and destroyed at its end, which confines the
        // comma setting to the one row that asks for it.
        std::optional<tRussianNumbers> numbers;
        if (c.russian)
            numbers.emplace();
        const QString path = Home.Path(c.russian ? QStringLiteral("ru.txt") : QStringLiteral("t.txt"));
        // The action asks for a file name while it runs, so the reply has to be queued beforehand.
        // Each row writes to its own file and cannot pass on the other's output.
        Prompts.AnswerFile(path);
        ASSERT_TRUE(ExecuteAction(w, QStringLiteral("acToolsExport")));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // The whole file is compared, including the CR LF after the last row. Times are written in
        // full, as 0.0525, unlike the read-out with its single decimal.
        EXPECT_EQ(QString::fromUtf8(f.readAll()), QString::fromUtf8(c.text));
    }
}

} // namespace
