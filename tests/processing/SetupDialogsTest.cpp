/*
 * Drives the set-up dialogs for a table column and for a chart's functions, and checks the
 * template keys they read and write. A test loads or edits a dialog through its own widgets, saves
 * into a string list and compares the keys. Dialogs and messages that open on the way are answered
 * by a script, which must be queued before the step that opens them. Signals that Qt sends only
 * for user input are emitted by hand after a widget is set from code.
 */
#include "processing/ChooseFunctionsFM.h"
#include "processing/ColumnSetupFM.h"
#include "processing/CheckList.h"
#include "processing/SensorFieldFM.h"
#include "processing/StepSpinBox.h"
#include "services/Settings.h"
#include "support/CameraProbe.h"
#include "support/WindowProbe.h"
#include "windows/CameraWindow.h"
#include "windows/MDIFM.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

namespace {

// Setting the index from code does not emit activated, which Qt keeps for a choice made by the
// user, so it is sent here to trigger the dialog's reaction.
void Pick(QComboBox* combo, int index)
{
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

// The Field<n>_ keys of a list, without their prefix.
QStringList ColumnKeys(const QStringList& list, int n)
{
    QStringList keys;
    // The underscore belongs to the prefix: without it, column 1 would also collect the keys of
    // column 10.
    const QString prefix = QStringLiteral("Field%1_").arg(n);
    for (const QString& line : list)
        if (line.startsWith(prefix))
            keys << line.mid(prefix.size());
    return keys;
}

class ColumnSetupTest : public tWindowTest {
protected:
    TfmColumnSetup Dialog{&Main};
};

TEST_F(ColumnSetupTest, ANewColumnWritesTheDesignDefaults)
{
    EXPECT_EQ(Dialog.windowTitle(), QStringLiteral("Создание столбца"));
    EXPECT_EQ(Dialog.cbColumnType->currentText(), QStringLiteral("Поле для ввода"));
    EXPECT_FALSE(Dialog.cbFooterType->isEnabled());
    Dialog.lbeName->setText(QStringLiteral("h"));
    // The key the dialog does not edit, DefaultExpression, must survive the save. The dialog's own
    // seven keys are added after it.
    QStringList list{QStringLiteral("FieldCount=4"), QStringLiteral("Field3_DefaultExpression=0")};
    Dialog.SaveColumn(3, &list);
    EXPECT_EQ(ColumnKeys(list, 3), (QStringList{"DefaultExpression=0", "Name=h", "Type=Float", "DisplayFormat=0.000",
                                                "DisplayLabel=", "ReadOnly=False", "Visible=True", "FooterCount=0"}));
    // A negative column number and a null list are ignored. The size of 9 is FieldCount plus the
    // eight keys of column 3.
    Dialog.SaveColumn(-1, &list);
    Dialog.SaveColumn(0, nullptr);
    EXPECT_EQ(list.size(), 9);
}

TEST_F(ColumnSetupTest, ASensorColumnIsNamedByTheChosenWindowAndReading)
{
    TfmMeasureMDI* sensor = Open(0, QStringLiteral("Q717"));
    tCameraProbe camera(&Main);
    // The order of the open windows is the order of the sensor list, so item 0 is Q717 and item 1
    // the camera.
    Main.Mdi = {sensor, &camera};
    const struct {
        int item;
        const char* reading;
        const char* name;
    } cases[] = {{0, "rbData", "_Q717"}, {0, "rbTime", "_T_Q717"}, {0, "rbAmp", "_AMP_Q717"},
                 {1, "rbData", "_Camera"}, {1, "rbTime", "_T_Camera"}, {1, "rbAmp", "_AMP_Camera"}};
    for (const auto& c : cases) {
        QStringList offered;
        // Runs inside the Pick below, while the sensor dialog is open. Capturing by reference is
        // fine, since that happens before this pass of the loop ends.
        Prompts.AnswerDialog([&](QDialog& d) {
            auto& s = static_cast<TfmSensor&>(d);
            offered = ComboItems(s.cbSensor);
            EXPECT_EQ(s.cbSensor->currentIndex(), 0);
            s.cbSensor->setCurrentIndex(c.item);
            d.findChild<QRadioButton*>(QLatin1String(c.reading))->setChecked(true);
            return int(QDialog::Accepted);
        });
        Pick(Dialog.cbColumnType, TfmColumnSetup::Sensor);
        EXPECT_EQ(offered, (QStringList{"Q717", "Camera"}));
        EXPECT_EQ(Dialog.lbeName->text(), QLatin1String(c.name));
        EXPECT_FALSE(Dialog.lbeName->isEnabled());
        EXPECT_EQ(Dialog.lbeFormat->text(), QStringLiteral("0.000"));
    }

    // With no window open the name is the bare prefix.
    Main.Mdi.clear();
    // The prefix comes from the chosen reading alone, so the name ends right after _AMP_.
    Prompts.AnswerDialog([](QDialog& d) {
        d.findChild<QRadioButton*>(QStringLiteral("rbAmp"))->setChecked(true);
        return int(QDialog::Accepted);
    });
    Pick(Dialog.cbColumnType, TfmColumnSetup::Sensor);
    EXPECT_EQ(Dialog.lbeName->text(), QStringLiteral("_AMP_"));
}

TEST_F(ColumnSetupTest, KindChangesSetNameAndFormat)
{
    Pick(Dialog.cbColumnType, TfmColumnSetup::CameraPicture);
    EXPECT_EQ(Dialog.lbeName->text(), QStringLiteral("_Camera_Photo"));
    EXPECT_EQ(Dialog.lbeFormat->text(), QString());
    EXPECT_FALSE(Dialog.lbeName->isEnabled());
    EXPECT_FALSE(Dialog.lbeFormat->isEnabled());
    QStringList list;
    Dialog.SaveColumn(0, &list);
    EXPECT_EQ(ListValue(list, QStringLiteral("Field0_Type")), QStringLiteral("Blob"));

    // The fixed camera name gives way to an editable one, and saving again into the same list
    // replaces the earlier Blob.
    Pick(Dialog.cbColumnType, TfmColumnSetup::Number);
    EXPECT_EQ(Dialog.lbeFormat->text(), QStringLiteral("0"));
    EXPECT_TRUE(Dialog.lbeName->isEnabled());
    Dialog.SaveColumn(0, &list);
    EXPECT_EQ(ListValue(list, QStringLiteral("Field0_Type")), QStringLiteral("Autoinc"));

    // Cancelling the sensor choice does not return to Number, the kind chosen before, but to an
    // input column with its default format.
    Prompts.AnswerDialog(QDialog::Rejected);
    Pick(Dialog.cbColumnType, TfmColumnSetup::Sensor);
    EXPECT_EQ(Dialog.cbColumnType->currentText(), QStringLiteral("Поле для ввода"));
    EXPECT_EQ(Dialog.lbeFormat->text(), QStringLiteral("0.000"));
    EXPECT_TRUE(Dialog.lbeName->isEnabled());
}

TEST_F(ColumnSetupTest, FootersAreAddedAndRemovedByTheSpinner)
{
    Dialog.lbeName->setText(QStringLiteral("x"));
    // The spinner stops at 0 here and at 5 further down, where seven steps up still leave five
    // footers.
    Dialog.udFooters->stepBy(-1);
    EXPECT_EQ(Dialog.udFooters->value(), 0);
    Dialog.udFooters->stepBy(1);
    Dialog.udFooters->stepBy(1);
    EXPECT_EQ(Dialog.rgbFooters->Count(), 2);
    EXPECT_EQ(Dialog.rgbFooters->ItemIndex(), 1);
    EXPECT_TRUE(Dialog.cbFooterType->isEnabled());
    QStringList list;
    Dialog.SaveColumn(0, &list);
    // The first six keys, Name to Visible, are skipped, leaving the footer keys. A new footer
    // starts as an average with the format 0.000.
    EXPECT_EQ(ColumnKeys(list, 0).mid(6), (QStringList{"FooterCount=2", "Footer0_Type=AVG", "Footer0_DisplayFormat=0.000",
                                                        "Footer1_Type=AVG", "Footer1_DisplayFormat=0.000"}));

    // The second footer becomes a deviation with its own format; going down to one keeps its keys.
    Pick(Dialog.cbFooterType, 1);
    Dialog.lbeFooterFormat->setText(QStringLiteral("0.0"));
    // setText does not emit textEdited, so it is sent by hand to make the dialog store the format
    // for the selected footer.
    emit Dialog.lbeFooterFormat->textEdited(QStringLiteral("0.0"));
    Dialog.udFooters->stepBy(-1);
    EXPECT_EQ(Dialog.rgbFooters->Count(), 1);
    EXPECT_EQ(Dialog.cbFooterType->currentText(), QStringLiteral("Среднее")) << "the first footer is shown";
    Dialog.SaveColumn(0, &list);
    EXPECT_EQ(ListValue(list, QStringLiteral("Field0_FooterCount")), QStringLiteral("1"));
    // Lowering the count leaves the keys of footer 1 in place. That is how its deviation type
    // comes back when the footers are added again below.
    EXPECT_EQ(ListValue(list, QStringLiteral("Field0_Footer1_Type")), QStringLiteral("ERR_SQR"));
    EXPECT_EQ(ListValue(list, QStringLiteral("Field0_Footer1_DisplayFormat")), QStringLiteral("0.0"));

    Dialog.udFooters->stepBy(-1);
    EXPECT_FALSE(Dialog.cbFooterType->isEnabled());
    for (int i = 0; i < 7; ++i)
        Dialog.udFooters->stepBy(1);
    EXPECT_EQ(Dialog.rgbFooters->Count(), 5);
    Dialog.rgbFooters->Item(1)->click();
    EXPECT_EQ(Dialog.cbFooterType->currentText(), QStringLiteral("СКО")) << "footer 2 kept its type";
}

TEST_F(ColumnSetupTest, LoadingAColumnShowsItsKindAndFooters)
{
    // Column 1 has no Visible key, so its box must end up clear. The Field10_ entry checks that a
    // longer number starting with 1 is not taken for column 1.
    const QStringList list{"Field1_Name=_T_Q717",        "Field1_Type=Float",
                           "Field1_DisplayLabel=t",      "Field1_ReadOnly=true",
                           "Field1_FooterCount=2",       "Field1_Footer1_Type=ERR_SQR",
                           "Field1_Footer0_Value=x",     "Field2_Name=n",
                           "Field2_Type=STRING",         "Field10_FooterCount=4"};
    Dialog.LoadColumn(1, &list);
    EXPECT_EQ(Dialog.cbColumnType->currentText(), QStringLiteral("Формула"));
    EXPECT_TRUE(Dialog.lbeName->isEnabled());
    EXPECT_EQ(Dialog.lbeName->text(), QStringLiteral("_T_Q717"));
    EXPECT_TRUE(Dialog.chReadOnly->isChecked());
    EXPECT_FALSE(Dialog.chVisible->isChecked());
    EXPECT_EQ(Dialog.udFooters->value(), 2);
    EXPECT_EQ(Dialog.rgbFooters->Count(), 2);
    EXPECT_EQ(Dialog.rgbFooters->ItemIndex(), 0);
    EXPECT_TRUE(Dialog.lbeFooterFormat->isEnabled());
    // Loaded keys keep their order. Footer 0 is the one shown and lacks a type and a format, so
    // the defaults are added at the end; footer 1, not shown, gets no format.
    EXPECT_EQ(Dialog.FFooterKeys, (QStringList{"FooterCount=2", "Footer1_Type=ERR_SQR", "Footer0_Value=x",
                                               "Footer0_Type=AVG", "Footer0_DisplayFormat=0.000"}));

    // Sensor and input columns come back as formulas, and any other type word is saved as Float.
    const struct {
        const char* type;
        const char* kind;
        const char* saved;
    } cases[] = {{"STRING", "Формула", "Float"},
                 {"integer", "Формула", "Float"},
                 {"Autoinc", "Номер", "Autoinc"},
                 {"BLOB", "Изображение с камеры", "Blob"}};
    for (const auto& c : cases) {
        QStringList keys{QStringLiteral("Field0_Name=v"), QStringLiteral("Field0_Type=") + QLatin1String(c.type)};
        // A new dialog for each case, so nothing carries over from the column loaded before.
        TfmColumnSetup d(&Main);
        d.LoadColumn(0, &keys);
        EXPECT_EQ(d.cbColumnType->currentText(), QString::fromUtf8(c.kind)) << c.type;
        d.SaveColumn(0, &keys);
        EXPECT_EQ(ListValue(keys, QStringLiteral("Field0_Type")), QLatin1String(c.saved)) << c.type;
        EXPECT_EQ(ListValue(keys, QStringLiteral("Field0_Name")), QStringLiteral("v")) << c.type;
    }
}

TEST_F(ColumnSetupTest, OkRefusesAColumnWithoutName)
{
    // The queued answer closes the warning that the click brings up; the dialog itself must stay
    // unaccepted until a name is typed.
    Prompts.AnswerMessage(mbOK);
    Dialog.bbOk->click();
    ASSERT_EQ(Prompts.Records().size(), 1);
    EXPECT_EQ(Prompts.Records()[0].Text, QStringLiteral("Заполните значение принимаемое столбцом."));
    EXPECT_EQ(Prompts.Records()[0].CaptionId, 20001);
    EXPECT_EQ(Prompts.Records()[0].Kind, tMsgKind::Warning);
    EXPECT_NE(Dialog.result(), QDialog::Accepted);
    Dialog.lbeName->setText(QStringLiteral(":a*2"));
    Dialog.bbOk->click();
    EXPECT_EQ(Dialog.result(), QDialog::Accepted);
}

class ChooseFunctionsTest : public tUiFixture {
protected:
    TfmChooseFunctions Dialog;
};

TEST_F(ChooseFunctionsTest, FunctionsLoadByNameAndSaveInItemOrder)
{
    EXPECT_EQ(Dialog.chFuncView->count(), 7);
    EXPECT_EQ(Dialog.chFuncView->item(0)->text(), QStringLiteral("<Собственная>"));
    // Items 2 and 4 stand for Y=A·X and Y=B, so saving swaps the two. Function2 lies beyond the
    // count of 2: it is neither ticked nor removed.
    QStringList keys{"FunctionCount=2", "Function0=Y=B", "Function1=Y=A·X", "Function2=Y=A·X^2"};
    Dialog.LoadFunctions(keys);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(IsTicked(*Dialog.chFuncView, i), i == 2 || i == 4) << i;
    Dialog.SaveFunctions(keys);
    EXPECT_EQ(keys, (QStringList{"FunctionCount=2", "Function0=Y=A·X", "Function1=Y=B", "Function2=Y=A·X^2"}));
}

TEST_F(ChooseFunctionsTest, TemplateFunctionsAndTheOwnItemAreNotWritten)
{
    // Written with an asterisk, the function matches no list item, so nothing is ticked. Item 0 is
    // then ticked by hand to show that it is not saved either, and the count falls to 0.
    QStringList keys{"FunctionCount=1", "Function0=Y=A*X", "Function0_Func=:A*X"};
    Dialog.LoadFunctions(keys);
    SetTicked(*Dialog.chFuncView, 0, true);
    for (int i = 1; i < 7; ++i)
        EXPECT_FALSE(IsTicked(*Dialog.chFuncView, i)) << i;
    Dialog.SaveFunctions(keys);
    EXPECT_EQ(ListValue(keys, QStringLiteral("FunctionCount")), QStringLiteral("0"));
    EXPECT_EQ(ListValue(keys, QStringLiteral("Function0")), QStringLiteral("Y=A*X")) << "beyond the count";
}

} // namespace
