#pragma once
#include "windows/TwoChannelMDIFM.h"

// The sensor Q753 with two sub-channels of one quantity, "Канал 1" (channel 0, the red Line0)
// and "Канал 2" (channel 1, the blue Line1), on one plot whose value axis spans both channels'
// ranges once both bounds of a kind have come since the last interpolation answer; the plot's
// caption and units come from the sensor. Points stand in the middle of their block and are the
// block sums while averaging (chAVG, the per-window setting IsAverage) is off. The status line
// and the marker read-out show both values and their difference. bb0 writes channel 0's reading
// at the markers, bb1 channel 1's, each then asking the other windows to write theirs; a click's
// marker is told to them.
class TfmQ753 : public TfmTwoChannelMDI {
    Q_OBJECT
public:
    explicit TfmQ753(IMainServices* mainServices, QWidget* parent = nullptr);

    static const tTwoChannelDesign& FormDesign();

    // The channel's minimum (maximum) came since the last interpolation answer.
    bool MinReceived(int Channel) const { return FMinReceived[Channel == 0 ? 0 : 1]; }
    bool MaxReceived(int Channel) const { return FMaxReceived[Channel == 0 ? 0 : 1]; }

protected:
    void OnModeAnswered() override;
    void OnRangeStored(int Channel, bool Max) override;
    void ApplyChannelRange(int Channel) override;
    std::optional<QString> StatusLine() const override;
    void ShowReadout(int G, Qt::MouseButton Button) override;

private:
    void ClearReceived();
    // "1) <caption> = <channel 0>", "2) <caption> = <channel 1>", "(1) - (2)=<difference>".
    QStringList ValueItems(double Value0, double Value1) const;

    bool FMinReceived[2] = {false, false};
    bool FMaxReceived[2] = {false, false};
};
