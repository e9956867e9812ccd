// The experiment chooser: its tree and OK, and the add, edit and delete operations on scenario
// files and the index, with the open windows' sensor sections and a scripted set-up editor.
#include "platform/Action.h"
#include "platform/IniFile.h"
#include "scenarios/ExperimentFM.h"
#include "scenarios/ScenarioFiles.h"
#include "services/Settings.h"
#include "support/CameraProbe.h"
#include "support/WindowProbe.h"
#include "windows/ProcessSetupEditor.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

// What the scripted set-up editor was asked and answers.
struct tEditorScript {
    // What Exec() returns. With false the editor counts as cancelled, and the tests then expect
    // Saved to stay empty.
    bool Accept = true;
    // Goes up in the editor's constructor, so a test can tell an editor that was never made from
    // one that was made and cancelled.
    int Created = 0;
    // The (enabled, checked) pair of the last SetSynch call. It stays empty until such a call,
    // which is how the edit test shows that editing leaves the setting alone.
    std::optional<std::pair<bool, bool>> Synch;
    QStringList InitNames; // the Name of every record it was filled from
    QStringList Saved;     // paths it wrote
};

// Keeps nothing of its own: what it is asked and what it answers go through the script, so a test
// can still read them once the form has destroyed the editor.
class tScriptedEditor : public IProcessSetupEditor {
public:
    explicit tScriptedEditor(tEditorScript& script) : FScript(script) { ++FScript.Created; }
    void InitExperiment(const tMyExperiment& experiment) override { FScript.InitNames << experiment.Name; }
    void SetSynch(bool enabled, bool checked) override { FScript.Synch = {enabled, checked}; }
    bool Exec() override { return FScript.Accept; }
    bool SaveToFile(const QString& path) override
    {
        // As the real editor does: key by key into the file as it is on disk now.
        tIniFile ini(path);
        // The second of the pair, the checked state, decides the value: (true, true) writes 1,
        // while (false, false) or no SetSynch call at all writes 0.
        ini.WriteString(QStringLiteral("Process"), QStringLiteral("Syncronized"), FScript.Synch && FScript.Synch->second ? "1" : "0");
        // The edit test looks for this line in the catalogue entry, which shows that the entry was
        // read again from the file after the editor saved it.
        ini.WriteString(QStringLiteral("Table"), QStringLiteral("FieldCount"), QStringLiteral("0"));
        FScript.Saved << path;
        return true;
    }

private:
    tEditorScript& FScript;
};

class ExperimentFMTest : public tWindowTest {
protected:
    ExperimentFMTest()
    {
        // The creator is set globally and captures this fixture, so the destructor has to replace
        // it with an empty one. Otherwise a later test could call into a fixture that is gone.
        SetProcessSetupEditorCreator([this](QWidget*, IMainServices*) { return std::make_unique<tScriptedEditor>(Editor); });
    }
    ~ExperimentFMTest() override { SetProcessSetupEditorCreator({}); }

    // The form works on Catalogue itself, so the tests look there for the results of a click. The
    // tree is built in the constructor: entries a test wants to see as nodes must be filled in
    // before this call.
    std::unique_ptr<TfmExperiment> Chooser() { return std::make_unique<TfmExperiment>(nullptr, Catalogue, &Main); }

    // The id is padded to at least three digits, not cut to three: 2 gives 002scn.ini and 1234
    // gives 1234scn.ini.
    QString ScenarioFile(int id) const { return QDir(Home.Root()).filePath(QString::asprintf("scenario/%03dscn.ini", id)); }
    QStringList Section(int id, const QString& section) const { return ReadSectionLines(tIniFile(ScenarioFile(id)), section); }

    // Searches the whole tree, children included, and returns null when no node carries the id. An
    // item without IdRole data would read as 0, so 0 is no use as a test id.
    static QTreeWidgetItem* Node(TfmExperiment& fm, int id)
    {
        for (QTreeWidgetItemIterator it(fm.tvExperiments); *it; ++it)
            if ((*it)->data(0, TfmExperiment::IdRole).toInt() == id)
                return *it;
        return nullptr;
    }
    // Passes on a null from Node() unchecked, so the id must be in the tree for the selection to
    // mean anything.
    static void Select(TfmExperiment& fm, int id) { fm.tvExperiments->setCurrentItem(Node(fm, id)); }

    // An experiment of the catalogue: a group without sensors, else one sensor.
    void Entry(int id, bool group, int parentId = -1)
    {
        // The map key and the ID field are kept equal. A parentId of -1 puts the entry at the top
        // level.
        tMyExperiment& e = Catalogue[id];
        e.ID = id;
        e.Name = QStringLiteral("E%1").arg(id);
        e.ParentID = parentId;
        if (!group)
            e.Sensors.emplace_back();
    }

    std::map<int, tMyExperiment> Catalogue;
    tEditorScript Editor;
};

TEST_F(ExperimentFMTest, AddWritesTheOpenWindowsHighestSectionFirst)
{
    tCameraProbe camera(&Main);
    tProbeWindow* a = Open(0, QStringLiteral("Q717"));
    tProbeWindow* b = Open(1, QStringLiteral("V333"));
    Main.Mdi = {&camera, a, b};
    auto fm = Chooser();
    // The buttons are hidden here, yet the clicks below still work: QAbstractButton::click() asks
    // whether the button is enabled, not whether it is visible.
    EXPECT_TRUE(fm->sbAdd->isHidden() && fm->sbEdit->isHidden() && fm->sbDelete->isHidden());

    Prompts.AnswerInput(QStringLiteral("Маятник"));
    fm->sbAdd->click();

    ASSERT_EQ(Prompts.Records().size(), 1);
    EXPECT_EQ(Prompts.Records()[0].Caption, "Ввод данных");
    EXPECT_EQ(Prompts.Records()[0].Text, "Введите название эксперимента:");
    EXPECT_EQ(Prompts.Records()[0].Initial, "Новый эксперимент");
    // Three windows are open, so synchronising is both offered and ticked. With the single window
    // of the cancelled add below, the pair is (false, false).
    EXPECT_EQ(Editor.Synch, std::make_pair(true, true));
    EXPECT_EQ(Section(2, "General"), (QStringList{"ID=2", "ParentID=-1", "Name=Маятник", "Visible=1", "SensorCount=3"}));
    // Sections are numbered against the window order: of three windows the first, the camera, gets
    // Sensor2, Q717 gets Sensor1 and V333 gets Sensor0. The catalogue lists sensors by section
    // number, so there V333 comes first and the camera last.
    EXPECT_EQ(Section(2, "Sensor2"), (QStringList{"ID=7", "Name=CAMERA", "Freq=20000"}));
    EXPECT_EQ(ListValue(Section(2, "Sensor1"), "Name"), "Q717");
    EXPECT_EQ(ListValue(Section(2, "Sensor0"), "Name"), "V333");
    // The sensor sections were added to what the editor wrote, not over it.
    EXPECT_EQ(Section(2, "Process"), QStringList{"Syncronized=1"});
    EXPECT_EQ(Home.Read("experiments.txt"), "2=.\\scenario\\002scn.ini\r\n");

    ASSERT_EQ(Catalogue.count(2), 1u);
    const tMyExperiment& e = Catalogue.at(2);
    EXPECT_EQ(e.Name, "Маятник");
    ASSERT_EQ(e.Sensors.size(), 3u);
    EXPECT_EQ(e.Sensors[0].Name, "V333");
    EXPECT_EQ(e.Sensors[1].Name, "Q717");
    EXPECT_EQ(e.Sensors[2].Name, "CAMERA");
    EXPECT_EQ(e.Sensors[2].Freq, 20000);
    QTreeWidgetItem* node = Node(*fm, 2);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->parent(), nullptr);
    EXPECT_EQ(node->text(0), "Маятник");
    EXPECT_EQ(node->data(0, TfmExperiment::ImageRole).toInt(), 1);
}

TEST_F(ExperimentFMTest, AddWithoutWindowsWritesGeneralOnlyAndTakesTheNextFreeId)
{
    struct tCase {
        const char* what;
        std::map<int, tMyExperiment> catalogue;
        QByteArray index;
        int id;
        const char* stored;
    };
    std::map<int, tMyExperiment> big;
    big[1233].ID = 1233;
    // The new id is one above the highest in the catalogue or the index, and 2 when both are
    // empty. A gap is not filled: with 1233 alone in the catalogue the result is 1234, not 2. The
    // unreadable x and -1 lines do not disturb the count, so 5 leads to 6.
    const tCase cases[] = {
        {"new install", {}, {}, 2, ".\\scenario\\002scn.ini"},
        {"catalogue up to 1233", big, {}, 1234, ".\\scenario\\1234scn.ini"},
        {"index holds 5, catalogue empty", {}, "x=bad\r\n5=.\\scenario\\005scn.ini\r\n-1=bad\r\n", 6, ".\\scenario\\006scn.ini"},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.what);
        Catalogue = c.catalogue;
        // The add of the previous case left its own line in the index, and ids there count towards
        // the next one, so each case has to start without it.
        QFile::remove(ExperimentIndexPath());
        if (!c.index.isEmpty())
            Home.Write("experiments.txt", c.index);
        auto fm = Chooser();
        Prompts.AnswerInput(QStringLiteral("Опыт"));
        fm->sbAdd->click();

        // Without open windows there are no sensors to set up, so the add finishes without making
        // an editor.
        EXPECT_EQ(Editor.Created, 0);
        const QString path = ResolveScenarioPath(QString::fromLatin1(c.stored));
        EXPECT_EQ(ReadSectionLines(tIniFile(path), "General"),
                  (QStringList{QStringLiteral("ID=%1").arg(c.id), "ParentID=-1", "Name=Опыт", "Visible=1", "SensorCount=0"}));
        EXPECT_EQ(tIniFile(path).Sections(), QStringList{"General"});
        // QStringList::endsWith compares the last line, so this checks that the new line is
        // appended after those already there.
        EXPECT_TRUE(ReadExperimentIndex().endsWith(QString::number(c.id) + u'=' + QString::fromLatin1(c.stored)));
        ASSERT_EQ(Catalogue.count(c.id), 1u);
        EXPECT_EQ(Catalogue.at(c.id).Name, "Опыт");
        EXPECT_TRUE(Catalogue.at(c.id).Sensors.empty());
        ASSERT_NE(Node(*fm, c.id), nullptr);
        EXPECT_EQ(Node(*fm, c.id)->text(0), "Опыт");
    }
    // The index kept the lines it could not read.
    EXPECT_EQ(ReadExperimentIndex().first(), "x=bad");
}

TEST_F(ExperimentFMTest, CancelledAddsLeaveIndexCatalogueAndTreeAlone)
{
    Main.Mdi = {Open(0, QStringLiteral("Q717"))};
    auto fm = Chooser();

    Prompts.AnswerInput(std::nullopt);
    fm->sbAdd->click();
    // Cancelling the name comes before any writing: not even the scenario folder is made.
    EXPECT_FALSE(QDir(Home.Path("scenario")).exists());

    // The editor cancelled: the new file holds General only.
    Editor.Accept = false;
    Prompts.AnswerInput(QStringLiteral("Опыт"));
    fm->sbAdd->click();
    EXPECT_EQ(Editor.Synch, std::make_pair(false, false));
    EXPECT_EQ(tIniFile(ScenarioFile(2)).Sections(), QStringList{"General"});
    // General is written before the editor opens, and it already counts the one window although no
    // Sensor0 section follows. The index and the catalogue are touched after the editor accepts,
    // so a cancel leaves the file unlisted.
    EXPECT_EQ(ListValue(Section(2, "General"), "SensorCount"), "1");
    EXPECT_FALSE(QFile::exists(ExperimentIndexPath()));
    EXPECT_TRUE(Catalogue.empty());
    EXPECT_EQ(fm->tvExperiments->topLevelItemCount(), 0);
}

TEST_F(ExperimentFMTest, AnUnreadableIndexStopsTheAddBeforeAnythingIsWritten)
{
    // A folder with the index's name makes the file exist but impossible to read, unlike a missing
    // index, which counts as empty.
    ASSERT_TRUE(QDir(Home.Root()).mkdir("experiments.txt"));
    auto fm = Chooser();
    Prompts.AnswerMessage(mbOK);
    fm->sbAdd->click();
    // The single prompt is the error, so the index is read before the name is asked for.
    ASSERT_EQ(Prompts.Records().size(), 1);
    EXPECT_EQ(Prompts.Records()[0].CaptionId, 20000);
    EXPECT_TRUE(Prompts.Records()[0].Text.contains("experiments.txt"));
    EXPECT_FALSE(QDir(Home.Path("scenario")).exists());
}

TEST_F(ExperimentFMTest, EditRenamesAndRewritesGeneralAsItWas)
{
    QDir(Home.Root()).mkdir("scenario");
    Home.Write("scenario/004scn.ini", "[General]\r\nID=4\r\nParentID=1\r\nName=Старое\r\nVisible=1\r\nSensorCount=1\r\nNote=x\r\n"
                                      "[Sensor0]\r\nName=Q717\r\n[Process]\r\nSyncronized=1\r\n");
    Entry(1, true);
    // This first form serves to load the file into Catalogue. The second one is then built with
    // entry 4 present and places its node under group 1, following ParentID=1.
    auto fm0 = Chooser();
    fm0->LoadExperiment(4, ScenarioPathText(4));
    auto fm = Chooser();
    Select(*fm, 4);
    ASSERT_NE(Node(*fm, 4), nullptr);
    EXPECT_EQ(Node(*fm, 4)->parent(), Node(*fm, 1));

    Prompts.AnswerInput(std::nullopt);
    fm->sbEdit->click();
    EXPECT_EQ(Catalogue.at(4).Name, "Старое");
    EXPECT_EQ(Editor.Created, 0);

    Prompts.AnswerInput(QStringLiteral("Новое"));
    fm->sbEdit->click();
    EXPECT_EQ(Prompts.Records().back().Initial, "Старое");
    // Name alone changes: the order of the keys and the extra Note line survive the rewrite.
    EXPECT_EQ(Section(4, "General"),
              (QStringList{"ID=4", "ParentID=1", "Name=Новое", "Visible=1", "SensorCount=1", "Note=x"}));
    // The editor is filled after the rename, so it already gets the new name.
    EXPECT_EQ(Editor.InitNames, QStringList{"Новое"});
    EXPECT_FALSE(Editor.Synch.has_value());
    EXPECT_EQ(Editor.Saved, QStringList{ScenarioFile(4)});
    EXPECT_EQ(Node(*fm, 4)->text(0), "Новое");
    EXPECT_EQ(Catalogue.at(4).Name, "Новое");
    ASSERT_EQ(Catalogue.at(4).Sensors.size(), 1u);
    EXPECT_EQ(Catalogue.at(4).Table, QStringList{"FieldCount=0"});
}

TEST_F(ExperimentFMTest, EditOfAGroupOrWithTheEditorCancelledOnlyRenames)
{
    Editor.Accept = false;
    // The sensor count is taken from the file, not from the catalogue: entry 3 has no sensors in
    // any of the cases, yet SensorCount=2 opens the editor. A count that is not a number behaves
    // like 0.
    for (const char* general : {"SensorCount=0", "SensorCount=x", "SensorCount=2"}) {
        SCOPED_TRACE(general);
        QDir(Home.Root()).mkpath("scenario");
        Home.Write("scenario/003scn.ini", "[General]\r\nName=Было\r\n" + QByteArray(general) + "\r\n");
        Catalogue.clear();
        Entry(3, true);
        // The script lives as long as the fixture and its count runs on through the loop, so the
        // case is judged by the difference.
        const int created = Editor.Created;
        auto fm = Chooser();
        Select(*fm, 3);
        Prompts.AnswerInput(QStringLiteral("Стало"));
        fm->sbEdit->click();
        EXPECT_EQ(Editor.Created - created, QByteArray(general).endsWith('2') ? 1 : 0);
        EXPECT_EQ(ListValue(Section(3, "General"), "Name"), "Стало");
        EXPECT_EQ(tIniFile(ScenarioFile(3)).Sections(), QStringList{"General"});
        EXPECT_EQ(Catalogue.at(3).Name, "Стало");
    }
    EXPECT_TRUE(Editor.Saved.isEmpty());
}

TEST_F(ExperimentFMTest, DeleteRemovesFileLineEntryAndNodeOnlyForAnIndexedId)
{
    QDir(Home.Root()).mkdir("scenario");
    Home.Write("scenario/002scn.ini", "[General]\r\nName=E2\r\n");
    // Both lines name the same file, but the key decides: deleting 2 takes out its own line and
    // leaves the x line.
    Home.Write("experiments.txt", "x=.\\scenario\\002scn.ini\r\n2=.\\scenario\\002scn.ini\r\n");
    Entry(2, true);
    Entry(3, false, 2);
    Entry(5, false);
    auto fm = Chooser();

    // Not in the index: nothing changes.
    Select(*fm, 5);
    // The question is asked even for an id the index does not hold; the Yes then has no effect.
    Prompts.AnswerMessage(mbYes);
    fm->sbDelete->click();
    EXPECT_EQ(Prompts.Records().back().CaptionId, 20003);
    EXPECT_EQ(Prompts.Records().back().Text, "Вы действительно хотите удалить эксперимент\r\n'E5'?");
    EXPECT_EQ(Prompts.Records().back().Buttons, mbYes | mbNo);
    EXPECT_NE(Node(*fm, 5), nullptr);
    EXPECT_EQ(Catalogue.count(5), 1u);

    // Answered No: nothing changes.
    Select(*fm, 2);
    Prompts.AnswerMessage(mbNo);
    fm->sbDelete->click();
    EXPECT_TRUE(QFile::exists(ScenarioFile(2)));

    Prompts.AnswerMessage(mbYes);
    fm->sbDelete->click();
    EXPECT_FALSE(QFile::exists(ScenarioFile(2)));
    EXPECT_EQ(Home.Read("experiments.txt"), "x=.\\scenario\\002scn.ini\r\n");
    EXPECT_EQ(Catalogue.count(2), 0u);
    EXPECT_EQ(Catalogue.count(3), 1u); // the child's entry stays; its node went with the group
    EXPECT_EQ(Node(*fm, 2), nullptr);
    EXPECT_EQ(Node(*fm, 3), nullptr);
    EXPECT_NE(Node(*fm, 5), nullptr);
}

TEST_F(ExperimentFMTest, LoadErrorsAreShownAndTheEntryKeepsWhatItHad)
{
    Entry(4, false);
    // A folder in place of the file makes reading fail, whereas id 8 below has nothing at its
    // path.
    QDir(Home.Root()).mkpath("scenario/004scn.ini");
    auto fm = Chooser();
    Prompts.AnswerMessage(mbOK);
    fm->LoadExperiment(4, ScenarioPathText(4));
    ASSERT_EQ(Prompts.Records().size(), 1);
    EXPECT_EQ(Prompts.Records()[0].CaptionId, 20000);
    EXPECT_EQ(Prompts.Records()[0].Kind, tMsgKind::Error);
    EXPECT_EQ(Catalogue.at(4).Name, "E4");
    EXPECT_EQ(Catalogue.at(4).Sensors.size(), 1u);
    // A missing file is no error: an empty entry.
    fm->LoadExperiment(8, ScenarioPathText(8));
    EXPECT_TRUE(Catalogue.at(8).Name.isEmpty());
    EXPECT_EQ(Prompts.Records().size(), 1);
}

TEST_F(ExperimentFMTest, OkIsForASelectedNodeWithoutChildren)
{
    {
        auto empty = Chooser();
        EXPECT_EQ(empty->tvExperiments->topLevelItemCount(), 0);
        EXPECT_FALSE(empty->acOK->Enabled());
        EXPECT_FALSE(empty->bbOk->isEnabled());
    }
    Entry(1, true);
    Entry(2, false, 1);
    Entry(4, true);
    auto fm = Chooser();
    Select(*fm, 1);
    EXPECT_FALSE(fm->bbOk->isEnabled());
    // Having no children is what counts, not having sensors, so the empty group 4 can be chosen.
    Select(*fm, 4);
    EXPECT_TRUE(fm->bbOk->isEnabled());
    Select(*fm, 2);
    EXPECT_TRUE(fm->acOK->Enabled());
}

TEST_F(ExperimentFMTest, TheChoiceIsTheSelectedLeafsId)
{
    Entry(1, true);
    Entry(2, false, 1);
    Entry(4, true);
    // A childless group is chosen with OK.
    Prompts.AnswerDialog([this](QDialog& dialog) {
        auto& fm = static_cast<TfmExperiment&>(dialog);
        Select(fm, 4);
        fm.bbOk->click();
        return dialog.result();
    });
    EXPECT_EQ(ChooseExperiment(nullptr, Catalogue, &Main), 4);

    // A double click on a group with children does not close; one on the experiment does.
    Prompts.AnswerDialog([this](QDialog& dialog) {
        auto& fm = static_cast<TfmExperiment&>(dialog);
        // visualItemRect gives an empty rectangle for an item inside a collapsed parent, so the
        // tree is shown and expanded before the clicks are aimed.
        fm.show();
        fm.tvExperiments->expandAll();
        auto dblClick = [&](int id) {
            const QRect rect = fm.tvExperiments->visualItemRect(Node(fm, id));
            // A real double click: the first click's press and release, then the second press.
            QTest::mouseClick(fm.tvExperiments->viewport(), Qt::LeftButton, {}, rect.center());
            QTest::mouseDClick(fm.tvExperiments->viewport(), Qt::LeftButton, {}, rect.center());
        };
        dblClick(1);
        EXPECT_FALSE(Node(fm, 1)->isExpanded()); // the tree's own answer to the double click
        // Rejected is also the result a dialog starts with, so the visibility check is what shows
        // that it is still open.
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_TRUE(fm.isVisible());
        // The double click collapsed group 1 and hid node 2, which must be visible again to be
        // clicked.
        fm.tvExperiments->expandAll();
        dblClick(2);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        return dialog.result();
    });
    EXPECT_EQ(ChooseExperiment(nullptr, Catalogue, &Main), 2);

    // Cancel chooses nothing, whatever is selected.
    Prompts.AnswerDialog([this](QDialog& dialog) {
        Select(static_cast<TfmExperiment&>(dialog), 2);
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(ChooseExperiment(nullptr, Catalogue, &Main), -1);
}

} // namespace
