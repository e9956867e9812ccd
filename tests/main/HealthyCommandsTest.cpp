// A sensor that answers everything, behind the simulated hub, under every model code the window
// factory opens: what the program sends the hub from the connection to the end of one run (the
// start, the stream's end, the stop) is, request for request and in order, the list kept for the
// row in tests/fixtures/healthy-commands.txt. A change in how any window asks or sets its sensor
// shows as the first request that differs.
//
// With VELTRANA_WRITE_HEALTHY_COMMANDS=1 each row that runs writes its list into the file instead
// of comparing (the other rows' lists stay), to record what a program known to be right sends.
#include "main/FactoryRows.h"
#include "main/RequestLines.h"
#include "platform/WaitUntil.h"
#include "support/TestDir.h"
#include "support/UiHelpers.h"
#include "windows/MeasureMDIFM.h"

#include <QStringList>
#include <algorithm>

namespace {

using namespace factoryrows;
using namespace requestlines;

const char* const kFixture = "healthy-commands.txt";

QString NameOf(const tRow& row)
{
    return QString::fromLatin1(row.Name ? row.Name : row.Code);
}

tRequestLists Lists()
{
    QStringList names;
    for (const tRow& row : kRows)
        names << NameOf(row);
    return tRequestLists(
        QString::fromLatin1(kFixture),
        "# What the program sends the simulated hub from the connection to the end of one run, for a\n"
        "# sensor that answers everything, under each model code the window factory opens.\n"
        "# One request a line, in order: printable ASCII as it is, other bytes escaped (\\xNN, \\r, \\n,\n"
        "# \\\\), the NUL that ends a request left out; \\0 alone is the empty command, \\xFF the stop byte.\n"
        "# The empty command the program sends before the stop byte is left out: it may be purged\n"
        "# before the streaming hub reads it.\n"
        "# Written by HealthyCommandsTest with VELTRANA_WRITE_HEALTHY_COMMANDS=1.\n",
        names);
}

class HealthyCommandsTest : public tFactoryRowFixture {
protected:
    std::vector<hubsim::tRecord> Records() const { return Hubs[0]->Records(); }

    // Delivers events until the hub has nothing to answer and the program sent nothing more for a
    // while: a window's follow-up question comes from an answer's handler or a posted message, well
    // within that while.
    void Settle(TfmMain& main)
    {
        FlushPostedEvents();
        WaitUntil([&] { return !Hubs[0]->IsBusy(); }, 5000, &main);
        size_t count = Records().size();
        for (int quiet = 0, round = 0; quiet < 3 && round < 50; ++round) {
            WaitUntil([] { return false; }, 100, &main);
            const size_t now = Records().size();
            quiet = now == count && !Hubs[0]->IsBusy() ? quiet + 1 : 0;
            count = now;
        }
    }

    QStringList Sent() const { return LinesOf(Records()); }
};

TEST_P(HealthyCommandsTest, SendsTheHubWhatItAlwaysSent)
{
    const tRow& row = GetParam();
    auto main = OpenRow(row, [](hubsim::tPortConfig& port) { port.RefusePeriodsOutsideLimits = true; });
    TfmMeasureMDI* w = main->FindSensorWindow(0);
    ASSERT_NE(w, nullptr);
    ASSERT_STREQ(w->metaObject()->className(), row.Class);
    Settle(*main);
    EXPECT_TRUE(Prompts.MessageTexts().isEmpty()) << Prompts.MessageTexts().join(u'|').toStdString();

    main->alMain->UpdateAll();
    main->acMeasureStart->Execute();
    ASSERT_TRUE(main->acMeasureStop->Enabled()) << "the run did not start: "
                                                << Prompts.MessageTexts().join(u'|').toStdString();
    EXPECT_TRUE(WaitUntil([&] { return Hubs[0]->StreamEnded(); }, 30000, main.get())) << "the stream did not end";
    Settle(*main);
    main->acMeasureStop->Execute();
    Settle(*main);
    const QStringList sent = Sent();

    const QString name = NameOf(row);
    const tRequestLists::tKept kept = Lists().KeepOrRead(name, sent, "VELTRANA_WRITE_HEALTHY_COMMANDS");
    ASSERT_TRUE(kept.Failure.empty()) << kept.Failure;
    if (kept.Written)
        return;
    EXPECT_TRUE(sent == kept.List) << FirstDifference(kept.List, sent);
}

INSTANTIATE_TEST_SUITE_P(HealthyCommands, HealthyCommandsTest, ::testing::ValuesIn(kRows), RowName);

} // namespace
