#include "device/Device.h"
#include "device/DeviceInfo.h"
#include "device/DeviceSettings.h"
#include "services/Settings.h"

#include <gtest/gtest.h>

namespace {

QByteArray Padded(const QByteArray& text, char fill)
{
    return text + QByteArray(39 - text.size(), fill);
}

TEST(InfoAnswer, SplitsTrimmedFieldsAndToleratesGaps)
{
    struct Case {
        QByteArray Answer;
        QByteArray Name, Version, Date;
        int PortCount;
        QByteArray Serial, Speed;
    };
    const Case cases[] = {
        {Padded("R-TanvoHub,2.1,01.02.2020,4,00000007,0", '\0'), "R-TanvoHub", "2.1", "01.02.2020", 4, "00000007", "0"},
        {Padded(" D357,1.0,x,1,5,38400", ' '), "D357", "1.0", "x", 1, "5", "38400"},
        {Padded("Q717,1.0", '\0'), "Q717", "1.0", "", 0, "", ""},
        {Padded("A,,,abc,,", '\0'), "A", "", "", 0, "", ""},
        {Padded("A,1,2,300,4,5", '\0'), "A", "1", "2", 0, "4", "5"},
        {Padded("A,1,2,-1,4,5", '\0'), "A", "1", "2", 0, "4", "5"},
        {Padded("A,1,2,255,4,5,extra", '\0'), "A", "1", "2", 255, "4", "5"},
        {QByteArray(39, '\0'), "", "", "", 0, "", ""},
    };
    for (const Case& c : cases) {
        tInfo info;
        info.Name = "stale";
        ParseInfoAnswer(c.Answer, info);
        EXPECT_EQ(info.Name, c.Name) << c.Answer.constData();
        EXPECT_EQ(info.Version, c.Version);
        EXPECT_EQ(info.Date, c.Date);
        EXPECT_EQ(info.PortCount, c.PortCount) << c.Answer.constData();
        EXPECT_EQ(info.SerialNumber, c.Serial);
        EXPECT_EQ(info.Speed, c.Speed);
    }
}

TEST(InfoAnswer, OnlyAnIdentificationReadsAsOne)
{
    // 39 bytes of a stream a hub was left running: frame head, counter, channel marker, data.
    QByteArray frame("\xFE\xCD\xF2\x12\x34\xF0\x1C\x2C\x31\x2C\x32\x2C\x33\x2C\x34", 15);
    frame += QByteArray(23, '\xF7') + '\xFF';
    const struct {
        QByteArray Answer;
        bool Identification;
    } cases[] = {
        {Padded("R-TanvoHub,2.1,01.02.2020,4,00000007,0", '\0'), true},
        {Padded(" D357,1.0,x,1,5,38400", ' '), true},
        // A name in Windows-1251 (its letters lie where the frame markers do), a count between blanks.
        {Padded("\xD5\xE0\xE1-\xF7,1.0,01.02.2020, 4 ,1,0", '\0'), true},
        {Padded("A,1,2,255", '\0'), true},
        {frame, false},
        {Padded(",1.0,01.02.2020,4,1,0", '\0'), false},
        {Padded("Q717,1.0", '\0'), false},
        {Padded("A,1,2,abc,4,5", '\0'), false},
        {Padded("A,1,2,1000,4,5", '\0'), false},
        {Padded("A\x01B,1,2,4,4,5", '\0'), false},
        {QByteArray(39, '\0'), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsIdentification(c.Answer), c.Identification) << c.Answer.toHex(' ').constData();
}

TEST(DirectErrorText, NamesTheFailureIn39Bytes)
{
    EXPECT_EQ(DirectErrorText("CONNECT", -1), Padded("CONNECT: Error #14", ' '));
    EXPECT_EQ(DirectErrorText("CONNECT", 5), Padded("CONNECT: Error #18(005)", ' '));
    EXPECT_EQ(DirectErrorText("BOOT", 255), Padded("BOOT: Error #18(255)", ' '));
}

TEST(DeviceSettings, DefaultsStandInForMissingOrBadValues)
{
    const tDeviceSettings none = ReadDeviceSettings(nullptr);
    EXPECT_EQ(none.Timeout, 5000);
    EXPECT_EQ(none.UseFTDI, 1);
    EXPECT_EQ(none.HidVid, "vid_0483");

    tSettings settings;
    settings.AddName("HID_VID", "");
    settings.AddName("MaxPackets", "-5");
    settings.AddName("Latency", "abc");
    settings.AddName("Timeout", "0");
    settings.AddName("IgnoreCD", "1");
    const tDeviceSettings s = ReadDeviceSettings(&settings);
    EXPECT_EQ(s.HidVid, "vid_0483");
    EXPECT_EQ(s.MaxPackets, 100);
    EXPECT_EQ(s.Latency, 16);
    EXPECT_EQ(s.Timeout, 0);
    EXPECT_EQ(s.IgnoreCD, 1);
    settings.SetSettingByName("MaxPackets", "0");
    EXPECT_EQ(ReadDeviceSettings(&settings).MaxPackets, 100);
}

} // namespace
