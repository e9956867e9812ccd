/*
 * Checks the life of the processing window as the main window drives it, from choosing an
 * experiment to closing. Each test first puts an experiment into the data module's catalogue and
 * installs the creator and chooser hooks, then executes the choose command, which calls on both.
 * The window is afterwards reached through the main form's FProcessForm, which turns null once the
 * window is freed.
 */
#include "main/ExperimentKit.h"

#include "processing/ProcessFM.h"
#include "services/Guarded.h"

#include <QApplication>

namespace {

// The real processing window made by the program's creator for a chosen experiment.
class ProcessWindowMainTest : public tMainHubFixture {
protected:
    // Only prepares the choice: no window exists until the choose command runs. The chooser holds
    // its own copy of the id because it is called after this method has returned.
    void Choose(int id, const QStringList& process, const QStringList& table)
    {
        tMyExperiment& e = DataModule.Experiments()[id];
        e.ID = id;
        e.Process = process;
        e.Table = table;
        TfmMain::SetProcessCreator(
            [](TfmMain& owner, const tMyExperiment& e) { return CreateProcessWindow(&owner, &owner, e); });
        TfmMain::SetExperimentChooser([id](TfmMain&) { return id; });
    }

    // Hidden windows count too, since Qt lists top-level widgets whether or not they are shown.
    static int OpenProcessWindows()
    {
        int count = 0;
        for (QWidget* widget : QApplication::topLevelWidgets())
            count += qobject_cast<TfmProcess*>(widget) ? 1 : 0;
        return count;
    }
};

TEST_F(ProcessWindowMainTest, TheProcessingCommandShowsTheWindowSetUpFromTheExperiment)
{
    auto main = Make();
    Choose(5, {"tsTable.TabVisible=true", "tsTable.Mode=Append"},
           {"FieldCount=1", "Field0_Name=_Q717", "Field0_Type=FLOAT", "Field0_Visible=true", "RecordCount=1",
            "Data0=\"2.5,\""});
    main->acMeasureChooseExperimentExecute(nullptr);
    auto* window = qobject_cast<TfmProcess*>(main->FProcessForm.data());
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->isVisible()) << "made hidden with the choice";
    EXPECT_EQ(window->parentWidget(), main.get());
    EXPECT_EQ(main->ProcessWindow(), window);

    main->alMain->UpdateAll();
    ASSERT_TRUE(main->acDataProcess->Enabled());
    main->acDataProcess->Execute();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->WriteMode(), 1);
    EXPECT_EQ(window->Table().RecordCount(), 1);
    EXPECT_EQ(OpenProcessWindows(), 1);

    // The run start's clear refills the preset rows from the catalogue.
    window->Table().Append();
    window->Table().Post();
    window->ClearTables();
    // The preset row and the posted one made two; one means the added row is gone and the preset
    // is back.
    EXPECT_EQ(window->Table().RecordCount(), 1);

    // Closing while an experiment is chosen only hides it; with none chosen it frees it, and the
    // command finds no window to show.
    window->close();
    // Runs any pending deletion now, otherwise the null check below would pass even for a window
    // about to be freed.
    FlushDeferredDeletes();
    ASSERT_FALSE(main->FProcessForm.isNull());
    main->FExperimentID = -1;
    main->FProcessForm->show();
    main->FProcessForm->close();
    FlushDeferredDeletes();
    EXPECT_TRUE(main->FProcessForm.isNull());
    EXPECT_EQ(main->ProcessWindow(), nullptr);
    // With an experiment chosen again, only the absent window can keep the command disabled.
    main->FExperimentID = 5;
    main->alMain->UpdateAll();
    EXPECT_FALSE(main->acDataProcess->Enabled());
}

TEST_F(ProcessWindowMainTest, AnUnknownColumnTypeShowsOneErrorAndLeavesNoWindow)
{
    auto main = Make();
    Choose(6, {}, {"FieldCount=1", "Field0_Name=A", "Field0_Type=Real"});
    Prompts.AnswerMessage(mbOK);
    Guarded([&] { main->acMeasureChooseExperimentExecute(nullptr); });
    ASSERT_EQ(Prompts.Records().size(), 1);
    EXPECT_EQ(Prompts.Records()[0].CaptionId, 20000);
    EXPECT_TRUE(Prompts.Records()[0].Text.contains("\"Real\""));
    EXPECT_TRUE(main->FProcessForm.isNull());
    // A null FProcessForm alone would not reveal a half-built window left alive.
    EXPECT_EQ(OpenProcessWindows(), 0);
}

} // namespace
