/*
 * Builds the settings dialog in code: a trigger group and a channel group side by side, with the
 * button row beneath. The controls are public members, so values go in and out through them
 * directly. The one piece of behaviour is cbStartChannelChange, which ties the level edit to the
 * chosen trigger channel.
 */
#include "sensors/decimal/O753_ParamsFM.h"
#include "platform/DialogButtons.h"
#include "windows/DialogControls.h"
#include "platform/Guard.h"

#include <QApplication>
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

TfmO753_Params::TfmO753_Params(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("fmO753_Params"));
    setWindowTitle(QStringLiteral("Настройки осциллографа"));
    setWindowIcon(QApplication::windowIcon());
    // CustomizeWindowHint drops the default title bar set, so only the hints listed here are asked
    // for; a close button is not among them.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint);

    auto* trigger = new QGroupBox(this);
    auto* triggerForm = new QFormLayout(trigger);
    cbStartChannel = MakeCombo(trigger, "cbStartChannel",
                               {QStringLiteral("Канал 0"), QStringLiteral("Канал 1"), QStringLiteral("<Нет>")}, 2);
    lbeStartLevel = MakeEdit(trigger, "lbeStartLevel");
    cbDirection = MakeCombo(trigger, "cbDirection", {QStringLiteral("Вверх"), QStringLiteral("Вниз")}, 0);
    lbePacketSize = MakeEdit(trigger, "lbePacketSize");
    lbeHistory = MakeEdit(trigger, "lbeHistory");
    AddLabelledRow(triggerForm, QStringLiteral("&Канал запуска :"), cbStartChannel);
    AddLabelledRow(triggerForm, QStringLiteral("&Уровень запуска :"), lbeStartLevel);
    AddLabelledRow(triggerForm, QStringLiteral("&Направление перехода :"), cbDirection);
    AddLabelledRow(triggerForm, QStringLiteral("&Размер пакета :"), lbePacketSize);
    AddLabelledRow(triggerForm, QStringLiteral("&Предыстория :"), lbeHistory);

    // The two range lists are spelt as the sensors' documents spell them: spacing and the letter
    // after the number (Latin B or Cyrillic В) differ between them on purpose.
    auto* channels = new QGroupBox(this);
    auto* channelForm = new QFormLayout(channels);
    cbGain0 = MakeCombo(channels, "cbGain0",
                        {QStringLiteral("± 100B"), QStringLiteral("± 25B"), QStringLiteral("± 5B"), QStringLiteral("± 2В")}, 2);
    cbGain1 = MakeCombo(channels, "cbGain1",
                        {QStringLiteral("±100В"), QStringLiteral("±25В"), QStringLiteral("±5В"), QStringLiteral("±2B")}, 2);
    // Both channels offer the same list in the same order, so an index means the same coupling in
    // either combo.
    const QStringList coupling{QStringLiteral("Переменный"), QStringLiteral("Постоянный")};
    cbChannel0 = MakeCombo(channels, "cbChannel0", coupling, 0);
    cbChannel1 = MakeCombo(channels, "cbChannel1", coupling, 0);
    chChannel0 = new QCheckBox(QStringLiteral("Канал 0"), channels);
    chChannel0->setObjectName(QStringLiteral("chChannel0"));
    chChannel1 = new QCheckBox(QStringLiteral("Канал 1"), channels);
    chChannel1->setObjectName(QStringLiteral("chChannel1"));
    AddLabelledRow(channelForm, QStringLiteral("Чувствительность 0:"), cbGain0);
    AddLabelledRow(channelForm, QStringLiteral("Чувствительность 1:"), cbGain1);
    AddLabelledRow(channelForm, QStringLiteral("Вид сигнала 0:"), cbChannel0);
    AddLabelledRow(channelForm, QStringLiteral("Вид сигнала 1:"), cbChannel1);
    auto* shown = new QHBoxLayout;
    shown->addWidget(chChannel0);
    shown->addWidget(chChannel1);
    shown->addStretch(1);
    channelForm->addRow(shown);

    // The button members are null until this call fills them, so they can be named only
    // afterwards.
    QHBoxLayout* buttons = OkCancelRow(this, BitBtn1, BitBtn2);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));

    auto* columns = new QHBoxLayout;
    columns->addWidget(trigger);
    columns->addWidget(channels);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addLayout(buttons);
    // The dialog is held at its layout's preferred size and the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Qt emits activated only for a choice made by the user. Code that sets the selection itself
    // must call cbStartChannelChange to bring the level edit into line.
    connect(cbStartChannel, &QComboBox::activated, this, GuardedSlot([this](int) { cbStartChannelChange(); }));
}

void TfmO753_Params::cbStartChannelChange()
{
    // The choice is recognised by its text, so this string must stay equal to the item given to
    // cbStartChannel in the constructor.
    const bool freeRunning = cbStartChannel->currentText() == QStringLiteral("<Нет>");
    lbeStartLevel->setEnabled(!freeRunning);
    // Painted in every state, so the grey shows whatever the style does with disabled edits.
    QPalette palette = lbeStartLevel->palette();
    // The colour comes from the application's palette, not the edit's own, which may still hold
    // the grey of an earlier call. That is how choosing a channel brings the normal background
    // back.
    const QColor colour = QApplication::palette().color(QPalette::Active, freeRunning ? QPalette::Button : QPalette::Base);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::Base, colour);
    lbeStartLevel->setPalette(palette);
    // The typed level is overwritten, not kept aside: "1.5" becomes "0" under "<Нет>" and is still
    // "0" once "Канал 0" is chosen.
    if (freeRunning)
        lbeStartLevel->setText(QStringLiteral("0"));
}
