// The oscilloscope windows' shared dialog, the values a cancelled dialog puts back, the scenario
// keys and the two-channel read-out.
#include "platform/IniFile.h"
#include "platform/chart/LineMarker.h"
#include "platform/chart/Plot.h"
#include "support/TestDir.h"
#include "support/UiFixture.h"
#include "windows/MySensor.h"
#include "windows/RememberedControls.h"
#include "windows/ScenarioKeys.h"
#include "windows/ScopeParamsForm.h"
#include "windows/ScopeReadout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

class ScopeDialogKitTest : public tUiFixture {};

// The constructor's second argument decides whether the sensitivity and coupling rows exist at
// all. Both variants are built, because code that reads those rows has to cope with their absence.
TEST_F(ScopeDialogKitTest, TheDialogWithAndWithoutTheSensitivityAndCouplingRows)
{
    tScopeParamsForm full(nullptr, true);
    EXPECT_EQ(full.windowTitle(), QStringLiteral("Параметры"));
    EXPECT_EQ(full.gbStartup->title(), QStringLiteral(" &Условия запуска "));
    EXPECT_EQ(ComboItems(full.cbMode), QStringList({"АВТО", "ЖДУЩИЙ", "ОДНОКРАТНЫЙ"}));
    EXPECT_EQ(ComboItems(full.cbFreq), QStringList({"0.1", "0.2", "0.5", "1", "2", "5", "10", "20", "50", "100"}));
    EXPECT_EQ(ComboItems(full.cbChStartup), QStringList({"Канал №1", "Канал №2"}));
    EXPECT_EQ(ComboItems(full.cbSignalType), QStringList({"ВОЗРАСТАНИЕ", "УБЫВАНИЕ"}));
    EXPECT_EQ(full.cbStartupPos->count(), 10);
    EXPECT_EQ(ComboItems(full.cbZeroPosition0), QStringList({"5", "4", "3", "2", "1", "0", "-1", "-2", "-3", "-4", "-5"}));
    // The zero position list runs downwards from 5 to -5, so the text "0" stands at index 5.
    // Scenario keys store the index rather than the text, and that is why 5 is the default further
    // down.
    EXPECT_EQ(full.cbZeroPosition1->currentText(), QStringLiteral("0"));
    EXPECT_EQ(full.cbGain1->currentText(), QStringLiteral("1"));
    EXPECT_EQ(ComboItems(full.cbSignalType0), QStringList({"Постоянный", "Переменный"}));
    EXPECT_EQ(ComboItems(full.cbSignalType1), QStringList({"Постоянный", "Переменный"}));
    EXPECT_EQ(full.lbSignal->text(), QStringLiteral("&Вид сигнала :"));
    EXPECT_TRUE(full.cbStartupLevel->isEditable());
    EXPECT_EQ(full.cbStartupLevel->currentText(), QStringLiteral("0"));
    // The level's unit is the Latin B.
    const auto* level = full.findChild<QLabel*>(QStringLiteral("lbStartupLevel"));
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->text(), QStringLiteral("&Уровень запуска, B :"));
    // The buddy link is what makes the label's & shortcut move the focus to the level box.
    EXPECT_EQ(level->buddy(), full.cbStartupLevel);
    for (QCheckBox* c : {full.chChannel0, full.chChannel1, full.chDrawSignal0, full.chDrawSignal1,
                         full.chDrawZeroLine0, full.chDrawZeroLine1})
        EXPECT_TRUE(c->isChecked()) << c->objectName().toStdString();
    for (QComboBox* c : {full.cbMode, full.cbFreq, full.cbChStartup, full.cbSignalType, full.cbStartupPos})
        EXPECT_EQ(c->currentIndex(), 0) << c->objectName().toStdString();

    tScopeParamsForm plain(nullptr, false);
    // Without the optional rows these fields are null instead of pointing to hidden combo boxes,
    // so any use of them needs a null check first.
    EXPECT_EQ(plain.cbGain0, nullptr);
    EXPECT_EQ(plain.cbSignalType1, nullptr);
    EXPECT_EQ(plain.findChild<QLabel*>(QStringLiteral("lbFreqChannel")), nullptr);
    EXPECT_NE(plain.findChild<QLabel*>(QStringLiteral("lbDrawZeroLine")), nullptr);
}

// Both rounds make the same edits through one lambda, and only the dialog result differs. What is
// left in the controls therefore depends on ExecDialog alone.
TEST_F(ScopeDialogKitTest, CancelPutsTheRememberedValuesBackAndOkKeepsTheNewOnes)
{
    tScopeParamsForm fm(nullptr, true);
    QLineEdit edit(QStringLiteral("before"));
    const auto change = [&](QDialog&) {
        fm.cbMode->setCurrentIndex(2);
        fm.cbStartupLevel->setEditText(QStringLiteral("7"));
        fm.chChannel1->setChecked(false);
        edit.setText(QStringLiteral("after"));
        fm.cbGain0->setCurrentIndex(4); // not remembered
    };
    tRememberedControls kept;
    // Each control is registered by the property to restore: the index, the text or the checked
    // state. The plain line edit stands outside the dialog, which shows that the remembered
    // controls need not belong to it.
    kept.Index(fm.cbMode).Text(fm.cbStartupLevel).Checked(fm.chChannel1).Text(&edit);
    // The answer is queued before ExecDialog runs, and the lambda is called while the dialog is
    // being executed. The edits thus fall after the old values were taken and before the result is
    // known.
    Prompts.AnswerDialog([&](QDialog& d) {
        change(d);
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(kept.ExecDialog(fm));
    EXPECT_EQ(fm.cbMode->currentIndex(), 0);
    EXPECT_EQ(fm.cbStartupLevel->currentText(), QStringLiteral("0"));
    EXPECT_TRUE(fm.chChannel1->isChecked());
    EXPECT_EQ(edit.text(), QStringLiteral("before"));
    // Only registered controls are rolled back. cbGain0 keeps index 4 through the Cancel, so a
    // control added to the dialog must also be registered if Cancel is to undo it.
    EXPECT_EQ(fm.cbGain0->currentIndex(), 4);

    Prompts.AnswerDialog([&](QDialog& d) {
        change(d);
        return int(QDialog::Accepted);
    });
    EXPECT_TRUE(kept.ExecDialog(fm));
    // The Cancel round had put this index back to 0 and the edit back to "before", so the new
    // values can come only from the accepted round.
    EXPECT_EQ(fm.cbMode->currentIndex(), 2);
    EXPECT_EQ(edit.text(), QStringLiteral("after"));
}

// One list of keys serves both directions: it is bound to the form's controls once, then used for
// reading the sensor's parameters and for writing the ini section.
TEST_F(ScopeDialogKitTest, ScenarioKeysAreReadWithTheirDefaultsAndWrittenInOrder)
{
    tScopeParamsForm fm(nullptr, false);
    fm.cbStartupLevel->setEditText(QStringLiteral("1.5"));
    // The box is cleared before reading so that a missing key is seen to set its default of 1, not
    // merely to leave the control as it was.
    fm.chDrawZeroLine1->setChecked(false);
    tMySensor sensor;
    // The entries cover a key in another letter case, a value that is no number, an ordinary value
    // and an index of 42, which lies beyond the ten start positions 0 to 9.
    sensor.Params = {QStringLiteral("mode=2"), QStringLiteral("TimePerCell=abc"), QStringLiteral("Channel0=0"),
                     QStringLiteral("ZeroPosition1=9"), QStringLiteral("StartPosition=42")};
    const std::vector<tScenarioKey> keys = ScopeScenarioKeys(fm);
    ReadScenarioKeys(keys, sensor);
    EXPECT_EQ(fm.cbMode->currentIndex(), 2) << "keys in any letter case";
    EXPECT_EQ(fm.cbFreq->currentIndex(), 0) << "not a number: the default";
    EXPECT_FALSE(fm.chChannel0->isChecked());
    EXPECT_EQ(fm.cbZeroPosition1->currentIndex(), 9);
    EXPECT_EQ(fm.cbZeroPosition0->currentIndex(), 5);
    EXPECT_TRUE(fm.chDrawZeroLine1->isChecked()) << "missing: the default 1";
    EXPECT_EQ(fm.cbStartupPos->currentIndex(), -1) << "no such item: no selection";
    EXPECT_EQ(fm.cbStartupLevel->currentText(), QStringLiteral("1.5")) << "the level only when its key is there";
    // An empty value still counts as a present key, so the level text is cleared. Without the key
    // the earlier 1.5 stayed.
    sensor.Params << QStringLiteral("StartLevel=");
    ReadScenarioKeys(keys, sensor);
    EXPECT_EQ(fm.cbStartupLevel->currentText(), QString());

    TestDir dir;
    tIniFile ini(dir.Path(QStringLiteral("scn.ini")));
    fm.cbStartupLevel->setEditText(QStringLiteral("300"));
    // Combo boxes are written as indexes, check boxes as 0 or 1 and the level as its text, hence
    // StartLevel=300. The missing selection of the start position goes out as -1.
    WriteScenarioKeys(keys, ini, QStringLiteral("Sensor1_Params"));
    QStringList written;
    for (const auto& [key, value] : ini.SectionPairs(QStringLiteral("Sensor1_Params")))
        written << key + u'=' + value;
    EXPECT_EQ(written, QStringList({"Mode=2", "TimePerCell=0", "StartChannel=0", "StartLevel=300", "StartDrection=0",
                                    "StartPosition=-1", "Channel0=0", "ZeroPosition0=5", "DrawZero0=1",
                                    "DrawChannel0=1", "Channel1=1", "ZeroPosition1=9", "DrawZero1=1",
                                    "DrawChannel1=1"}));
}

// Holds two curves of different length, four points and three, so that an index valid on the first
// channel can fall past the end of the second.
class ScopeReadoutTest : public tUiFixture {
protected:
    ScopeReadoutTest()
    {
        // The read-out keeps the addresses of the line members, so the lines must live as long as
        // it does. The two functions differ, which reveals a raw value or one converted for the
        // wrong channel.
        R.Channels[0] = {&Line0, true, QStringLiteral("U1, B"), [](double y) { return y * 2; }};
        R.Channels[1] = {&Line1, true, QStringLiteral("U2, B"), [](double y) { return y - 1; }};
        R.TriggerTime = 1.0;
    }
    tVectorSeriesView Line0{{0, 0.5, 1, 1.5}, {1, 2, 3, 4}};
    tVectorSeriesView Line1{{0, 0.5, 1}, {10, 20, 30}};
    tScopeReadout R;
    // The plot has to be declared before the marker references, because members are initialised in
    // declaration order and both markers are created by the plot.
    chart::Plot Plot;
    chart::LineMarker& Moving = Plot.addMarker(QStringLiteral("LineMarker0"), chart::Orientation::Vertical,
                                               chart::MarkerRole::Moving);
    chart::LineMarker& Fixed = Plot.addMarker(QStringLiteral("StaticMarker0"), chart::Orientation::Vertical,
                                              chart::MarkerRole::Static);
};

TEST_F(ScopeReadoutTest, ClicksPlaceTheMarkersAndReadEveryActiveChannel)
{
    Fixed.setVisible(false);
    // The click at 1.6 snaps to the nearest point, index 3 at 1.5. With the fixed marker hidden
    // the time counts from the trigger, 1.5 - 1.0 = 0.5, and channel 1 shows 4 * 2 = 8.
    std::optional<tScopeClick> c = ScopeMarkerClick(R, Qt::LeftButton, 1.6, Moving, Fixed);
    ASSERT_TRUE(c);
    EXPECT_EQ(Moving.tag(), 3);
    EXPECT_EQ(Moving.position(), 1.5);
    // The time from the trigger point; channel 2 has no fourth point.
    EXPECT_EQ(c->Label, QStringLiteral("t, мс = 0.5\r\nU1, B = 8\r\nU2, B = 0"));
    EXPECT_EQ(c->Status, QStringLiteral("U1, B = 8\tU2, B = 0"));

    c = ScopeMarkerClick(R, Qt::RightButton, 0.4, Moving, Fixed);
    ASSERT_TRUE(c);
    EXPECT_TRUE(Fixed.visible());
    EXPECT_EQ(Fixed.tag(), 1);
    // The fixed marker lands on 0.5 while the moving one is still at 1.5, so the label gives the
    // distance of 1.0. The status is left unset because a right click reads no channel values.
    EXPECT_EQ(c->Label, QStringLiteral(" t, мс = 1.0"));
    EXPECT_FALSE(c->Status);
    c = ScopeMarkerClick(R, Qt::LeftButton, 0.9, Moving, Fixed);
    // 0.9 snaps to 1, and 1 - 0.5 = 0.5. Counted from the trigger at 1.0 the time would have been
    // 0.0.
    EXPECT_EQ(c->Label.section(u'\r', 0, 0), QStringLiteral("t, мс = 0.5")) << "from the fixed marker";
    EXPECT_FALSE(ScopeMarkerClick(R, Qt::MiddleButton, 0.9, Moving, Fixed));

    // Channel 1 off: channel 2 is the reference, and its item still leads with its tab.
    R.Channels[0].Active = false;
    c = ScopeMarkerClick(R, Qt::LeftButton, 5, Moving, Fixed);
    // A click far to the right of the curve takes its last point, index 2, whose value is 30 - 1 =
    // 29.
    EXPECT_EQ(Moving.tag(), 2);
    EXPECT_EQ(c->Status, QStringLiteral("\tU2, B = 29"));
    R.Channels[1].Line = nullptr;
    EXPECT_FALSE(ScopeMarkerClick(R, Qt::LeftButton, 5, Moving, Fixed)) << "no curve, no read-out";
}

TEST_F(ScopeReadoutTest, ExportRowsCountFromTheTriggerAndEndWithTheReference)
{
    QStringList lines;
    // Index 1 gives 0.5 - 1.0 = -0.5, then 2 * 2 = 4 and 20 - 1 = 19. At index 3 the second
    // channel has run out and leaves an empty field, and index 4 lies past the reference curve, so
    // it adds no row.
    R.Export(lines, QStringLiteral("t, мс\tU1, В\tU2, В"), {1, 2, 3, 4});
    EXPECT_EQ(lines, QStringList({"t, мс\tU1, В\tU2, В", "-0.5\t4\t19", "0.0\t6\t29", "0.5\t8\t"}));
    R.Channels[1].Active = false;
    lines.clear();
    R.Export(lines, QStringLiteral("h"), {0});
    // A channel that is off keeps its tab, so the columns stay in line with the heading.
    EXPECT_EQ(lines, QStringList({"h", "-1.0\t2\t"}));
}

} // namespace
