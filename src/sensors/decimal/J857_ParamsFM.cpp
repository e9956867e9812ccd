/*
 * Builds the form of five sensor settings above an OK/Cancel row and locks the trigger fields
 * whenever the mode does not use them. The constructor makes the controls before the rows that
 * take them, and connects the mode list last. From then on cbModeChange switches level, history
 * and edge together.
 */
#include "sensors/decimal/J857_ParamsFM.h"
#include "platform/DialogButtons.h"
#include "platform/Guard.h"
#include "windows/DialogControls.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A field the user can type in shows the window's colour, a locked one the buttons' face.
void Paint(QWidget* field, bool open)
{
    QPalette palette = field->palette();
    // Colours come from the application, not from the field: a locked field's own Base is already
    // the button colour, so unlocking could not restore it.
    const QPalette standard = QApplication::palette();
    palette.setColor(QPalette::Base, open ? standard.color(QPalette::Base) : standard.color(QPalette::Button));
    field->setPalette(palette);
}

} // namespace

TfmJ857_Params::TfmJ857_Params(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("fmJ857_Params"));
    setWindowTitle(QStringLiteral("Настройки датчика"));
    setWindowIcon(QApplication::windowIcon());
    // With CustomizeWindowHint only the listed title bar parts are requested, and a close button
    // is not among them.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    setFont(font);

    lbePacketSize = MakeEdit(this, "lbePacketSize");
    lbeHistory = MakeEdit(this, "lbeHistory");
    cbMode = MakeCombo(this, "cbMode", {QStringLiteral("Автоматический"), QStringLiteral("Ждущий")}, 0);
    lbeStartLevel = MakeEdit(this, "lbeStartLevel");
    cbDirection = MakeCombo(this, "cbDirection", {QStringLiteral("Вверх"), QStringLiteral("Вниз")}, 0);

    auto* form = new QFormLayout;
    AddLabelledRow(form, QStringLiteral("&Количество точек :"), lbePacketSize);
    AddLabelledRow(form, QStringLiteral("&Предыстория :"), lbeHistory);
    lbMode = AddLabelledRow(form, QStringLiteral("&Режим :"), cbMode);
    lbMode->setObjectName(QStringLiteral("lbMode"));
    AddLabelledRow(form, QStringLiteral("&Уровень запуска :"), lbeStartLevel);
    lbDirection = AddLabelledRow(form, QStringLiteral("&Направление перехода :"), cbDirection);
    lbDirection->setObjectName(QStringLiteral("lbDirection"));

    QHBoxLayout* buttons = OkCancelRow(this, BitBtn1, BitBtn2);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch(1);
    layout->addLayout(buttons);
    setFixedSize(322, 205);

    // The activated signal fires for a user's choice only, so code that calls setCurrentIndex must
    // call cbModeChange itself.
    connect(cbMode, &QComboBox::activated, this, GuardedSlot([this] { cbModeChange(); }));
    cbModeChange();
}

void TfmJ857_Params::cbModeChange()
{
    // Index 0 locks the fields and 1 opens them; an empty selection (-1) opens them too.
    const bool triggered = cbMode->currentIndex() != 0;
    for (QWidget* field : std::initializer_list<QWidget*>{lbeStartLevel, lbeHistory, cbDirection}) {
        field->setEnabled(triggered);
        Paint(field, triggered);
    }
}
