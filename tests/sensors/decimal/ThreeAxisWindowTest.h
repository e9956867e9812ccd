#pragma once
#include "DecimalWindowTest.h"
#include "platform/chart/LineMarker.h"
#include "windows/MarkerSet.h"
#include "windows/ThreeAxisMDIFM.h"
#include "windows/WindowMessages.h"

#include <QLabel>
#include <QToolButton>

// What the tests of the three-axis windows share: a sensor with the standard answers at a 10 ms
// period, its ADC constants and the mode "N", and the checks of what the windows do alike.
class tThreeAxisWindowTest : public tDecimalWindowTest {
protected:
    static inline const QList<QByteArray> Requeries = {"MIN_VALUE=?", "MAX_VALUE=?", "MIN_FREQ=?", "MAX_FREQ=?",
                                                       "FREQ=?"};

    tThreeAxisWindowTest()
    {
        AnswerStandard(Main.Relay, "10000");
        Main.Relay.Answer("ADC_REF", tFakeRelay::Padded("3.3"))
            .Answer("ADC_DROP", tFakeRelay::Padded("4096"))
            .Answer("MODE=?", QByteArray("N"));
    }

    // The exchanges of the transcript from the first one of `first` on.
    std::vector<tFakeRelay::tExchange> TranscriptFrom(const QByteArray& first) const
    {
        const auto& t = Main.Relay.Transcript();
        auto at = std::find_if(t.begin(), t.end(), [&](const tFakeRelay::tExchange& e) { return e.Request == first; });
        return {at, t.end()};
    }
    // The five queries of the value range and the periods (text answers) at the end of `exchanges`.
    static void AddRequeries(std::vector<tFakeRelay::tExchange>& exchanges)
    {
        for (const QByteArray& q : Requeries)
            exchanges.push_back({q, 39});
    }

    // ADC constants and a minimum that are no numbers, each of the `boxes` reports answered OK;
    // the test opens its window next.
    void AnswerUnreadable(int boxes)
    {
        for (int i = 0; i < boxes; ++i)
            Prompts.AnswerMessage(mbOK);
        Main.Relay.Answer("ADC_REF", tFakeRelay::Padded("3,3V"))
            .Answer("ADC_DROP", tFakeRelay::Padded("many"))
            .Answer("MIN_VALUE=?", tFakeRelay::Padded("low"));
    }
    // Both constants kept and reported under the class' handler names; the minimum kept.
    void ExpectUnreadableReported(const TfmThreeAxisMDI* w, const QString& className)
    {
        EXPECT_EQ(w->AdcRef(), 3.3);
        EXPECT_EQ(w->AdcDrop(), 4096.0);
        const QString all = Prompts.MessageTexts().join(QLatin1Char('\n'));
        EXPECT_TRUE(all.contains(className + QStringLiteral("::OnGetAdcRef:\r\n -> \"ADC_REF\"\r\n <- \"3,3V")))
            << all.toStdString();
        EXPECT_TRUE(all.contains(className + QStringLiteral("::OnGetAdcDrop:\r\n -> \"ADC_DROP\""))) << all.toStdString();
        EXPECT_EQ(w->Line0->yAxis().min(), -160);
    }

    // A window after a run without points: clicks and other windows' markers change nothing.
    void ExpectEmptyChartIgnored(TfmThreeAxisMDI* w)
    {
        Click(w, Qt::LeftButton, 0.01);
        Click(w, Qt::RightButton, 0.01);
        w->SyncLineMarker({1, 0.5, int(chart::MarkerRole::Moving)});
        w->SyncStaticMarker({1, 0.5, int(chart::MarkerRole::Static)});
        EXPECT_FALSE(w->LineMarker0->visible());
        EXPECT_FALSE(w->StaticMarker0->visible());
        EXPECT_TRUE(w->lbData->isHidden());
        QCoreApplication::processEvents();
        EXPECT_TRUE(Bus.Messages().isEmpty());
    }

    // A window after a run of three samples on each axis, one curve hidden: the marker button on
    // sample 2 records it once per shown curve and asks the other windows to write theirs; their
    // button writes nothing here.
    template <class W>
    void ExpectButtonWritesShownCurves(W* w)
    {
        Click(w, Qt::LeftButton, 0.02);
        QCoreApplication::processEvents();
        Bus.Clear();
        QTest::mouseClick(w->bb0, Qt::LeftButton);
        EXPECT_EQ(w->FMarkedPoints, std::vector<int>({2, 2, 2}));
        QCoreApplication::processEvents();
        EXPECT_EQ(Bus.Ids(), QList<int>{WM_MARKERS_SYNC});
        w->SyncMarkerButton();
        EXPECT_EQ(w->FMarkedPoints.size(), 3u);
    }
};
