// The illuminance meter's ranges: listed by the sensor at start-up, the current one selected by
// its answer, chosen by index, and an enumeration that ends whatever the sensor answers.
#include "sensors/calibrated/R957FM.h"
#include "support/SensorWindowHarness.h"

#include <QComboBox>
#include <algorithm>

namespace {

using tExchange = tFakeRelay::tExchange;

class R957Test : public tSensorWindowHarness {
protected:
    R957Test() { AnswerCalibrated(Main.Relay); }

    // The sensor lists `ranges` under "MINMAX i" (as they are, no padding) and answers any other
    // index with `end`.
    void ListRanges(QList<QByteArray> ranges, QByteArray end = tFakeRelay::Error())
    {
        Main.Relay.Otherwise([ranges, end](const QByteArray& request, int length) {
            if (request.startsWith("MINMAX ")) {
                const int i = request.mid(7).toInt();
                return i < ranges.size() ? ranges[i] : end;
            }
            return length == 0 ? tFakeRelay::Ok() : QByteArray();
        });
    }
    TfmR957* Open() { return OpenClass<TfmR957>(QStringLiteral("TfmR957"), FIndex++, QStringLiteral("R957")); }
    static QStringList Items(const QComboBox* combo)
    {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        return items;
    }
    std::vector<tExchange> From(const QByteArray& request) const
    {
        const std::vector<tExchange>& all = Main.Relay.Transcript();
        const auto at = std::find_if(all.begin(), all.end(), [&](const tExchange& e) { return e.Request == request; });
        return std::vector<tExchange>(at, all.end());
    }

    int FIndex = 0;
};

TEST_F(R957Test, TheSensorsListBecomesTheRangesAndItsAnswerSelectsOne)
{
    ListRanges({"0,100", "0,1000", "0,10000"});
    Main.Relay.Answer("RANGE=?", "1");
    TfmR957* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Items(w->cbRange), (QStringList{"0..100", "0..1000", "0..10000"}));
    EXPECT_EQ(w->cbRange->currentIndex(), 1);
    EXPECT_EQ(From("MINMAX 0"), (std::vector<tExchange>{{"MINMAX 0", 39},
                                                        {"MINMAX 1", 39},
                                                        {"MINMAX 2", 39},
                                                        {"MINMAX 3", 39},
                                                        {"RANGE=?", 1},
                                                        {"MIN_VALUE=?", 39},
                                                        {"MAX_VALUE=?", 39}}));
    // The refusal that ends the list is no error for the user.
    EXPECT_TRUE(Prompts.Records().isEmpty());

    Main.Relay.ClearTranscript();
    w->cbRange->setCurrentIndex(2);
    emit w->cbRange->activated(2);
    EXPECT_EQ(Main.Relay.Transcript(),
              (std::vector<tExchange>{{"RANGE=2", 0}, {"MIN_VALUE=?", 39}, {"MAX_VALUE=?", 39}}));

    // With a range selected a refused MINMAX is a failed request like any other.
    Prompts.AnswerMessage(mbOK);
    w->SendCommand("MINMAX 9", 39);
    EXPECT_EQ(Prompts.MessageTexts().size(), 1);
    EXPECT_EQ(w->cbRange->count(), 3);
}

// However the sensor answers, the list ends: a current range outside the list ends it after the
// one "RANGE=?", a sensor that never stops listing after the bound, one that falls silent at its
// first silence. What was listed stays.
TEST_F(R957Test, TheEnumerationEndsWithoutASelection)
{
    struct tCase {
        const char* Name;
        QList<QByteArray> Ranges;
        int Listed; // "MINMAX" requests
        bool AskedRange;
        QByteArray End = tFakeRelay::Error(); // the answer after the last range
    } cases[] = {
        {"current range unknown", {"0,100", "0,1000"}, 3, true},
        {"no ranges", {}, 1, true},
        {"never ends", QList<QByteArray>(100, "0,1"), TfmR957::kMaxRanges, false},
        {"silence after the ranges", {"0,100", "0,1000"}, 3, true, QByteArray()},
        {"blanks to the first request", {}, 1, true, tFakeRelay::Padded("")},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ListRanges(c.Ranges, c.End);
        Main.Relay.Answer("RANGE=?", "7");
        Main.Relay.ClearTranscript();
        TfmR957* w = Open();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->cbRange->currentIndex(), -1);
        EXPECT_EQ(w->cbRange->count(), std::min<int>(c.Listed, int(c.Ranges.size())));
        const QList<QByteArray> requests = Main.Relay.Requests();
        EXPECT_EQ(std::count_if(requests.begin(), requests.end(), [](const QByteArray& r) { return r.startsWith("MINMAX"); }),
                  c.Listed);
        EXPECT_EQ(Main.Relay.Requests().count("RANGE=?"), c.AskedRange ? 1 : 0);
        // The range is read again after the answer, selecting or not.
        if (c.AskedRange) {
            EXPECT_EQ(From("RANGE=?").size(), 3u);
        }
    }
}

TEST_F(R957Test, ARangeTextWithoutCommaOrWithALongUpperEnd)
{
    ListRanges({"  abc  ", "-5," + QByteArray(45, '9'), "1,2,3"});
    Main.Relay.Answer("RANGE=?", "0");
    TfmR957* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Items(w->cbRange), (QStringList{"..abc", "-5.." + QString(39, u'9'), "1..2,3"}));
}

} // namespace
