/*
 * Builds the oscilloscope's settings dialog in code and runs it against the current screen. The
 * constructor creates three groups of controls, stacks them above the OK and Cancel buttons and
 * fixes the size to what they need. ExecScopeParams then copies the state of the markers and
 * curves into the display rows, remembers the other choices and shows the dialog. The item order
 * of the lists matters outside this dialog, since ScopeScenarioKeys stores most choices as item
 * indexes.
 */
#include "windows/ScopeParamsForm.h"
#include "platform/Action.h"
#include "platform/ActionList.h"
#include "platform/DialogButtons.h"
#include "platform/chart/LineMarker.h"
#include "platform/chart/Series.h"
#include "windows/DialogControls.h"
#include "windows/RememberedControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Every check box made here starts checked, which agrees with the default of 1 that
// ScopeScenarioKeys gives the channel check boxes.
QCheckBox* MakeCheck(QWidget* parent, const char* name, const QString& caption = QString())
{
    auto* check = new QCheckBox(caption, parent);
    check->setObjectName(QLatin1String(name));
    check->setChecked(true);
    return check;
}

// A row of the channel grid: the caption (its '&' key focusing channel 1's control) and one
// control per channel.
QLabel* AddChannelRow(QGridLayout* grid, const char* name, const QString& caption, QWidget* first, QWidget* second)
{
    // rowCount() is one past the last row in use, so each call appends below the previous one. The
    // channel check boxes must already be in row 0: the first caption then lands in row 1.
    const int row = grid->rowCount();
    // The label gets the same parent as the first control, so both belong to the group whose grid
    // lays them out.
    auto* label = new QLabel(caption, first->parentWidget());
    label->setObjectName(QLatin1String(name));
    label->setBuddy(first);
    grid->addWidget(label, row, 0);
    grid->addWidget(first, row, 1);
    grid->addWidget(second, row, 2);
    return label;
}

// A caption and its field at (row, column pair) of a group's grid; the caption's '&' key
// focuses the field. The groups above the channels lay their rows out in pairs side by side.
void AddGridField(QGridLayout* grid, int row, int pair, const char* name, const QString& caption, QWidget* field)
{
    auto* label = new QLabel(caption, field->parentWidget());
    label->setObjectName(QLatin1String(name));
    label->setBuddy(field);
    // Each pair takes two columns: pair 0 uses 0 and 1, pair 1 uses 2 and 3.
    grid->addWidget(label, row, 2 * pair);
    grid->addWidget(field, row, 2 * pair + 1);
}

// Two captions and two fields a row fill the dialog's width: little room between them.
void CompactGrid(QGridLayout* grid)
{
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setHorizontalSpacing(4);
    // Columns 1 and 3 hold the fields in AddGridField's numbering, so spare width goes to them and
    // not to the captions.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
}

QGroupBox* MakeGroup(QWidget* parent, const char* name, const QString& caption)
{
    auto* group = new QGroupBox(caption, parent);
    group->setObjectName(QLatin1String(name));
    return group;
}

} // namespace

tScopeParamsForm::tScopeParamsForm(QWidget* owner, bool GainAndCoupling) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("Параметры"));
    // With CustomizeWindowHint the title bar is asked for just the parts listed here, and a close
    // button is not among them.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint);
    // The dialog's designed font, 11 pixels high: with the desktop's larger default the captions of
    // two settings side by side no longer fit the oscilloscope's fixed size.
    QFont small = font();
    small.setPixelSize(11);
    setFont(small);
    // The three builders set the group pointers that the layout below takes, so they have to run
    // first.
    BuildGeneral();
    BuildStartup();
    BuildChannels(GainAndCoupling);

    QHBoxLayout* buttons = OkCancelRow(this, bbOK, bbCancel);
    // The groups one below the other, each as wide as the dialog: the channels' row captions are
    // long.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(gbGeneral);
    layout->addWidget(gbStartup);
    // The stretch factor gives the channel group any height left over when SetFixedClientSize
    // makes the dialog taller than its rows need.
    layout->addWidget(gbChannels, 1);
    layout->addLayout(buttons);
    // This constraint holds the dialog at its size hint, so it cannot be resized until
    // SetFixedClientSize lifts it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void tScopeParamsForm::BuildGeneral()
{
    gbGeneral = MakeGroup(this, "gbGeneral", QStringLiteral(" &Общие "));
    auto* grid = new QGridLayout(gbGeneral);
    CompactGrid(grid);
    cbMode = MakeCombo(gbGeneral, "cbMode",
                       {QStringLiteral("АВТО"), QStringLiteral("ЖДУЩИЙ"), QStringLiteral("ОДНОКРАТНЫЙ")}, 0);
    // The index is what the "TimePerCell" key stores: 3 stands for "1" ms per division. Inserting
    // or reordering items would change the meaning of stored settings.
    cbFreq = MakeCombo(gbGeneral, "cbFreq",
                       {QStringLiteral("0.1"), QStringLiteral("0.2"), QStringLiteral("0.5"), QStringLiteral("1"),
                        QStringLiteral("2"), QStringLiteral("5"), QStringLiteral("10"), QStringLiteral("20"),
                        QStringLiteral("50"), QStringLiteral("100")},
                       0);
    AddGridField(grid, 0, 0, "lbMode", QStringLiteral("&Режим работы :"), cbMode);
    AddGridField(grid, 0, 1, "lbFreq", QStringLiteral("Р&азвертка, мс/дел :"), cbFreq);
}

void tScopeParamsForm::BuildStartup()
{
    gbStartup = MakeGroup(this, "gbStartup", QStringLiteral(" &Условия запуска "));
    auto* grid = new QGridLayout(gbStartup);
    CompactGrid(grid);
    cbChStartup = MakeCombo(gbStartup, "cbChStartup", {QStringLiteral("Канал №1"), QStringLiteral("Канал №2")}, 0);
    // The list has no items, hence index -1; the level exists only as edit text. That is why it is
    // stored and remembered as text and not as an index.
    cbStartupLevel = MakeCombo(gbStartup, "cbStartupLevel", {}, -1);
    cbStartupLevel->setEditable(true);
    // Pressing Enter in an editable combo box would otherwise add the typed text to the list.
    cbStartupLevel->setInsertPolicy(QComboBox::NoInsert);
    cbStartupLevel->setEditText(QStringLiteral("0"));
    cbSignalType = MakeCombo(gbStartup, "cbSignalType", {QStringLiteral("ВОЗРАСТАНИЕ"), QStringLiteral("УБЫВАНИЕ")}, 0);
    QStringList positions;
    // Counting from 0 makes each item's index equal to the number it shows.
    for (int i = 0; i <= 9; ++i)
        positions << QString::number(i);
    cbStartupPos = MakeCombo(gbStartup, "cbStartupPos", positions, 0);
    AddGridField(grid, 0, 0, "lbChStartup", QStringLiteral("&Канал для запуска :"), cbChStartup);
    // The unit letter of the level is the Latin B, as the sensors' documents write it.
    AddGridField(grid, 1, 0, "lbStartupLevel", QStringLiteral("&Уровень запуска, B :"), cbStartupLevel);
    AddGridField(grid, 0, 1, "lbSignalType", QStringLiteral("&Характер сигнала :"), cbSignalType);
    AddGridField(grid, 1, 1, "lbStartupPos", QStringLiteral("&Положение на экране :"), cbStartupPos);
}

// Rows appear in the order of the AddChannelRow calls. Without GainAndCoupling the gain and
// coupling pointers and their two labels stay null, so code using them has to allow for that.
void tScopeParamsForm::BuildChannels(bool GainAndCoupling)
{
    gbChannels = MakeGroup(this, "gbChannels", QStringLiteral(" &Каналы "));
    auto* grid = new QGridLayout(gbChannels);
    chChannel0 = MakeCheck(gbChannels, "chChannel0", QStringLiteral("Канал №1"));
    chChannel0->setStyleSheet(QStringLiteral("QCheckBox { background: red; }"));
    chChannel1 = MakeCheck(gbChannels, "chChannel1", QStringLiteral("Канал №2"));
    chChannel1->setStyleSheet(QStringLiteral("QCheckBox { background: navy; color: white; }"));
    // The channel check boxes serve as column headings; column 0 of this row stays empty because
    // the captions stand below it.
    grid->addWidget(chChannel0, 0, 1);
    grid->addWidget(chChannel1, 0, 2);

    if (GainAndCoupling) {
        const QStringList gains{QStringLiteral("0.3"), QStringLiteral("0.4"), QStringLiteral("1"), QStringLiteral("5"),
                                QStringLiteral("20")};
        // Item 2 is "1" V per division, the same item ScopeScenarioKeys uses when the key is
        // missing.
        cbGain0 = MakeCombo(gbChannels, "cbGain0", gains, 2);
        cbGain1 = MakeCombo(gbChannels, "cbGain1", gains, 2);
        lbFreqChannel = AddChannelRow(grid, "lbFreqChannel", QStringLiteral("&Чувствительность канала, В/дел :"), cbGain0,
                                      cbGain1);
    }
    chDrawSignal0 = MakeCheck(gbChannels, "chDrawSignal0");
    chDrawSignal1 = MakeCheck(gbChannels, "chDrawSignal1");
    AddChannelRow(grid, "lbDrawSignal", QStringLiteral("&Отображение сигнала :"), chDrawSignal0, chDrawSignal1);
    QStringList zeros;
    // The values run downwards, so the index is 5 minus the value: "5" is item 0, "0" is item 5
    // and "-2" is item 7. Both lists below therefore start at the centre.
    for (int i = 5; i >= -5; --i)
        zeros << QString::number(i);
    cbZeroPosition0 = MakeCombo(gbChannels, "cbZeroPosition0", zeros, 5);
    cbZeroPosition1 = MakeCombo(gbChannels, "cbZeroPosition1", zeros, 5);
    AddChannelRow(grid, "lbZeroPosition", QStringLiteral("&Положение нулевой линии :"), cbZeroPosition0, cbZeroPosition1);
    chDrawZeroLine0 = MakeCheck(gbChannels, "chDrawZeroLine0");
    chDrawZeroLine1 = MakeCheck(gbChannels, "chDrawZeroLine1");
    AddChannelRow(grid, "lbDrawZeroLine", QStringLiteral("Отображение &нулевой линии :"), chDrawZeroLine0,
                  chDrawZeroLine1);
    if (GainAndCoupling) {
        // Channel 1's item is spelt with three н in the sensors' documents; the window tells the
        // items apart by index, never by text.
        cbSignalType0 = MakeCombo(gbChannels, "cbSignalType0",
                                  {QStringLiteral("Постоянный"), QStringLiteral("Переменный")}, 0);
        cbSignalType1 = MakeCombo(gbChannels, "cbSignalType1",
                                  {QStringLiteral("Постоянный"), QStringLiteral("Переменный")}, 0);
        lbSignal = AddChannelRow(grid, "lbSignal", QStringLiteral("&Вид сигнала :"), cbSignalType0, cbSignalType1);
    }
    // The row after the last one is empty and takes all the spare height, which keeps the real
    // rows together at the top.
    grid->setRowStretch(grid->rowCount(), 1);
}

void tScopeParamsForm::SetFixedClientSize(QSize Size)
{
    // The constructor's SetFixedSize constraint would make the layout impose its own size hint
    // again, so it is replaced before the size is set.
    if (layout())
        layout()->setSizeConstraint(QLayout::SetDefaultConstraint);
    setFixedSize(Size);
}

tAction* AddScopeParamsAction(tActionList& Tools)
{
    return Tools.Add(QStringLiteral("acToolsDumbProperties"), QStringLiteral("&Настройка..."),
                     QStringLiteral("Настройка параметров осциллографа"));
}

// The order matters: the screen's state goes into the controls first, then the values are
// remembered, then the dialog is shown. The display rows are not remembered, because the next
// opening takes them from the screen again wherever it has the marker or curve.
bool ExecScopeParams(tScopeParamsForm& Form, const tScopeScreen& Screen)
{
    QCheckBox* const drawZero[] = {Form.chDrawZeroLine0, Form.chDrawZeroLine1};
    QComboBox* const zeroPosition[] = {Form.cbZeroPosition0, Form.cbZeroPosition1};
    QCheckBox* const drawSignal[] = {Form.chDrawSignal0, Form.chDrawSignal1};
    QCheckBox* const channel[] = {Form.chChannel0, Form.chChannel1};
    for (size_t c = 0; c < 2; ++c) {
        // A channel without a zero line leaves its two controls as they were; the curve below is
        // tested separately.
        if (const chart::LineMarker* zero = Screen.ZeroLines[c]) {
            drawZero[c]->setChecked(zero->visible());
            // Calling an empty std::function throws, so a screen without the conversion leaves the
            // list's selection alone.
            if (Screen.ZeroItem)
                zeroPosition[c]->setCurrentIndex(Screen.ZeroItem(zero->position()));
        }
        if (const chart::Series* line = Screen.Lines[c]) {
            // Two separate properties of the curve are read: whether its line is visible sets the
            // drawing box, and whether the series is shown sets the channel box.
            drawSignal[c]->setChecked(line->lineVisible());
            channel[c]->setChecked(line->shown());
        }
    }
    tRememberedControls kept;
    // The coupling and gain controls are null in a dialog built without those rows, and Index
    // skips null controls, so no test is needed here.
    kept.Index(Form.cbSignalType0).Index(Form.cbSignalType1).Index(Form.cbGain0).Index(Form.cbGain1);
    kept.Index(Form.cbMode).Index(Form.cbSignalType).Index(Form.cbChStartup).Index(Form.cbStartupPos).Index(Form.cbFreq);
    kept.Text(Form.cbStartupLevel);
    return kept.ExecDialog(Form);
}
