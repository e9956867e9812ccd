/*
 * Checks how window captions turn into INI section names, and when settings are read from and
 * written to the settings file. The fixture points the program at a temporary folder before each
 * test. The second test runs the same object steps twice, first with an empty command line and
 * then with the saving switch, so the two file results can be compared.
 */
#include "services/AppParams.h"
#include "support/TestDir.h"
#include "windows/WindowSettings.h"
#include <QFile>
#include <gtest/gtest.h>

namespace {

// A temporary program folder and a chosen command line, both restored afterwards.
class WindowSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FOldHome = qgetenv("VELTRANA_HOME");
        FOldLine = CommandLine();
        qputenv("VELTRANA_HOME", Dir.Root().toLocal8Bit());
    }
    void TearDown() override
    {
        qputenv("VELTRANA_HOME", FOldHome);
        SetCommandLine(FOldLine);
    }
    TestDir Dir;

private:
    QByteArray FOldHome;
    QStringList FOldLine;
};

TEST_F(WindowSettingsTest, SectionNameFromFifthCharacterAndSerial)
{
    struct Case {
        const char* caption;
        const char* serial;
        const char* section;
    } cases[] = {
        {"3 : Q717", "001", "Q717_001"},
        {"12 : Q717", "001", " Q717_001"}, // two-character index keeps the following blank
        {"1 :", "9", "_9"},
        {"", "", "_"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tWindowSettings::SectionName(c.caption, c.serial), QString::fromUtf8(c.section)) << c.caption;
    // Four characters go first, leaving 296, so the cut to 256 takes effect; the underscore and
    // the serial then add 2.
    EXPECT_EQ(tWindowSettings::SectionName(QString(300, u'x'), "s").size(), 256 + 2);
}

TEST_F(WindowSettingsTest, SavedOnlyWithSwitchAndOnlyTheSection)
{
    const QString file = tWindowSettings::FileName();
    SetCommandLine({});
    {
        tWindowSettings s("12 : Q717", "7");
        EXPECT_FALSE(s.Load());
        s.SetInt("Freq", 2000);
        EXPECT_FALSE(s.Save());
    }
    // Looked at after the object is gone, so a write from its destructor would show up too.
    EXPECT_FALSE(QFile::exists(file));

    // Freq stands in two sections and Keep beside it, so a save that touched more than one value
    // would be seen.
    Dir.Write(QFileInfo(file).fileName(), "[Other]\r\nFreq=5\r\n[ Q717_7]\r\nKeep=1\r\nFreq=1\r\n");
    SetCommandLine({"-SAVE_SENSOR_SETTINGS"});
    {
        tWindowSettings s("12 : Q717", "7");
        EXPECT_TRUE(s.Load());
        EXPECT_EQ(s.GetInt("Freq", -1), 1);
        s.SetInt("Freq", 2000);
        EXPECT_TRUE(s.Save());
    }
    EXPECT_EQ(Dir.Read(QFileInfo(file).fileName()),
              QByteArray("[Other]\r\nFreq=5\r\n[ Q717_7]\r\nKeep=1\r\nFreq=2000\r\n"));
}

} // namespace
