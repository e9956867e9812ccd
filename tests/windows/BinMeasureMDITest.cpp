/*
 * Checks how a bit-stream window turns raw bytes into levels per channel. A spy overrides
 * AddValues and stores the channel and values of each call, so the tests can compare them, and
 * their order, after ParseData. The default decoder gets empty, valid and unknown bytes; a second
 * spy overrides DecoderOptions to switch the window to the one-input decoder.
 */
#include "support/WindowProbe.h"
#include "support/UiHelpers.h"
#include "windows/BinMeasureMDIFM.h"

namespace {

// Records every AddValues call of a bit-stream window.
class tBinSpy : public TfmBinMeasureMDI {
public:
    using TfmBinMeasureMDI::TfmBinMeasureMDI;
    using TfmBinMeasureMDI::FFormatY;
    struct tCall {
        int Channel;
        std::vector<double> Values;
    };
    std::vector<tCall> Calls;
    void AddValues(std::vector<double>& Values, int Channel, int Flag) override
    {
        EXPECT_EQ(Flag, 0);
        Calls.push_back({Channel, Values});
    }
};

class BinMeasureMDITest : public tWindowTest {
protected:
    tBinSpy* W = Make<tBinSpy>();
};

TEST_F(BinMeasureMDITest, LevelsGoToFourChannelsLastChannelFirst)
{
    EXPECT_EQ(W->FFormatY, QStringLiteral("0"));
    std::vector<unsigned char> empty;
    W->ParseData(empty);
    ASSERT_EQ(W->Calls.size(), 4u);
    // An empty block still makes one call per channel, from 3 down to 0, each with an empty list.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(W->Calls[i].Channel, 3 - i);
        EXPECT_TRUE(W->Calls[i].Values.empty());
    }

    W->Calls.clear();
    // These bytes give one level per channel. Calls[i] belongs to channel 3 - i, so the single
    // 1.0, at index 3, is channel 0's.
    std::vector<unsigned char> block{0x1C, 0x4C, 0xF7, 0x2C};
    W->ParseData(block);
    ASSERT_EQ(W->Calls.size(), 4u);
    EXPECT_EQ(W->Calls[0].Values, std::vector<double>({0.0})); // channel 3
    EXPECT_EQ(W->Calls[1].Values, std::vector<double>({0.0})); // channel 2
    EXPECT_EQ(W->Calls[2].Values, std::vector<double>({0.0})); // channel 1
    EXPECT_EQ(W->Calls[3].Values, std::vector<double>({1.0})); // channel 0
}

TEST_F(BinMeasureMDITest, UnknownBytesAreLoggedAndEachUnplugIsPosted)
{
    W->SetTag(4);
    // Parsing goes on after the unknown 0x10: the two 0xF6 bytes give one message each, and 0x7C
    // still yields a level.
    std::vector<unsigned char> block{0x10, 0xF6, 0xF6, 0x7C};
    W->ParseData(block);
    FlushPostedEvents();
    EXPECT_TRUE(LogText().contains(QStringLiteral("Binary parser error: Unknown data symbol (0x10).")));
    ASSERT_EQ(Bus.Ids(), QList<int>({WM_SENSOR_DISCONNECTED, WM_SENSOR_DISCONNECTED}));
    // WParam carries the window's tag, which tells the receiver whose sensor was unplugged.
    EXPECT_EQ(Bus.Messages()[0].WParam, 4);
    EXPECT_EQ(W->Calls[0].Values, std::vector<double>({1.0}));
}

// The one-input decoder returns a single list: the window hands over channel 0 and reads no
// list the decoder never made.
class tOneInputSpy : public tBinSpy {
public:
    using tBinSpy::tBinSpy;
    tBitStreamDecoder::tOptions DecoderOptions() const override
    {
        return {tBitStreamDecoder::tMode::OneInput, 6, 100};
    }
};

TEST_F(BinMeasureMDITest, OneInputBlockGoesToChannelZeroOnly)
{
    tOneInputSpy* one = Make<tOneInputSpy>();
    std::vector<unsigned char> block{0x5C};
    one->ParseData(block);
    ASSERT_EQ(one->Calls.size(), 1u);
    EXPECT_EQ(one->Calls[0].Channel, 0);
    // In this mode a single byte expands to three values in one list.
    EXPECT_EQ(one->Calls[0].Values, std::vector<double>({1.0, 0.0, 1.0}));
}

} // namespace
