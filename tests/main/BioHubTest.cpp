// The blood-pressure, breathing and pulse sensors on the simulated hub: each opens its own window
// from the sensor list, and one run draws the cuff pressure and the pulse rate the hub streams.
#include "main/HubMainFixture.h"
#include "platform/Action.h"
#include "platform/WaitUntil.h"
#include "platform/chart/Axis.h"
#include "platform/chart/Plot.h"
#include "platform/chart/Series.h"
#include "sensors/calibrated/J657FM.h"
#include "sensors/calibrated/Q657FM.h"
#include "sensors/calibrated/S957FM.h"
#include "windows/DatCMeasureMDIFM.h"

#include <QComboBox>
#include <algorithm>

namespace {
class BioHubTest : public tHubMainFixture {
protected:
    BioHubTest() { TfmDatCMeasureMDI::CopyPauseMs = 0; }
    ~BioHubTest() override { TfmDatCMeasureMDI::CopyPauseMs = 1000; }
};
} // namespace

TEST_F(BioHubTest, TheCuffPressureAndThePulseRateOfOneRun)
{
    hubsim::tHubConfig config = hubsim::MakeConfig({"S957", "Q657", "J657"});
    config.FramePeriodMs = 5;
    auto main = ConnectTo({config});
    ShowConnected(*main);
    // The blood-pressure window copies the sensor's table while it opens: once the list is read
    // the program is no longer busy, whatever the event loop has not yet run, so the commands that
    // follow the list (tiling the windows, starting) are not refused.
    main->alMain->UpdateAll();
    ASSERT_TRUE(main->acMeasureStart->Enabled());
    auto* s957 = qobject_cast<TfmS957*>(main->FindSensorWindow(0));
    auto* q657 = qobject_cast<TfmQ657*>(main->FindSensorWindow(1));
    auto* j657 = qobject_cast<TfmJ657*>(main->FindSensorWindow(2));
    ASSERT_TRUE(s957 && q657 && j657);
    // The blood-pressure sensor was told its period and converts with the hub's table.
    EXPECT_EQ(s957->GetFreqValue(), 1000);
    EXPECT_EQ(s957->cbInterpol->currentIndex(), 3);
    EXPECT_EQ(s957->Plot0->leftAxis().caption(), QStringLiteral("P, мм рт. ст."));
    EXPECT_EQ(j657->Line0->yAxis().max(), 1);
    EXPECT_EQ(q657->Line0->yAxis().max(), 24);

    main->acMeasureStart->Execute();
    // Beats every 0.8 s: the first rate closes the period opened after 5.3 s.
    EXPECT_TRUE(WaitUntil([&] { return j657->Line1->count() >= 1; }, 20000, main.get()));
    main->acMeasureStop->Execute();
    ASSERT_GE(j657->Line1->count(), 1);
    EXPECT_GE(j657->Line1->x(0), 5.3);
    EXPECT_NEAR(j657->Line1->y(0), 75, 2);

    // The cuff is pumped up from rest, its first reading, and stays on the chart's scale; every
    // point is a group of 20 samples.
    ASSERT_GT(s957->Line0->count(), 100);
    EXPECT_EQ(s957->Line0->y(0), 0);
    double low = 0, top = 0;
    for (int i = 0; i < s957->Line0->count(); ++i) {
        low = std::min(low, s957->Line0->y(i));
        top = std::max(top, s957->Line0->y(i));
    }
    EXPECT_GE(low, s957->Line0->yAxis().min());
    EXPECT_GT(top, 100);
    EXPECT_NEAR(s957->Line0->x(1) - s957->Line0->x(0), 0.02, 1e-9);
    EXPECT_GT(q657->Line0->count(), 10);
}
