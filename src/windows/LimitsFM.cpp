/*
 * Asks for the two limits of an axis and lets the dialog close with OK only when they form a valid
 * range. Ask fills the edits, runs the dialog and reads the texts back; in between, bbOKClick
 * decides whether OK may accept. The caller's numbers change only after acceptance.
 */
#include "windows/LimitsFM.h"
#include "platform/DialogButtons.h"
#include "services/FormatFloat.h"
#include "services/Numbers.h"
#include "services/StringTable.h"
#include "services/UiPrompts.h"

#include <QApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfmLimits::TfmLimits(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("fmLimits"));
    setWindowTitle(QStringLiteral("Ось "));
    setWindowIcon(QApplication::windowIcon());
    // The flags leave out the close button, so the title bar offers no way to dismiss the dialog.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint);

    auto* group = new QGroupBox(QStringLiteral("Пределы вдоль оси"), this);
    auto* form = new QFormLayout(group);
    lbeLow = new QLineEdit(group);
    lbeLow->setObjectName(QStringLiteral("lbeLow"));
    lbeHigh = new QLineEdit(group);
    lbeHigh->setObjectName(QStringLiteral("lbeHigh"));
    auto* lowLabel = new QLabel(QStringLiteral("&Нижний предел :"), group);
    // The buddy makes the label's underlined letter move the focus to its edit.
    lowLabel->setBuddy(lbeLow);
    auto* highLabel = new QLabel(QStringLiteral("&Верхний предел :"), group);
    highLabel->setBuddy(lbeHigh);
    form->addRow(lowLabel, lbeLow);
    form->addRow(highLabel, lbeHigh);

    QHBoxLayout* buttons = OkCancelRow(this, bbOK, bbCancel);
    // OK closes only once both limits read as numbers.
    disconnect(bbOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(bbOK, &QPushButton::clicked, this, [this] { bbOKClick(); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
    // Holds the dialog at the size its contents need, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TfmLimits::bbOKClick()
{
    // The limits are read as typed in the locale's format; only the caller normalises them.
    double low = 0;
    double high = 0;
    QLineEdit* wrong = nullptr;
    int message = 0;
    // The checks stop at the first failure, and the limits are compared only once both are read.
    // Equal limits such as 5 and 5 are refused with message 1011 and the focus on the low edit.
    if (!TryStrToFloat(lbeLow->text(), low)) {
        wrong = lbeLow;
        message = 1010;
    } else if (!TryStrToFloat(lbeHigh->text(), high)) {
        wrong = lbeHigh;
        message = 1010;
    } else if (low >= high) {
        wrong = lbeLow;
        message = 1011;
    }
    if (wrong) {
        wrong->setFocus();
        Prompts().Warning(LoadStr(message));
        return;
    }
    accept();
}

bool TfmLimits::Ask(QWidget* owner, const QString& axis, const QString& format, double& low, double& high)
{
    TfmLimits fm(owner);
    fm.setWindowTitle(fm.windowTitle() + axis);
    // The edits hold the formatted text, not the full value: with two decimals 1.2345 comes back
    // as 1.23 even if the user only presses OK. Limits that format to the same text are refused
    // until one is edited.
    fm.lbeLow->setText(FormatFloat(format, low));
    fm.lbeHigh->setText(FormatFloat(format, high));
    // Any other result leaves low and high as the caller passed them.
    if (Prompts().ExecDialog(fm) != QDialog::Accepted)
        return false;
    low = StrToFloat(NormalizeDecimalSeparator(fm.lbeLow->text()));
    high = StrToFloat(NormalizeDecimalSeparator(fm.lbeHigh->text()));
    return true;
}
