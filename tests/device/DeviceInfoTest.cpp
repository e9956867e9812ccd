#include "device/Device.h"
#include "device/DeviceInfo.h"
#include "device/DeviceSettings.h"
#include "services/Settings.h"
#include "support/ByteLiteral.h"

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
        // A NUL the idle line put ahead of the text, alone or after a blank, does not end it.
        {Padded(Bytes("\0R-TanvoHub,2.1,01.02.2020,4,00000007,0"), '\0'), "R-TanvoHub", "2.1", "01.02.2020", 4, "00000007", "0"},
        {Padded(Bytes(" \0D357,1.0,x,1,5,38400\0,9,9,9"), ' '), "D357", "1.0", "x", 1, "5", "38400"},
        {Padded(Bytes("\0\0\xFE\xF0\xF2\xE0,1.0,x,2,5,0"), '\0'), "\xFE\xF0\xF2\xE0", "1.0", "x", 2, "5", "0"},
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

TEST(InfoAnswer, StaleBytesAfterTheNulAndTheCountOfADirectSensorAreNotRead)
{
    const QByteArray stale = Padded(QByteArray("A,1,2,3,4,38400\0RESET: Ok.,9,9", 31), ' ');
    for (const bool hub : {true, false}) {
        tInfo info;
        ParseInfoAnswer(stale, info, hub);
        EXPECT_EQ(info.Name, "A");
        EXPECT_EQ(info.PortCount, hub ? 3 : 1);
        EXPECT_EQ(info.Speed, "38400");
    }
    tInfo direct;
    ParseInfoAnswer(Padded("D357,1.0,x,abc,5,38400", '\0'), direct, false);
    EXPECT_EQ(direct.PortCount, 1);
}

TEST(InfoAnswer, AnIdentificationIsWhatNamesADeviceAndIsNoStream)
{
    // Stretches of the stream a hub left running sends: a frame head with its counter and a
    // channel marker, the fill and the tail before the next head.
    QByteArray frame("\xFE\xCD\xF2\x12\x34\xF0\x1C\x2C\x31\x2C\x32\x2C\x33\x2C\x34", 15);
    frame += QByteArray(23, '\xF7') + '\xFF';
    const QByteArray tailAndHead = Padded(QByteArray("\x5B\x3C\xE2\x5B\x4C\xF7\xFF\xFE\x07\xF1\x25\x5C", 12), '\xF7');
    const QByteArray dataAndFill = Padded("\xE2\x5B\x3C,\xE2\x5B\x4C,1,\xF7\xF7", '\xF7');
    const struct {
        QByteArray Answer;
        bool Identification;
        bool UsualForAHub;
        bool UsualForADirectSensor;
    } cases[] = {
        {Padded("R-TanvoHub,2.1,01.02.2020,4,00000007,0", '\0'), true, true, true},
        {Padded(" D357,1.0,x,1,5,38400", ' '), true, true, true},
        // A name in Windows-1251 (its letters lie where the frame markers do), a count between blanks.
        {Padded("\xD5\xE0\xE1-\xF7,1.0,01.02.2020, 4 ,1,0", '\0'), true, true, true},
        {Padded("A,1,2,255", '\0'), true, true, true},
        // What the Part reads all the same: stale bytes after the NUL, a count that is empty or no
        // number (0 for a hub; a direct sensor's is not read), an answer cut short, a bare name,
        // control bytes inside.
        {Padded(QByteArray("A,1,2,3,4,0\0\xFE\x01\xF0\xF7\xF7\xFF", 18), '\0'), true, true, true},
        {Padded("A,1,2,,4,5", '\0'), true, false, true},
        {Padded("A,1,2,abc,4,5", '\0'), true, false, true},
        {Padded("A,1,2,1000,4,5", '\0'), true, false, true},
        {Padded("Q717,1.0", '\0'), true, false, false},
        {Padded("Q717", ' '), true, false, false},
        {Padded("A\x01B,1,2,4,4,5", '\0'), true, false, false},
        // A NUL ahead of the text, alone or after a blank, for a hub and for a direct sensor.
        {Padded(Bytes("\0R-TanvoHub,2.1,01.02.2020,4,00000007,0"), '\0'), true, true, true},
        {Padded(Bytes(" \0R-TanvoHub,2.1,01.02.2020,4,7,0"), '\0'), true, true, true},
        {Padded(Bytes("\0D357,1.0,x,1,5,38400"), ' '), true, true, true},
        {Padded(Bytes("\0\0D357,1.0,x,1,5,38400\0\xFE\x01\xF0"), ' '), true, true, true},
        // Names whose letters sit where a stream's marks do ("юрта", "сияющий", "матчч", "печч"):
        // taken when the device then falls silent.
        {Padded("\xFE\xF0\xF2\xE0-1,1.0,01.02.2020,4,1,0", '\0'), true, false, false},
        {Padded("\xD1\xE8\xFF\xFE\xF9\xE8\xE9,1.0,01.02.2020,2,1,0", ' '), true, false, false},
        {Padded("\xCC\xE0\xF2\xF7\xF7,1.0,01.02.2020,1,1,38400", '\0'), true, false, false},
        {Padded("\xCF\xE5\xF7\xF7", '\0'), true, false, false},
        // A frame head among data that reads as text: only the silence that does not come tells.
        {Padded("\xFE\x41\xF0\xE2\x2C\xE2\x2C\xE2\x2C\x31\x2C\xE2\x3C", '\x2C'), true, false, false},
        // No name, or a stream: fill running into a tail or on to the end of an unpadded answer,
        // or marks beside bytes no text holds.
        {Padded("\xE2\x2C\xE2\x2C\xE2\x2C\x31\x2C\xF7\xF7\xFF\xFE\x41\xF0", '\x2C'), false, false, false},
        {Padded("\xE2\x2C\xE2\x2C\xE2\x2C\x31\x2C\xF7\xFF\xFE\x41\xF0", '\x2C'), false, false, false},
        {QByteArray(39, '\xF7'), false, false, false},
        {Padded(Bytes("\xFE\x05\xF0\x4C,\x5C,\x6C,\x3C"), '\xF7'), false, false, false},
        {Padded(",1.0,01.02.2020,4,1,0", '\0'), false, false, false},
        {QByteArray(39, '\0'), false, false, false},
        {QByteArray(39, ' '), false, false, false},
        {frame, false, false, false},
        {tailAndHead, false, false, false},
        {dataAndFill, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Answer.toHex(' ').constData());
        ASSERT_EQ(c.Answer.size(), 39);
        EXPECT_EQ(IsIdentification(c.Answer), c.Identification);
        EXPECT_EQ(IsUsualIdentification(c.Answer, true), c.UsualForAHub);
        EXPECT_EQ(IsUsualIdentification(c.Answer, false), c.UsualForADirectSensor);
        tInfo info;
        ParseInfoAnswer(c.Answer, info);
        if (c.Identification) {
            EXPECT_FALSE(info.Name.isEmpty());
        }
    }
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
