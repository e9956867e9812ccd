/*
 * Builds the sweep settings dialog of the oscilloscope in code. The constructor makes the controls
 * on a framed panel, lines them up with their labels in a form layout and puts the OK and Cancel
 * buttons below. The controls are reached through public pointers and read by item index, so the
 * order of the combo items is a contract with the code that reads them.
 */
#include "sensors/decimal/O757_ParamsFM.h"
#include "platform/DialogButtons.h"
#include "windows/DialogControls.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfmO757_Params::TfmO757_Params(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("fmO757_Params"));
    setWindowTitle(QStringLiteral("Параметры осциллографа"));
    setWindowIcon(QApplication::windowIcon());
    // Qt::CustomizeWindowHint turns off the default title-bar set, so just the title, the system
    // menu and the minimise button named here are requested. No close button is, which leaves OK,
    // Cancel and the Esc key of QDialog.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint);

    pnParams = new QFrame(this);
    pnParams->setObjectName(QStringLiteral("pnParams"));
    pnParams->setFrameShape(QFrame::StyledPanel);
    auto* form = new QFormLayout(pnParams);
    cbMode = MakeCombo(pnParams, "cbMode",
                       {QStringLiteral("Автоматический"), QStringLiteral("Ждущий"), QStringLiteral("Однократный")}, 0);
    cbFreq = MakeCombo(pnParams, "cbFreq",
                       {QStringLiteral("0.2"), QStringLiteral("0.5"), QStringLiteral("1"), QStringLiteral("2"),
                        QStringLiteral("5"), QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("50")},
                       0);
    cbVoltPerDiv = MakeCombo(pnParams, "cbVoltPerDiv",
                             {QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("0.4"), QStringLiteral("0.2")}, 0);
    edLevel = MakeEdit(pnParams, "edLevel", QStringLiteral("0"));
    cbDirection = MakeCombo(pnParams, "cbDirection", {QStringLiteral("Возрастание"), QStringLiteral("Убывание")}, 0);
    // Item 1 is preselected, so this combo starts at 100 samples; the other lists start at item 0.
    cbSample = MakeCombo(pnParams, "cbSample",
                         {QStringLiteral("50"), QStringLiteral("100"), QStringLiteral("200"), QStringLiteral("500"),
                          QStringLiteral("1000")},
                         1);
    edHistory = MakeEdit(pnParams, "edHistory", QStringLiteral("0"));

    AddLabelledRow(form, QStringLiteral("&Режим :"), cbMode);
    AddLabelledRow(form, QStringLiteral("Р&азвертка мс/дел:"), cbFreq);
    AddLabelledRow(form, QStringLiteral("&Чувств., В/дел:"), cbVoltPerDiv);
    AddLabelledRow(form, QStringLiteral("&Уровень запуска :"), edLevel);
    AddLabelledRow(form, QStringLiteral("&Характер сигнала :"), cbDirection);
    lbSample = AddLabelledRow(form, QStringLiteral("&Выборка :"), cbSample);
    lbHistory = AddLabelledRow(form, QStringLiteral("&Предыстория :"), edHistory);
    // The sweep length and the history are fixed by the window; their rows stay out of sight.
    form->setRowVisible(cbSample, false);
    form->setRowVisible(edHistory, false);

    // OkCancelRow fills bbOk and bbCancel, so it has to run before bbOk gets its object name.
    QHBoxLayout* buttons = OkCancelRow(this, bbOk, bbCancel);
    bbOk->setObjectName(QStringLiteral("bbOk"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pnParams);
    layout->addLayout(buttons);
    // The layout dictates the size: the dialog can't be resized by hand and closes up around the
    // hidden rows.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}
