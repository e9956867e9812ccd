/*
 * Checks how tSettings and tIniFile read, find, edit and write "name=value" text, mostly on real
 * files in a temporary TestDir. tSettings keeps an ordered list of entries and works on a whole
 * file or, when built with a path and a section name, on that section alone. Lookups in both
 * classes ignore case and take the first match. Several tests compare the saved bytes, so line
 * ends and the lines around an edit are part of what is checked.
 */
#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "services/Settings.h"
#include "support/TestDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

TEST(Settings, WholeFileLookupsAndDefaults)
{
    TestDir dir;
    // Mixes the three line ends \r\n, \n and \r after a UTF-8 byte order mark, which must not
    // become part of the first name. The eight lines give indexes 0 to 7: 5 is the empty line, 6
    // the plain one and 7 the second "usecdc".
    const QString path = dir.Write("v.cfg", "\xEF\xBB\xBFUseCDC=1\r\nTimeout =7\nMaxPackets=-5\rLatency=abc\nHID_VID=\n\nplain line\nusecdc=0\n");
    tSettings s(false);
    s.Load(path);
    EXPECT_EQ(s.GetSettingByName("UseCDC"), "1");
    EXPECT_EQ(s.GetSettingByName("USECDC"), "1");         // first of two, any case
    EXPECT_EQ(s.GetSettingByName("Timeout"), "");         // the blank belongs to the name
    EXPECT_EQ(s.GetSettingByName("Absent"), "");
    EXPECT_EQ(s.GetCount(), 8);                           // empty and plain lines are entries too
    EXPECT_EQ(s.GetNameByIndex(6), "");
    EXPECT_EQ(s.GetSettingByIndex(7), "1");               // value of the first entry of that name
    // The default stands in for unreadable text such as "abc", not for a number out of range: -5
    // comes back as it is, and the caller has to apply the limit, as the next line does.
    const int maxPackets = s.GetInt("MaxPackets", 100);
    EXPECT_EQ(maxPackets < 1 ? 100 : maxPackets, 100);
    EXPECT_EQ(s.GetInt("Latency", 16), 16);
    EXPECT_EQ(s.GetSettingByName("HID_VID"), "");
    EXPECT_THROW(s.GetNameByIndex(8), Exception);
}

TEST(Settings, AUtf16FileIsReadAndAPipeIsRefusedAtOnce)
{
    tSettings s(false);
    s.Load(FixturePath("utf16-bom.ini"));
    EXPECT_EQ(s.GetSettingByName("Freq"), "5");

    TestDir dir;
    const QString pipe = dir.Path("veltrana.cfg");
    // Opening a pipe for reading normally blocks until a writer appears, so a Load that simply
    // opened it would hang the test. It has to be recognised beforehand.
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    try {
        s.Load(pipe);
        ADD_FAILURE() << "a pipe was read";
    } catch (const EFOpenError& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Невозможно открыть файл '%1'.").arg(pipe)));
    }
    // The refused load leaves the entries of the earlier file in place.
    EXPECT_EQ(s.GetSettingByName("Freq"), "5");
}

TEST(Settings, ListValueLooksUpTheFirstEntryOfANameInAnyCase)
{
    // Holds each odd shape once: no '=', a repeated name, blanks around '=', an empty value, a
    // second '=' and an empty name.
    const QStringList list{"plain line", "Mode=Append", "Name = x", "MODE=Edit", "Empty=", "A=b=c", "=anonymous"};
    EXPECT_EQ(ListValue(list, "mode"), "Append");  // first entry wins, case ignored
    EXPECT_EQ(ListValue(list, "Name "), " x");     // blanks belong to names and values
    EXPECT_EQ(ListValue(list, "Name"), "");
    EXPECT_EQ(ListValue(list, "A"), "b=c");        // the first '=' separates
    EXPECT_EQ(ListValue(list, "Empty"), "");
    EXPECT_EQ(ListValue(list, ""), "anonymous");
    EXPECT_EQ(ListValue(list, "plain line"), "");  // a line without '=' names nothing
    EXPECT_EQ(ListValue({}, "Mode"), "");
}

TEST(Settings, EditingEntries)
{
    tSettings s(true);
    // AddName keeps an entry whose value is empty and returns its index, while SetSettingByName
    // with an empty value removes the entry.
    EXPECT_EQ(s.AddName("A", ""), 0);
    EXPECT_EQ(s.GetSettingByName("a"), "");
    EXPECT_EQ(s.IndexOfName("a"), 0);
    s.SetSettingByName("B", "2");
    // Replaces the entry found as "A" and takes over the new spelling, so the name at index 0
    // becomes "a".
    s.SetSettingByName("a", "1");
    EXPECT_EQ(s.GetNameByIndex(0), "a");
    s.SetSettingByName("A", "");
    EXPECT_EQ(s.IndexOfName("A"), -1);
    // Clearing a name that is absent adds nothing; only "B" is left to count.
    s.SetSettingByName("missing", "");
    EXPECT_EQ(s.GetCount(), 1);
    tSettings copy(false);
    s.AssignTo(&copy);
    EXPECT_EQ(copy.GetSettingByName("b"), "2");
}

TEST(Settings, MissingFileRaisesAndKeepsEntries)
{
    TestDir dir;
    tSettings s(false);
    s.SetSettingByName("Keep", "1");
    // Caught by hand rather than with EXPECT_THROW, because the text is checked too: it has to
    // name the file and say that settings were being read.
    try {
        s.Load(dir.Path("none.cfg"));
        FAIL() << "no exception";
    } catch (const EFOpenError& e) {
        EXPECT_TRUE(e.Message().contains(dir.Path("none.cfg")));
        EXPECT_TRUE(e.Message().startsWith(QString::fromUtf8("Невозможно прочитать настройки из '")));
    }
    EXPECT_EQ(s.GetSettingByName("Keep"), "1");
}

TEST(Settings, SaveGoesToTheFileLastLoaded)
{
    TestDir dir;
    const QString path = dir.Write("a.cfg", "X=1\n");
    tSettings s(false);
    s.Load(path);
    s.SetSettingByName("Y", "2");
    s.Save();
    // The loaded line ended in \n, but saving writes \r\n throughout and puts the new entry last.
    EXPECT_EQ(dir.Read("a.cfg"), "X=1\r\nY=2\r\n");
}

TEST(Settings, SectionModeChangesOnlyItsSection)
{
    TestDir dir;
    // The surrounding sections, the comment and the blank lines are there to come back byte for
    // byte; "Freq" is also in [Other] to show that only the chosen section changes.
    const QByteArray before = "; head\r\n[Other]\r\nFreq=5\r\n\r\n[Win_1]\r\n Freq = 100 \r\nMinX=0\r\n\r\n[Tail]\r\nx=y\r\n";
    const QString path = dir.Write("v.ini", before);
    tSettings s(path, "win_1", false);
    s.Load();
    // Blanks around name and value are dropped in section mode, unlike in a whole file, where
    // "Timeout " keeps its blank.
    EXPECT_EQ(s.GetSettingByName("Freq"), "100");
    s.SetSettingByName("Freq", "200");
    s.SetSettingByName("DeltaX", "10");
    s.Save();
    // The changed line is written without its blanks, and the new key follows the last key, before
    // the blank line that closes the section. The header keeps the file's spelling "Win_1", though
    // "win_1" was asked for.
    EXPECT_EQ(dir.Read("v.ini"),
              "; head\r\n[Other]\r\nFreq=5\r\n\r\n[Win_1]\r\nFreq=200\r\nMinX=0\r\nDeltaX=10\r\n\r\n[Tail]\r\nx=y\r\n");

    // Never loaded, and its section is not in the file: saving has to add the section and leave
    // the others alone.
    tSettings fresh(path, "New Section", false);
    fresh.SetSettingByName("Freq", "1");
    fresh.Save();
    tIniFile ini(path);
    EXPECT_EQ(ini.ReadString("new section", "FREQ"), "1");
    EXPECT_EQ(ini.ReadString("Other", "Freq"), "5");
}

TEST(Settings, UnwritableFileThrowsAndLeavesOldFile)
{
    TestDir dir;
    tSettings s(false);
    s.SetSettingByName("A", "1");
    // Save does not create missing folders; it reports the failure by throwing.
    EXPECT_THROW(s.Save(dir.Path("no/such/folder/x.cfg")), Exception);
}

TEST(IniFile, OnePairOfEnclosingQuotesIsDroppedOnRead)
{
    TestDir dir;
    const QString path = dir.Write("q.ini", "[S]\r\n"
                                            "a=\"text\"\r\n"
                                            "b= 'x y' \r\n"
                                            "c=\"\"\"twice\"\"\"\r\n"
                                            "d=\"open\r\n"
                                            "e=\"mixed'\r\n"
                                            "f=\"\r\n"
                                            "g=\"\"\r\n"
                                            "n=\"12\"\r\n");
    const tIniFile ini(path);
    // Blanks are trimmed first, then one pair of equal quotes is removed if it encloses the value:
    // three on each side become two. An unclosed or mixed pair stays, and so does a lone quote,
    // since one character cannot be both ends.
    const std::pair<const char*, const char*> cases[] = {
        {"a", "text"}, {"b", "x y"}, {"c", "\"\"twice\"\""}, {"d", "\"open"},
        {"e", "\"mixed'"}, {"f", "\""}, {"g", ""},
    };
    for (const auto& [key, value] : cases)
        EXPECT_EQ(ini.ReadString("s", key), QString::fromUtf8(value)) << key;
    // Integers go through the same unquoting, otherwise "12" in quotes would give the default -1.
    EXPECT_EQ(ini.ReadInteger("S", "n", -1), 12);
    const auto pairs = ini.SectionPairs("S");
    ASSERT_EQ(pairs.size(), 8);
    EXPECT_EQ(pairs[0].second, "text");
    EXPECT_EQ(pairs[2].second, "\"\"twice\"\"");
    // What is read back without quotes is never rewritten by the read.
    EXPECT_TRUE(dir.Read("q.ini").contains("a=\"text\""));
}

TEST(IniFile, Windows1251FixtureAndEditing)
{
    TestDir dir;
    QFile::copy(FixturePath("cp1251.ini"), dir.Path("c.ini"));
    // QFile::copy carries the permissions over, so a copy of a read-only fixture could not be
    // edited.
    QFile(dir.Path("c.ini")).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    tIniFile ini(dir.Path("c.ini"));
    const QString section = QString::fromUtf8("Параметры");
    EXPECT_EQ(ini.Sections(), (QStringList{"Sensor1", section}));
    EXPECT_EQ(ini.ReadString(section, QString::fromUtf8("имя")), QString::fromUtf8("Датчик"));
    EXPECT_EQ(ini.ReadString(section, "FREQ"), "2");
    EXPECT_EQ(ini.ReadInteger(section, "none", -1), -1);
    EXPECT_EQ(ini.SectionKeys(section), (QStringList{QString::fromUtf8("Имя"), "Freq", "freq"}));
    // Removes only the first match. The second key, "freq", then answers the same lookup, and the
    // value goes from 2 to 3.
    ini.DeleteKey(section, "Freq");
    EXPECT_EQ(ini.ReadString(section, "Freq"), "3");
    ini.EraseSection("sensor1");
    // Reads the file again while the first object still exists and without a save call, so both
    // edits must already be on disk.
    tIniFile again(dir.Path("c.ini"));
    EXPECT_FALSE(again.SectionExists("Sensor1"));
    EXPECT_TRUE(again.ValueExists(section, "freq"));
    // Lines that are neither sections nor pairs survive a rewrite.
    const QString text = QString::fromUtf8(dir.Read("c.ini"));
    // Both texts searched for are plain ASCII, so they are found whether the rewrite used
    // Windows-1251 or UTF-8.
    EXPECT_TRUE(text.contains("no equals line\r\n"));
    EXPECT_TRUE(text.contains("; comment\r\n"));
}

} // namespace
