/*
 * Drives the range list of the R973 window against a scripted sensor. The fixture's answers share
 * one piece of state, the active range: a "RANGE=n" request changes it, and the limits answered
 * afterwards follow it, so a test sees the Y axis move only if the window asks again after a
 * switch. Each test scripts the relay first, then opens the window, because the ranges are read
 * while it opens, and compares the transcript from the first "MINMAX" request on. The last test
 * checks the text conversion of a range alone, without a window.
 */
#include "DecimalWindowTest.h"
#include "sensors/decimal/R973FM.h"

#include <QComboBox>

namespace {

using Ex = tFakeRelay::tExchange;

class R973Test : public tDecimalWindowTest {
protected:
    // A sensor whose ranges are `descriptions` (then `end`), which names `active` as its range
    // and whose value limits follow the range it was switched to.
    void Sensor(QList<QByteArray> descriptions, QByteArray active, QByteArray end = tFakeRelay::Error())
    {
        // Runs one step past the last description, so that the request after the last range gets
        // `end`. With three descriptions, "MINMAX=3" is the one that ends the list.
        for (int i = 0; i <= descriptions.size(); ++i)
            Main.Relay.Answer("MINMAX=" + QByteArray::number(i),
                              i < descriptions.size() ? tFakeRelay::Padded(descriptions[i]) : end);
        Main.Relay.Answer("RANGE=?", active);
        // The byte is compared as unsigned: "\x80" as a negative signed char would pass the test
        // and index the limit tables out of bounds. Answers that name none of the three ranges
        // fall back to range 1.
        FActive = active.size() == 1 && uchar(active[0]) < 3 ? uchar(active[0]) : 1;
        // Each switch is recorded when the request arrives, so the limit queries that follow it
        // already see the new range.
        for (int i = 0; i < 3; ++i)
            Main.Relay.Answer("RANGE=" + QByteArray::number(i), [this, i](const QByteArray&, int) {
                FActive = i;
                return tFakeRelay::Ok();
            });
        // The limits are looked up at the time of the query, not when the answers are set: after
        // "RANGE=0" the same two queries give 0 and 2 instead of -10 and 10.
        const auto limit = [this](bool high) {
            return [this, high](const QByteArray&, int) {
                static const QByteArray lows[] = {"0", "-10", "0"}, highs[] = {"2", "10", "100"};
                return tFakeRelay::Padded(high ? highs[FActive] : lows[FActive]);
            };
        };
        Main.Relay.Answer("MIN_VALUE=?", limit(false)).Answer("MAX_VALUE=?", limit(true));
    }
    TfmR973* Window() { return Open<TfmR973>(2, QStringLiteral("R973")); }
    static QStringList Items(const QComboBox* combo)
    {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        return items;
    }
    // What the window sent from its first range request on.
    std::vector<Ex> FromRanges() const
    {
        const std::vector<Ex>& all = Main.Relay.Transcript();
        auto first = std::find_if(all.begin(), all.end(), [](const Ex& e) { return e.Request.startsWith("MINMAX"); });
        return {first, all.end()};
    }
    static std::vector<Ex> Descriptions(int count)
    {
        std::vector<Ex> out;
        // 39 is the length asked for with a text answer; in the same transcripts a one-byte answer
        // is asked with 1 and a plain command with 0.
        for (int i = 0; i < count; ++i)
            out.push_back({"MINMAX=" + QByteArray::number(i), 39});
        return out;
    }
    static std::vector<Ex> Then(std::vector<Ex> head, const std::vector<Ex>& tail)
    {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    }

    int FActive = 1; // the range whose limits the sensor reports
};

TEST_F(R973Test, TheRangeListEndsAtTheFirstErrorOrSilenceAndTheActiveRangeIsSelected)
{
    const QList<QByteArray> three = {"0,2", "-10,10", "0,100"};
    const QStringList listed = {QStringLiteral("0..2"), QStringLiteral("-10..10"), QStringLiteral("0..100")};
    const std::vector<Ex> limits = {{"MIN_VALUE=?", 39}, {"MAX_VALUE=?", 39}};
    struct Case {
        const char* name;
        QList<QByteArray> descriptions;
        QByteArray active; // the answer to "RANGE=?"
        QStringList items;
        int selected;
        bool enabled;
        std::vector<Ex> sent;
        int boxes;
        // Stands last with a default, so that only the cases with another ending have to name it.
        QByteArray end = tFakeRelay::Error(); // the answer after the last range
    } cases[] = {
        {"byte 1", three, QByteArray("\x01", 1), listed, 1, true,
         Then(Descriptions(4), Then({{"RANGE=?", 1}}, limits)), 0},
        {"byte 3 names no range", three, QByteArray("\x03", 1), {}, -1, false,
         Then(Descriptions(4), {{"RANGE=?", 1}}), 0},
        {"byte 128 or more", three, QByteArray("\x80", 1), {}, -1, false, Then(Descriptions(4), {{"RANGE=?", 1}}), 0},
        {"an error to the first request", {}, QByteArray("\x00", 1), {}, -1, false, Descriptions(1), 0},
        {"\"RANGE=?\" fails: its box, and the list stays unselected", three, tFakeRelay::Error(), listed, -1, true,
         Then(Descriptions(4), {{"RANGE=?", 1}}), 1},
        // A sensor that stays silent until the time-out has no more ranges either.
        {"silence after the ranges", three, QByteArray("\x01", 1), listed, 1, true,
         Then(Descriptions(4), Then({{"RANGE=?", 1}}, limits)), 0, QByteArray()},
        {"blanks to the first request", {}, QByteArray("\x00", 1), {}, -1, false, Descriptions(1), 0,
         tFakeRelay::Padded("")},
    };
    for (const Case& c : cases) {
        Main.Relay.ClearTranscript();
        Prompts.Clear();
        // Replaces the answers of the case before. An empty list replaces only "MINMAX=0"; the
        // older answers behind it stay but are not reached, as the list ends at once.
        Sensor(c.descriptions, c.active, c.end);
        // The answer has to be queued before the window opens, because the box comes up during the
        // opening.
        if (c.boxes)
            Prompts.AnswerMessage(mbCancel);
        TfmR973* w = Window();
        // A byte that names no listed range empties the list and switches it off, while a failed
        // "RANGE=?" keeps the items and only leaves them unselected.
        EXPECT_EQ(Items(w->cbRange), c.items) << c.name;
        EXPECT_EQ(w->cbRange->currentIndex(), c.selected) << c.name;
        EXPECT_EQ(w->cbRange->isEnabled(), c.enabled) << c.name;
        EXPECT_EQ(FromRanges(), c.sent) << c.name;
        EXPECT_EQ(Prompts.Records().size(), c.boxes) << c.name;
        // The cases with a selection all select range 1, hence the fixed limits -10 and 10.
        if (c.selected >= 0) {
            EXPECT_EQ(w->Plot0->leftAxis().min(), -10) << c.name;
            EXPECT_EQ(w->Plot0->leftAxis().max(), 10) << c.name;
        }
        w->close();
    }
}

TEST_F(R973Test, ASensorThatNeverEndsItsListIsAskedAtMost128Times)
{
    Main.Relay.Otherwise([](const QByteArray& request, int length) {
        if (request.startsWith("MINMAX="))
            return tFakeRelay::Padded("1,2");
        return length == 0 ? tFakeRelay::Ok() : QByteArray();
    });
    TfmR973* w = Window();
    const std::vector<Ex> sent = FromRanges();
    // Requests 0 to 127 and nothing more: after a list without an end the active range is not
    // asked for, so no item is selected.
    EXPECT_EQ(sent, Descriptions(128));
    EXPECT_EQ(w->cbRange->count(), 128);
    EXPECT_EQ(w->cbRange->currentIndex(), -1);
}

TEST_F(R973Test, WithoutADeviceOneRequestEndsTheListAndTheListStaysOff)
{
    Main.Relay.SetDevice(false);
    TfmR973* w = Window();
    EXPECT_EQ(FromRanges(), Descriptions(1));
    EXPECT_EQ(w->cbRange->count(), 0);
    EXPECT_FALSE(w->cbRange->isEnabled());
    EXPECT_TRUE(Prompts.Records().isEmpty());
}

TEST_F(R973Test, ChoosingARangeSwitchesTheSensorAndTheYAxisFollows)
{
    Sensor({"0,2", "-10,10", "0,100"}, QByteArray("\x01", 1));
    TfmR973* w = Window();
    Main.Relay.ClearTranscript();
    // Setting the index from code does not emit activated(), which QComboBox keeps for the user's
    // choice, so the signal is sent by hand.
    w->cbRange->setCurrentIndex(0);
    emit w->cbRange->activated(0);
    EXPECT_EQ(Main.Relay.Transcript(), std::vector<Ex>({{"RANGE=0", 0}, {"MIN_VALUE=?", 39}, {"MAX_VALUE=?", 39}}));
    EXPECT_EQ(w->cbRange->currentIndex(), 0);
    EXPECT_EQ(w->Plot0->leftAxis().min(), 0);
    EXPECT_EQ(w->Plot0->leftAxis().max(), 2);

    // The sensor refuses a switch: the framework's box, no new limits.
    Main.Relay.Answer("RANGE=2", tFakeRelay::Error());
    Main.Relay.ClearTranscript();
    Prompts.AnswerMessage(mbCancel);
    w->cbRange->setCurrentIndex(2);
    emit w->cbRange->activated(2);
    EXPECT_EQ(Main.Relay.Transcript(), std::vector<Ex>({{"RANGE=2", 0}}));
    EXPECT_EQ(Prompts.Records().size(), 1);
    // The axis still ends at 2, the limit of range 0, although the list already stands on the
    // refused range 2.
    EXPECT_EQ(w->Plot0->leftAxis().max(), 2);
}

TEST_F(R973Test, TheListIsOffDuringARunAndComesBackOnlyWithRanges)
{
    Sensor({"0,2", "-10,10"}, QByteArray("\x00", 1));
    TfmR973* w = Window();
    EXPECT_EQ(w->cbRange->currentIndex(), 0);
    w->OnStart();
    EXPECT_FALSE(w->cbRange->isEnabled());
    w->OnStop();
    EXPECT_TRUE(w->cbRange->isEnabled());
    w->close();

    Main.Relay.ClearTranscript();
    // Without ranges the list was off before the run, and stopping must not switch it on.
    Sensor({}, QByteArray("\x00", 1));
    w = Window();
    w->OnStart();
    w->OnStop();
    EXPECT_FALSE(w->cbRange->isEnabled());
}

TEST_F(R973Test, ARangeDescriptionBecomesLowDotDotHigh)
{
    const struct {
        QByteArray answer;
        QString item;
    } cases[] = {
        {tFakeRelay::Padded("0,2"), QStringLiteral("0..2")},
        {tFakeRelay::Padded("  -0.5,0.5 "), QStringLiteral("-0.5..0.5")},
        {tFakeRelay::Padded("1,2,3"), QStringLiteral("1..2,3")},
        {tFakeRelay::Padded("auto"), QStringLiteral("..auto")},
        {"1," + QByteArray(45, 'a'), QStringLiteral("1..") + QString(39, QLatin1Char('a'))},
    };
    // The first comma splits the text, so later ones stay in the upper part and a text without one
    // becomes an upper part alone. Outer blanks go, and the upper part is cut at 39 characters: 45
    // letters come back as 39.
    for (const auto& c : cases)
        EXPECT_EQ(TfmR973::RangeItem(c.answer), c.item) << c.answer.constData();
}

} // namespace
