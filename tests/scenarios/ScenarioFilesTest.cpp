// Scenario files on disk: the tolerant reader, section writes, the index with its bad lines, the
// stored and resolved paths and the choice of a new experiment's id.
#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "scenarios/ScenarioFiles.h"
#include "support/UiFixture.h"

#include <QDir>
#include <QFile>
#include <climits>

namespace {

// Checks the functions that turn scenario files and the experiment index into structures and back,
// with real files in the fixture's home folder. The reading cases go from raw bytes through
// ReadScenario to the fields of tMyExperiment, where a value that does not parse leaves its
// default. The index cases keep whole lines, and IndexLineId decides which of them carry an id;
// NewExperimentId combines those ids with the catalogue. Scenario() writes the same s.ini at each
// call, so a file must be read before the next one is written.
class ScenarioFilesTest : public tUiFixture {
protected:
    QString Scenario(const QByteArray& text) { return Home.Write(QStringLiteral("s.ini"), text); }
};

TEST_F(ScenarioFilesTest, GeneralSectionReadsByTheTolerantRules)
{
    struct tCase {
        const char* general;
        int parentId;
        const char* name;
        bool visible;
        size_t sensors;
    };
    // Every file also holds a Sensor0 section: only SensorCount decides whether it is read.
    const tCase cases[] = {
        {"ParentID=4\nName=Опыт\nVisible=1\nSensorCount=1", 4, "Опыт", true, 1},
        {"Name=\"В кавычках\"\nSensorCount=1", -1, "В кавычках", true, 1},
        {"parentid=2\nNAME=Регистр\nvisible=1\nsensorcount=1", 2, "Регистр", true, 1},
        {"Visible=2\nSensorCount=1", -1, "", false, 1},
        {"Visible=yes", -1, "", true, 0},
        {"ParentID=abc\nSensorCount=-1", -1, "", true, 0},
        {"SensorCount=x", -1, "", true, 0},
        {"SensorCount=0", -1, "", true, 0},
    };
    // A number and a non-number are treated differently: Visible=2 is read and is not 1, so the
    // group is hidden, while Visible=yes does not parse and keeps the default true. A SensorCount
    // that is negative, zero or unreadable gives no sensors.
    for (const tCase& c : cases) {
        const QString path = Scenario("[General]\n" + QByteArray(c.general) + "\n[Sensor0]\nName=A\n");
        // The id comes from the caller; ReadScenario does not take it from the file.
        const tMyExperiment e = ReadScenario(12, path);
        SCOPED_TRACE(c.general);
        EXPECT_EQ(e.ID, 12);
        EXPECT_EQ(e.ParentID, c.parentId);
        EXPECT_EQ(e.Name, QString::fromUtf8(c.name));
        EXPECT_EQ(e.Visible, c.visible);
        EXPECT_EQ(e.Sensors.size(), c.sensors);
    }
}

TEST_F(ScenarioFilesTest, SensorSectionsKeepDefaultsForWhatDoesNotParse)
{
    // Sensor0 mixes values that parse with ones that do not, to show that a bad value costs only
    // its own field. Min uses a decimal comma and Max stands in quotes, and both are still read as
    // numbers.
    const QString path = Scenario("[General]\nSensorCount=3\n"
                                  "[Sensor0]\nID=1\nName=Q717\nFreq=abc\nMin=1,5\nMax=\"2.5\"\nMinX=x\nMaxX=30\n"
                                  "[Sensor0_Params]\nAverage=4\nFixMinX=1\n"
                                  "[Sensor1]\nID=x\nName=V333\nFormatY=0.0\nFormatX=0\nFreq=250\n"
                                  "[Process]\nUseAutoAdd=true\n[Table]\nFieldCount=2\n[Measure]\nUsePreProcess=TRUE\n");
    const tMyExperiment e = ReadScenario(3, path);
    // The count names a third sensor the file has no section for: two are read.
    ASSERT_EQ(e.Sensors.size(), 2u);
    const tMySensor& s0 = e.Sensors[0];
    EXPECT_EQ(s0.ID, 1);
    EXPECT_EQ(s0.Name, "Q717");
    // Freq=abc does not parse, so the default of 10000 stays; Sensor1 below gives 250 and gets it.
    EXPECT_EQ(s0.Freq, 10000);
    EXPECT_DOUBLE_EQ(s0.Min, 1.5);
    EXPECT_DOUBLE_EQ(s0.Max, 2.5);
    EXPECT_DOUBLE_EQ(s0.MinX, 0.0);
    EXPECT_DOUBLE_EQ(s0.MaxX, 30.0);
    // The two formats have different defaults, one for X and one for Y. Sensor1 lists FormatY
    // before FormatX, so a mix-up of the two would show there.
    EXPECT_EQ(s0.FormatX, "0.0###");
    EXPECT_EQ(s0.FormatY, "0.###");
    // The parameter section is kept as raw lines, unparsed and in file order.
    EXPECT_EQ(s0.Params, (QStringList{"Average=4", "FixMinX=1"}));
    const tMySensor& s1 = e.Sensors[1];
    EXPECT_EQ(s1.ID, -1);
    EXPECT_EQ(s1.Freq, 250);
    EXPECT_EQ(s1.FormatX, "0");
    EXPECT_EQ(s1.FormatY, "0.0");
    EXPECT_DOUBLE_EQ(s1.Min, 0.0);
    EXPECT_DOUBLE_EQ(s1.Max, 100.0);
    // These sections are carried as text too: true and TRUE keep the spelling they have in the
    // file.
    EXPECT_EQ(e.Process, QStringList{"UseAutoAdd=true"});
    EXPECT_EQ(e.Table, QStringList{"FieldCount=2"});
    EXPECT_EQ(e.Measure, QStringList{"UsePreProcess=TRUE"});
    // A section the file does not have gives an empty list, not an error.
    EXPECT_TRUE(e.Statistic.isEmpty());
}

TEST_F(ScenarioFilesTest, ACountBeyondTheSensorSectionsReadsThoseThereAre)
{
    // A hand-edited count of ten million; the second sensor has only its parameters, the fourth
    // comes after a gap.
    const QString path = Scenario("[General]\nSensorCount=10000000\n[Sensor0]\nName=Q717\n"
                                  "[sensor1_params]\nAverage=2\n[Sensor3]\nName=V333\n");
    const tMyExperiment e = ReadScenario(4, path);
    // Sensor1 counts on the strength of its parameter section alone, found despite the lower case.
    // Sensor2 has neither section, so reading ends there and Sensor3 is not reached, and the huge
    // count allocates nothing.
    ASSERT_EQ(e.Sensors.size(), 2u);
    EXPECT_EQ(e.Sensors[0].Name, "Q717");
    EXPECT_TRUE(e.Sensors[1].Name.isEmpty());
    EXPECT_EQ(e.Sensors[1].Params, QStringList{"Average=2"});

    // A count below the sections still bounds them.
    EXPECT_EQ(ReadScenario(4, Scenario("[General]\nSensorCount=1\n[Sensor0]\n[Sensor1]\n")).Sensors.size(), 1u);
}

TEST_F(ScenarioFilesTest, WindowsEraFileReads)
{
    const QString path = Home.Path(QStringLiteral("old.ini"));
    // Read from a copy in the home folder, so the shared fixture stays as it is.
    ASSERT_TRUE(QFile::copy(FixturePath(QStringLiteral("scenario-cp1251.ini")), path));
    const tMyExperiment e = ReadScenario(3, path);
    EXPECT_EQ(e.ParentID, 1);
    // The Cyrillic letters come out right only if the single-byte text is decoded with its own
    // code page and not as UTF-8.
    EXPECT_EQ(e.Name, QString::fromUtf8("Свободное падение"));
    EXPECT_EQ(e.Process, (QStringList{"UseAutoAdd=true", QString::fromUtf8("Chart0_Name=Путь от времени")}));
    ASSERT_EQ(e.Sensors.size(), 2u);
    EXPECT_EQ(e.Sensors[0].Name, "J357");
    EXPECT_EQ(e.Sensors[0].Freq, 5000);
    EXPECT_EQ(e.Sensors[0].FormatX, "0.00");
    EXPECT_DOUBLE_EQ(e.Sensors[0].MinX, 0.5);
    EXPECT_DOUBLE_EQ(e.Sensors[0].MaxX, 10.25);
    EXPECT_DOUBLE_EQ(e.Sensors[0].Min, -1.5);
    EXPECT_DOUBLE_EQ(e.Sensors[0].Max, 100.0);
    EXPECT_EQ(e.Sensors[0].Params, QStringList{"Average=4"});
    EXPECT_EQ(e.Sensors[1].ID, 7);
    EXPECT_EQ(e.Sensors[1].Name, "CAMERA");
    EXPECT_EQ(e.Sensors[1].Freq, 20000);
}

TEST_F(ScenarioFilesTest, MissingFileIsAnEmptyGroupAndAnUnreadableOneThrows)
{
    const tMyExperiment e = ReadScenario(5, Home.Path(QStringLiteral("none.ini")));
    EXPECT_EQ(e.ID, 5);
    EXPECT_EQ(e.ParentID, -1);
    EXPECT_TRUE(e.Name.isEmpty());
    EXPECT_TRUE(e.Visible);
    EXPECT_TRUE(e.Sensors.empty());
    // A folder of that name exists but cannot be read as a file, which provokes the failure
    // without relying on access rights.
    ASSERT_TRUE(QDir(Home.Root()).mkdir(QStringLiteral("folder.ini")));
    EXPECT_THROW(ReadScenario(5, Home.Path(QStringLiteral("folder.ini"))), Exception);
}

TEST_F(ScenarioFilesTest, WriteSectionWritesEachNamedLineInOrder)
{
    tIniFile ini(Home.Path(QStringLiteral("w.ini")));
    // An existing entry, so that the write below has something to replace.
    ini.WriteString(QStringLiteral("General"), QStringLiteral("Name"), QStringLiteral("old"));
    // The section is matched without regard to case, and so is the key: name=new takes the place
    // of Name=old, which is why it comes first. A line without an equals sign or without a name
    // before it is dropped, while an empty value is written.
    WriteSection(ini, QStringLiteral("general"),
                 {QStringLiteral("ID=2"), QStringLiteral("no pair"), QStringLiteral("=orphan"), QStringLiteral("name=new"),
                  QStringLiteral("Empty=")});
    // Read back through a second tIniFile on the same path rather than through the object that
    // wrote.
    EXPECT_EQ(ReadSectionLines(tIniFile(ini.FileName()), QStringLiteral("GENERAL")),
              (QStringList{"name=new", "ID=2", "Empty="}));
}

TEST_F(ScenarioFilesTest, IndexReadsMissingAsEmptyAndKeepsEveryLine)
{
    EXPECT_TRUE(ReadExperimentIndex().isEmpty());
    const QStringList lines{"2=.\\scenario\\002scn.ini", "x=bad", "-1=bad", "", "7=.\\scenario\\007scn.ini"};
    WriteExperimentIndex(lines);
    EXPECT_EQ(ExperimentIndexPath(), QDir(Home.Root()).filePath("experiments.txt"));
    // Bad and empty lines are written back unchanged, each with its own CRLF, so rewriting the
    // index loses nothing.
    EXPECT_EQ(Home.Read("experiments.txt"), "2=.\\scenario\\002scn.ini\r\nx=bad\r\n-1=bad\r\n\r\n7=.\\scenario\\007scn.ini\r\n");
    EXPECT_EQ(ReadExperimentIndex(), lines);

    const std::pair<const char*, std::optional<int>> ids[] = {
        {"2=a", 2}, {" 15 =a", 15}, {"x=a", std::nullopt}, {"-1=a", std::nullopt}, {"-3=a", -3},
        {"", std::nullopt}, {"4", std::nullopt}, {"=a", std::nullopt},
    };
    // Spaces around the number are ignored. -1 is refused although -3 passes, being the value a
    // scenario has for a missing ParentID.
    for (const auto& [line, id] : ids)
        EXPECT_EQ(IndexLineId(QString::fromUtf8(line)), id) << line;

    // The file has to go first, since a folder cannot be created under a name in use.
    QFile::remove(ExperimentIndexPath());
    ASSERT_TRUE(QDir(Home.Root()).mkdir(QStringLiteral("experiments.txt")));
    EXPECT_THROW(ReadExperimentIndex(), Exception);
}

TEST_F(ScenarioFilesTest, PathsAreStoredTheOldWayAndResolvedInTheProgramFolder)
{
    // The number is padded to three digits but not cut, so 1234 keeps all four.
    EXPECT_EQ(ScenarioPathText(2), ".\\scenario\\002scn.ini");
    EXPECT_EQ(ScenarioPathText(45), ".\\scenario\\045scn.ini");
    EXPECT_EQ(ScenarioPathText(1234), ".\\scenario\\1234scn.ini");
    const QString resolved = ResolveScenarioPath(ScenarioPathText(2));
    EXPECT_EQ(resolved, QDir(Home.Root()).filePath("scenario/002scn.ini"));
    // An absolute path stays where it points; only its backslash is turned.
    EXPECT_EQ(ResolveScenarioPath(QStringLiteral("/tmp/x\\y.ini")), "/tmp/x/y.ini");

    // Takes the path of the file and creates the folder above it, not the file.
    EnsureScenarioFolder(resolved);
    EXPECT_TRUE(QDir(Home.Path("scenario")).exists());
    // A plain file now occupies the name the folder would need, so creating it must fail.
    Home.Write(QStringLiteral("file"), "x");
    EXPECT_THROW(EnsureScenarioFolder(Home.Path(QStringLiteral("file/001scn.ini"))), Exception);
}

TEST_F(ScenarioFilesTest, NewIdIsAboveTheCatalogueAndTheIndex)
{
    auto catalogue = [](std::initializer_list<int> ids) {
        std::map<int, tMyExperiment> c;
        for (int id : ids)
            c[id].ID = id;
        return c;
    };
    // With nothing to go above, the first id handed out is 2.
    EXPECT_EQ(NewExperimentId({}, {}), 2);
    EXPECT_EQ(NewExperimentId(catalogue({-1}), {}), 2);
    EXPECT_EQ(NewExperimentId(catalogue({1233}), {}), 1234);
    EXPECT_EQ(NewExperimentId({}, {"5=.\\scenario\\005scn.ini"}), 6);
    // The number before the equals sign counts, not the 9 after it, and lines without a usable id
    // are skipped. That leaves 3 and 7, hence 8.
    EXPECT_EQ(NewExperimentId(catalogue({3}), {"x=9", "-1=9", "7=a"}), 8);
    EXPECT_EQ(NewExperimentId(catalogue({9}), {"7=a"}), 10);
    // One above INT_MAX does not fit an int, so the call throws instead of wrapping to a negative
    // id; the index is guarded the same way.
    EXPECT_THROW(NewExperimentId(catalogue({INT_MAX}), {}), Exception);
    EXPECT_THROW(NewExperimentId({}, {QString::number(INT_MAX) + "=a"}), Exception);
}

} // namespace
