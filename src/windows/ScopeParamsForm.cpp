#include "windows/ScopeParamsForm.h"
#include "platform/DialogButtons.h"
#include "windows/DialogControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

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
    const int row = grid->rowCount();
    auto* label = new QLabel(caption, first->parentWidget());
    label->setObjectName(QLatin1String(name));
    label->setBuddy(first);
    grid->addWidget(label, row, 0);
    grid->addWidget(first, row, 1);
    grid->addWidget(second, row, 2);
    return label;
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
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint);
    BuildGeneral();
    BuildStartup();
    BuildChannels(GainAndCoupling);

    QHBoxLayout* buttons = OkCancelRow(this, bbOK, bbCancel);
    auto* left = new QVBoxLayout;
    left->addWidget(gbGeneral);
    left->addWidget(gbStartup);
    left->addStretch(1);
    auto* groups = new QHBoxLayout;
    groups->addLayout(left);
    groups->addWidget(gbChannels, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(groups);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void tScopeParamsForm::BuildGeneral()
{
    gbGeneral = MakeGroup(this, "gbGeneral", QStringLiteral(" &Общие "));
    auto* form = new QFormLayout(gbGeneral);
    cbMode = MakeCombo(gbGeneral, "cbMode",
                       {QStringLiteral("АВТО"), QStringLiteral("ЖДУЩИЙ"), QStringLiteral("ОДНОКРАТНЫЙ")}, 0);
    cbFreq = MakeCombo(gbGeneral, "cbFreq",
                       {QStringLiteral("0.1"), QStringLiteral("0.2"), QStringLiteral("0.5"), QStringLiteral("1"),
                        QStringLiteral("2"), QStringLiteral("5"), QStringLiteral("10"), QStringLiteral("20"),
                        QStringLiteral("50"), QStringLiteral("100")},
                       0);
    AddLabelledRow(form, QStringLiteral("&Режим работы :"), cbMode)->setObjectName(QStringLiteral("lbMode"));
    AddLabelledRow(form, QStringLiteral("Р&азвертка, мс/дел :"), cbFreq)->setObjectName(QStringLiteral("lbFreq"));
}

void tScopeParamsForm::BuildStartup()
{
    gbStartup = MakeGroup(this, "gbStartup", QStringLiteral(" &Условия запуска "));
    auto* form = new QFormLayout(gbStartup);
    cbChStartup = MakeCombo(gbStartup, "cbChStartup", {QStringLiteral("Канал №1"), QStringLiteral("Канал №2")}, 0);
    cbStartupLevel = MakeCombo(gbStartup, "cbStartupLevel", {}, -1);
    cbStartupLevel->setEditable(true);
    cbStartupLevel->setInsertPolicy(QComboBox::NoInsert);
    cbStartupLevel->setEditText(QStringLiteral("0"));
    cbSignalType = MakeCombo(gbStartup, "cbSignalType", {QStringLiteral("ВОЗРАСТАНИЕ"), QStringLiteral("УБЫВАНИЕ")}, 0);
    QStringList positions;
    for (int i = 0; i <= 9; ++i)
        positions << QString::number(i);
    cbStartupPos = MakeCombo(gbStartup, "cbStartupPos", positions, 0);
    AddLabelledRow(form, QStringLiteral("&Канал для запуска :"), cbChStartup)->setObjectName(QStringLiteral("lbChStartup"));
    // The unit letter of the level is the Latin B, as the sensors' documents write it.
    AddLabelledRow(form, QStringLiteral("&Уровень запуска, B :"), cbStartupLevel)
        ->setObjectName(QStringLiteral("lbStartupLevel"));
    AddLabelledRow(form, QStringLiteral("&Характер сигнала :"), cbSignalType)->setObjectName(QStringLiteral("lbSignalType"));
    AddLabelledRow(form, QStringLiteral("&Положение на экране :"), cbStartupPos)
        ->setObjectName(QStringLiteral("lbStartupPos"));
}

void tScopeParamsForm::BuildChannels(bool GainAndCoupling)
{
    gbChannels = MakeGroup(this, "gbChannels", QStringLiteral(" &Каналы "));
    auto* grid = new QGridLayout(gbChannels);
    chChannel0 = MakeCheck(gbChannels, "chChannel0", QStringLiteral("Канал №1"));
    chChannel0->setStyleSheet(QStringLiteral("QCheckBox { background: red; }"));
    chChannel1 = MakeCheck(gbChannels, "chChannel1", QStringLiteral("Канал №2"));
    chChannel1->setStyleSheet(QStringLiteral("QCheckBox { background: navy; color: white; }"));
    grid->addWidget(chChannel0, 0, 1);
    grid->addWidget(chChannel1, 0, 2);

    if (GainAndCoupling) {
        const QStringList gains{QStringLiteral("0.3"), QStringLiteral("0.4"), QStringLiteral("1"), QStringLiteral("5"),
                                QStringLiteral("20")};
        cbGain0 = MakeCombo(gbChannels, "cbGain0", gains, 2);
        cbGain1 = MakeCombo(gbChannels, "cbGain1", gains, 2);
        lbFreqChannel = AddChannelRow(grid, "lbFreqChannel", QStringLiteral("&Чувствительность канала, В/дел :"), cbGain0,
                                      cbGain1);
    }
    chDrawSignal0 = MakeCheck(gbChannels, "chDrawSignal0");
    chDrawSignal1 = MakeCheck(gbChannels, "chDrawSignal1");
    AddChannelRow(grid, "lbDrawSignal", QStringLiteral("&Отображение сигнала :"), chDrawSignal0, chDrawSignal1);
    QStringList zeros;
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
                                  {QStringLiteral("Постоянный"), QStringLiteral("Переменнный")}, 0);
        cbSignalType1 = MakeCombo(gbChannels, "cbSignalType1",
                                  {QStringLiteral("Постоянный"), QStringLiteral("Переменный")}, 0);
        lbSignal = AddChannelRow(grid, "lbSignal", QStringLiteral("&Вид  сигнала :"), cbSignalType0, cbSignalType1);
    }
    grid->setRowStretch(grid->rowCount(), 1);
}
