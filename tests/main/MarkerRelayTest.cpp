/*
 * Checks that what one sensor window posts on the application bus arrives at its sibling windows.
 * The fixture opens three windows tagged 1 to 3 under one main window; a test posts a marker move
 * or a by-points change with a sender's tag, lets the event loop run, and then compares what the
 * windows hold. Posted messages are delivered from the event loop, so nothing may be judged before
 * processEvents.
 */
#include "main/MainDM.h"
#include "platform/chart/ChartTypes.h"
#include "main/MainFM.h"
#include "platform/ActionList.h"
#include "services/AppBus.h"
#include "support/UiFixture.h"
#include "windows/MarkerMessage.h"
#include "windows/MeasureMDIFM.h"
#include "windows/WindowMessages.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QMdiArea>
#include <memory>

namespace {

// A sensor window that records the markers the main window hands it.
class tFollower : public TfmMeasureMDI {
public:
    using TfmMeasureMDI::TfmMeasureMDI;
    QList<double> Lines, Statics;
    void SyncLineMarker(const tMarkerMoved& m) override { Lines << m.Position; }
    void SyncStaticMarker(const tMarkerMoved& m) override { Statics << m.Position; }
};

class MarkerRelayTest : public tUiFixture {
protected:
    MarkerRelayTest()
    {
        Home.Write(QStringLiteral("veltrana.cfg"), QByteArrayLiteral("UseFTDI=0\r\nUseCDC=0\r\n"));
        Main = std::make_unique<TfmMain>(&DataModule);
        Main->alMain->UpdateAll();
        for (int tag : {1, 2, 3}) {
            auto* w = new tFollower(Main.get());
            w->SetTag(tag);
            w->SetPostOnClose(false);
            Main->ClientArea()->addSubWindow(w);
            Windows << w;
        }
    }

    // Declared before Main, which is given its address: members are destroyed in reverse order, so
    // the data module outlives the main window.
    TdmMain DataModule;
    std::unique_ptr<TfmMain> Main;
    QList<tFollower*> Windows;
};

TEST_F(MarkerRelayTest, AMarkerMoveReachesEveryOtherWindow)
{
    PostMarkerMoved({2, 4.5, int(chart::MarkerRole::Moving)});
    PostMarkerMoved({2, 1.5, int(chart::MarkerRole::Static)});
    // Names window 2 as the sender but brings no marker, so the lists must stay as the two posts
    // above left them.
    AppBus::Post(WM_LINE_MARKER_MOVED, 2, 0); // no payload
    QCoreApplication::processEvents();
    for (tFollower* w : Windows) {
        const bool other = w->Tag() != 2;
        EXPECT_EQ(w->Lines, other ? QList<double>({4.5}) : QList<double>()) << w->Tag();
        EXPECT_EQ(w->Statics, other ? QList<double>({1.5}) : QList<double>()) << w->Tag();
    }
}

TEST_F(MarkerRelayTest, TheByPointsStateArrivesAsSent)
{
    // The partial state is among them because a relay that reduced the state to checked or not
    // would lose it.
    for (Qt::CheckState state : {Qt::Checked, Qt::PartiallyChecked, Qt::Unchecked}) {
        PostByPointsChanged(1, state);
        QCoreApplication::processEvents();
        EXPECT_EQ(Windows[1]->chMode->checkState(), state);
        EXPECT_EQ(Windows[2]->chMode->checkState(), state);
    }
    Windows[0]->chMode->setCheckState(Qt::Unchecked);
    // The loop above posted the change itself; a real click also covers the sending side, from the
    // check box to the other windows.
    Windows[0]->chMode->click(); // the user checks it
    QCoreApplication::processEvents();
    EXPECT_EQ(Windows[0]->chMode->checkState(), Qt::Checked);
    EXPECT_EQ(Windows[1]->chMode->checkState(), Qt::Checked);
}

} // namespace
