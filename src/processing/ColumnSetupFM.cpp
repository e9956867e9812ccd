/*
 * Edits one table column whose definition is a set of Field<n>_ lines in a string list. LoadColumn
 * spreads those lines over the controls, and SaveColumn writes the controls back. Footers take a
 * detour: one combo and one edit serve all of them, so the values of every footer live in
 * FFooterKeys, and the radio buttons choose which one is shown. The footer handlers write each
 * change to that list at once, and SaveColumn puts the column's prefix back on its entries. The
 * spinner, the number of buttons and the FooterCount entry have to move together.
 */
#include "processing/ColumnSetupFM.h"

#include "platform/DialogButtons.h"
#include "processing/ProcessTables.h"
#include "processing/ProcessTemplate.h"
#include "processing/SensorFieldFM.h"
#include "processing/StepSpinBox.h"
#include "services/Guarded.h"
#include "services/Settings.h"
#include "services/UiPrompts.h"
#include "windows/DialogControls.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

const QString kDefaultFormat = QStringLiteral("0.000");
// The two type words stored for a footer; they belong to items 0 and 1 of cbFooterType, so the
// item order there must match.
const QString kAverage = QStringLiteral("AVG");
const QString kDeviation = QStringLiteral("ERR_SQR");

// FieldKey(2, "Name") gives "Field2_Name"; an empty rest gives the bare prefix "Field2_", which
// LoadColumn uses to pick out a column's lines.
QString FieldKey(int n, const QString& rest)
{
    return QStringLiteral("Field%1_").arg(n) + rest;
}

QCheckBox* MakeCheck(QWidget* parent, const char* name, const QString& caption, bool ticked)
{
    auto* check = new QCheckBox(caption, parent);
    check->setObjectName(QLatin1String(name));
    check->setChecked(ticked);
    return check;
}

} // namespace

void SetWhite(QWidget& control, bool white)
{
    // Both colours come from the style's standard palette rather than the control's own, so
    // switching back and forth always ends on the same two colours.
    control.setEnabled(white);
    QPalette palette = control.palette();
    palette.setColor(QPalette::Base, white ? control.style()->standardPalette().color(QPalette::Base)
                                           : control.style()->standardPalette().color(QPalette::Button));
    control.setPalette(palette);
}

tRadioGroup::tRadioGroup(QWidget* parent, const QString& name, const QString& caption)
    : QGroupBox(caption, parent), FButtons(new QButtonGroup(this))
{
    setObjectName(name);
    // TfmColumnSetup casts this layout to QVBoxLayout to put the footer's type and format under
    // the buttons, so its class must stay as it is.
    auto* layout = new QVBoxLayout(this);
    FRow = new QHBoxLayout;
    // The stretch stays the last item of the row: AddItem inserts before it, which keeps the
    // buttons packed to the left.
    FRow->addStretch(1);
    layout->addLayout(FRow);
    // OnClick is looked up at the moment of the click, so it may be assigned after construction or
    // left empty. buttonClicked is not emitted by setChecked, which is why SetItemIndex runs no
    // handler.
    connect(FButtons, &QButtonGroup::buttonClicked, this, GuardedSlot([this] {
                if (OnClick)
                    OnClick();
            }));
}

int tRadioGroup::Count() const { return int(FButtons->buttons().size()); }

QRadioButton* tRadioGroup::Item(int index) const { return qobject_cast<QRadioButton*>(FButtons->button(index)); }

void tRadioGroup::AddItem(const QString& text)
{
    auto* button = new QRadioButton(text, this);
    // The id is the count before adding, so ids run 0, 1, 2 without gaps. Item and ItemIndex rely
    // on that, and removing only from the end keeps it true.
    FButtons->addButton(button, Count());
    FRow->insertWidget(FRow->count() - 1, button);
}

void tRadioGroup::RemoveLast()
{
    // In an empty group this asks for id -1, which no button has, and nothing happens.
    if (QRadioButton* last = Item(Count() - 1)) {
        FButtons->removeButton(last);
        // Deleting the widget also takes it out of the row's layout.
        delete last;
    }
}

void tRadioGroup::Clear()
{
    while (Count() > 0)
        RemoveLast();
}

int tRadioGroup::ItemIndex() const { return FButtons->checkedId(); }

void tRadioGroup::SetItemIndex(int index)
{
    if (QRadioButton* button = Item(index)) {
        button->setChecked(true);
        return;
    }
    // No button left checked: the group has to let go of its exclusive hold for a moment.
    if (QAbstractButton* checked = FButtons->checkedButton()) {
        FButtons->setExclusive(false);
        checked->setChecked(false);
        FButtons->setExclusive(true);
    }
}

TfmColumnSetup::TfmColumnSetup(IMainServices* mainServices, QWidget* owner) : QDialog(owner), FMain(mainServices)
{
    setObjectName(QStringLiteral("fmColumnSetup"));
    setWindowTitle(QStringLiteral("Создание столбца"));
    auto* group = new QGroupBox(QStringLiteral("Столбец"), this);
    cbColumnType = MakeCombo(group, "cbColumnType",
                             {QStringLiteral("Номер"), QStringLiteral("Поле для ввода"),
                              QStringLiteral("Значение от датчика"), QStringLiteral("Формула"),
                              QStringLiteral("Изображение с камеры")},
                             Input);
    lbeCaption = MakeEdit(group, "lbeCaption");
    lbeName = MakeEdit(group, "lbeName");
    lbeName->setMinimumSize(320, 2 * lbeName->sizeHint().height());
    lbeFormat = MakeEdit(group, "lbeFormat", kDefaultFormat);
    chReadOnly = MakeCheck(group, "chReadOnly", QStringLiteral("Только для чтения"), false);
    chVisible = MakeCheck(group, "chVisible", QStringLiteral("Столбец видимый"), true);
    udFooters = new tStepSpinBox(group, QStringLiteral("udFooters"), 0, 5, 0);
    udFooters->setMaximumWidth(60);
    rgbFooters = new tRadioGroup(group, QStringLiteral("rgbFooters"), QStringLiteral("Колонтитул"));
    cbFooterType = MakeCombo(rgbFooters, "cbFooterType", {QStringLiteral("Среднее"), QStringLiteral("СКО")}, 0);
    lbeFooterFormat = MakeEdit(rgbFooters, "lbeFooterFormat", kDefaultFormat);
    // A new dialog has no footers, so there is nothing yet for the type and format to belong to.
    SetFooterEditing(false);

    auto* form = new QFormLayout;
    form->addRow(cbColumnType);
    AddLabelledRow(form, QStringLiteral("Заголовок: "), lbeCaption);
    AddLabelledRow(form, QStringLiteral("&Значение :"), lbeName);
    AddLabelledRow(form, QStringLiteral("&Формат :"), lbeFormat);
    auto* checks = new QHBoxLayout;
    checks->addWidget(chReadOnly);
    checks->addWidget(chVisible);
    checks->addStretch(1);
    form->addRow(checks);
    AddLabelledRow(form, QStringLiteral("Нижних колонтитулов :"), udFooters);
    auto* footerForm = new QFormLayout;
    footerForm->addRow(cbFooterType);
    AddLabelledRow(footerForm, QStringLiteral("&Формат :"), lbeFooterFormat);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addLayout(form);
    groupLayout->addWidget(rgbFooters);
    // The footer's type and format sit under its radio buttons, inside the group.
    static_cast<QVBoxLayout*>(rgbFooters->layout())->addLayout(footerForm);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(OkCancelRow(this, bbOk, bbCancel));
    bbOk->setObjectName(QStringLiteral("bbOk"));
    // The direct link from OK to accept is cut so that closing goes through bbOkClick, which can
    // refuse a blank name.
    disconnect(bbOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(bbOk, &QPushButton::clicked, this, GuardedSlot([this] { bbOkClick(); }));
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // activated and textEdited come only from the user, unlike the signals for changes made by
    // code. LoadColumn can therefore set the kind without resetting the format or opening the
    // sensor dialog, and rgbFootersClick can show a format without writing it back.
    connect(cbColumnType, &QComboBox::activated, this, GuardedSlot([this] { cbColumnTypeChange(); }));
    connect(cbFooterType, &QComboBox::activated, this, GuardedSlot([this] { cbFooterTypeChange(); }));
    connect(lbeFooterFormat, &QLineEdit::textEdited, this, GuardedSlot([this] { lbeFooterFormatChange(); }));
    udFooters->OnStep = [this](int from, int to) { udFootersChangingEx(from, to); };
    rgbFooters->OnClick = [this] { rgbFootersClick(); };
}

QString TfmColumnSetup::FooterKey(int j, const char* suffix)
{
    // Footers are numbered from 0 while the button captions start at 1: the button "1" edits
    // Footer0_Type and Footer0_DisplayFormat.
    return QStringLiteral("Footer%1_").arg(j) + QLatin1String(suffix);
}

void TfmColumnSetup::SetFooterEditing(bool on)
{
    SetWhite(*cbFooterType, on);
    SetWhite(*lbeFooterFormat, on);
}

void TfmColumnSetup::cbColumnTypeChange()
{
    // The kind chosen before may have greyed these edits, so both are opened first and the cases
    // below close what their kind fixes.
    SetWhite(*lbeFormat, true);
    SetWhite(*lbeName, true);
    switch (cbColumnType->currentIndex()) {
    case Number:
        lbeFormat->setText(QStringLiteral("0"));
        break;
    case Input:
    case Formula:
        lbeFormat->setText(kDefaultFormat);
        break;
    case CameraPicture:
        lbeFormat->clear();
        // A camera column has a fixed name and no number format, so neither can be typed.
        lbeName->setText(QStringLiteral("_Camera_Photo"));
        SetWhite(*lbeFormat, false);
        SetWhite(*lbeName, false);
        break;
    case Sensor: {
        lbeFormat->setText(kDefaultFormat);
        TfmSensor sensor(FMain, this);
        if (Prompts().ExecDialog(sensor) == QDialog::Accepted) {
            lbeName->setText(sensor.GetColumnName());
            // The name now stands for the sensor chosen in the dialog, so it is closed to typing
            // until another kind is picked.
            SetWhite(*lbeName, false);
        } else {
            // Back to a plain input column; picking the kind by code runs no handler.
            cbColumnType->setCurrentIndex(Input);
        }
        break;
    }
    default:
        break;
    }
}

void TfmColumnSetup::udFootersChangingEx(int from, int to)
{
    // One button is added or removed per call, so the steps must be by one. From 0 to 1 adds the
    // button "1" at index 0, selects it and lets rgbFootersClick store Footer0_Type=AVG and
    // Footer0_DisplayFormat=0.000.
    if (to > from) {
        rgbFooters->AddItem(QString::number(to));
        rgbFooters->SetItemIndex(rgbFooters->Count() - 1);
        SetFooterEditing(true);
        // Selecting by code runs no handler, so the footer's values have to be shown by an
        // explicit call.
        rgbFootersClick();
    } else {
        // Only the button goes. The footer's type and format stay in FFooterKeys, so stepping up
        // again brings them back instead of the defaults.
        rgbFooters->RemoveLast();
        if (to > 0) {
            rgbFooters->SetItemIndex(rgbFooters->Count() - 1);
            rgbFootersClick();
        } else {
            SetFooterEditing(false);
        }
    }
    // Keeps the stored count level with the spinner; SaveColumn writes this entry after the
    // spinner's text, so a stale one would win.
    SetListValue(FFooterKeys, QStringLiteral("FooterCount"), QString::number(to));
}

void TfmColumnSetup::rgbFootersClick()
{
    const int j = rgbFooters->ItemIndex();
    if (j < 0)
        return;
    // Shows the selected footer and fills in what it lacks, so a footer that was once selected has
    // both a type and a format. A type other than ERR_SQR is shown as the average, but the stored
    // word changes only if it was empty or the user picks another.
    const QString type = ListValue(FFooterKeys, FooterKey(j, "Type"));
    const bool deviation = type.compare(kDeviation, Qt::CaseInsensitive) == 0;
    cbFooterType->setCurrentIndex(deviation ? 1 : 0);
    if (type.isEmpty())
        SetListValue(FFooterKeys, FooterKey(j, "Type"), kAverage);
    QString format = ListValue(FFooterKeys, FooterKey(j, "DisplayFormat"));
    if (format.isEmpty()) {
        format = kDefaultFormat;
        SetListValue(FFooterKeys, FooterKey(j, "DisplayFormat"), format);
    }
    lbeFooterFormat->setText(format);
}

void TfmColumnSetup::cbFooterTypeChange()
{
    // Stored at once because the combo is shared: selecting another footer overwrites what it
    // shows.
    const int j = rgbFooters->ItemIndex();
    if (j >= 0)
        SetListValue(FFooterKeys, FooterKey(j, "Type"), cbFooterType->currentIndex() == 1 ? kDeviation : kAverage);
}

void TfmColumnSetup::lbeFooterFormatChange()
{
    // If the user empties the format, the next selection of this footer brings the default back,
    // since rgbFootersClick takes an empty format as absent.
    const int j = rgbFooters->ItemIndex();
    if (j >= 0)
        SetListValue(FFooterKeys, FooterKey(j, "DisplayFormat"), lbeFooterFormat->text());
}

void TfmColumnSetup::LoadColumn(int n, const QStringList* list)
{
    if (n < 0 || !list)
        return;
    const QStringList& keys = *list;
    lbeName->setText(ListValue(keys, FieldKey(n, QStringLiteral("Name"))));
    const QString type = ListValue(keys, FieldKey(n, QStringLiteral("Type"))).toUpper();
    // Sensor and input columns come back as formulas: their names say everything the table needs.
    cbColumnType->setCurrentIndex(type == QLatin1String("AUTOINC") ? Number
                                  : type == QLatin1String("BLOB")  ? CameraPicture
                                                                   : Formula);
    lbeFormat->setText(ListValue(keys, FieldKey(n, QStringLiteral("DisplayFormat"))));
    lbeCaption->setText(ListValue(keys, FieldKey(n, QStringLiteral("DisplayLabel"))));
    chReadOnly->setChecked(ReadFlag(keys, FieldKey(n, QStringLiteral("ReadOnly"))));
    chVisible->setChecked(ReadFlag(keys, FieldKey(n, QStringLiteral("Visible"))));

    const QString countKey = FieldKey(n, QStringLiteral("FooterCount"));
    const int count = CappedCount(ReadInt(keys, countKey, 0), kMaxTemplateCount, countKey);
    udFooters->SetPosition(count);
    rgbFooters->Clear();
    // A hand-written count above the spinner's range keeps its keys, but only the footers the
    // spinner can reach get a button.
    for (int j = 1; j <= std::min(count, udFooters->maximum()); ++j)
        rgbFooters->AddItem(QString::number(j));

    // The list must be filled before a footer is selected below: rgbFootersClick reads it and
    // would otherwise write defaults for values that the column does have.
    FFooterKeys.clear();
    // The closing underscore keeps columns apart: "Field1_" does not match "Field10_Footer0_Type".
    // From "Field1_Footer0_Type" the entry "Footer0_Type" is kept.
    const QString prefix = FieldKey(n, QString());
    for (const QString& line : keys) {
        const QString name = SettingName(line);
        if (name.startsWith(prefix, Qt::CaseInsensitive)
            && name.mid(prefix.size()).startsWith(QLatin1String("Footer"), Qt::CaseInsensitive))
            SetListValue(FFooterKeys, name.mid(prefix.size()), SettingValue(line));
    }
    if (count > 0) {
        rgbFooters->SetItemIndex(0);
        rgbFootersClick();
        SetFooterEditing(true);
    }
}

void TfmColumnSetup::SaveColumn(int n, QStringList* list) const
{
    if (n < 0 || !list)
        return;
    QStringList& keys = *list;
    const int kind = cbColumnType->currentIndex();
    SetListValue(keys, FieldKey(n, QStringLiteral("Name")), lbeName->text());
    // Input, sensor and formula columns are all stored as Float, so the difference between them is
    // not kept.
    SetListValue(keys, FieldKey(n, QStringLiteral("Type")),
                 kind == Number          ? QStringLiteral("Autoinc")
                 : kind == CameraPicture ? QStringLiteral("Blob")
                                         : QStringLiteral("Float"));
    SetListValue(keys, FieldKey(n, QStringLiteral("DisplayFormat")), lbeFormat->text());
    SetListValue(keys, FieldKey(n, QStringLiteral("DisplayLabel")), lbeCaption->text());
    const auto word = [](bool on) { return on ? QStringLiteral("True") : QStringLiteral("False"); };
    SetListValue(keys, FieldKey(n, QStringLiteral("ReadOnly")), word(chReadOnly->isChecked()));
    SetListValue(keys, FieldKey(n, QStringLiteral("Visible")), word(chVisible->isChecked()));
    SetListValue(keys, FieldKey(n, QStringLiteral("FooterCount")), udFooters->text());
    // Runs after the line above on purpose: a FooterCount in this list replaces the spinner's
    // text, so a loaded count beyond the spinner's range survives until the user steps it.
    for (const QString& line : FFooterKeys)
        SetListValue(keys, FieldKey(n, SettingName(line)), SettingValue(line));
}

void TfmColumnSetup::bbOkClick()
{
    // Blanks alone count as no name, but the text itself is not trimmed. Accepting writes nothing
    // to a definition list; that takes a call to SaveColumn.
    if (lbeName->text().trimmed().isEmpty()) {
        Prompts().Warning(QStringLiteral("Заполните значение принимаемое столбцом."));
        lbeName->setFocus();
        return;
    }
    accept();
}
