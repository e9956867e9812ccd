/*
 * Shows a sensor's settings as editable key and value rows, with an extra calculator for the
 * amplifier rows. The rows in vleData are the only storage: the calculator dialog is filled from
 * them and, after OK, its choices go back into the same rows. The button leading to it depends on
 * the rows present when the dialog is shown, so they must be filled in before that.
 */
#include "windows/CorrectorFM.h"
#include "platform/Guard.h"
#include "platform/ValueListEditor.h"
#include "services/FormatFloat.h"
#include "services/Numbers.h"
#include "services/UiPrompts.h"
#include "windows/GainFM.h"
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QSpinBox>
#include <QToolButton>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>

TfmCorrector::TfmCorrector(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("fmCorrector"));
    setWindowTitle(QStringLiteral("Конфигуратор"));
    setSizeGripEnabled(true);

    auto* layout = new QVBoxLayout(this);
    vleData = new tValueListEditor(this);
    vleData->setObjectName(QStringLiteral("vleData"));
    vleData->SetTitles(QStringLiteral("Ключ"), QStringLiteral("Значение"));
    vleData->horizontalHeader()->resizeSection(0, 150);
    vleData->horizontalHeader()->resizeSection(1, 148);
    layout->addWidget(vleData, 1);

    FButtonRow = new QHBoxLayout;
    sbCalc = new QToolButton(this);
    sbCalc->setObjectName(QStringLiteral("sbCalc"));
    sbCalc->setText(QStringLiteral("Усилитель..."));
    sbCalc->setToolTip(QStringLiteral("Расчет усилителя"));
    FButtonRow->addWidget(sbCalc);
    FButtonRow->addStretch(1);
    bbOK = new QPushButton(QStringLiteral("OK"), this);
    bbOK->setObjectName(QStringLiteral("bbOK"));
    bbOK->setDefault(true);
    bbCancel = new QPushButton(QStringLiteral("Отмена"), this);
    bbCancel->setObjectName(QStringLiteral("bbCancel"));
    FButtonRow->addWidget(bbOK);
    FButtonRow->addWidget(bbCancel);
    layout->addLayout(FButtonRow);

    connect(bbOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(bbCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Guarded because the calculation can throw, and an exception must not pass through Qt's
    // signal delivery.
    connect(sbCalc, &QToolButton::clicked, this, GuardedSlot([this] { sbCalcClick(); }));
    resize(320, 360);
}

namespace {
const QString GainFirstKey = QStringLiteral("GAIN_ST1");
const QString GainSecondKey = QStringLiteral("GAIN_ST2");
const QString OffsetKey = QStringLiteral("OUT_OFFSET");
} // namespace

void TfmCorrector::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The rows are not known yet in the constructor, so the button's visibility is settled at each
    // showing.
    Guard([this] { FormShow(); });
}

void TfmCorrector::FormShow()
{
    // One of the three rows is enough to offer the calculator, which is why sbCalcClick has to
    // cope with the others missing.
    sbCalc->setVisible(vleData->FindRow(GainFirstKey) >= 0 || vleData->FindRow(GainSecondKey) >= 0
                       || vleData->FindRow(OffsetKey) >= 0);
}

void TfmCorrector::sbCalcClick()
{
    // Owned by this dialog; freed on every path (also when this dialog goes meanwhile).
    QPointer<TfmGain> gain = new TfmGain(this);
    // Holds a reference to the QPointer, not a copied address: if this dialog is destroyed while
    // the calculator runs, the calculator goes with it and the reference then reads null.
    struct tFree {
        QPointer<TfmGain>& Dialog;
        ~tFree() { delete Dialog.data(); }
    } free{gain};
    QPointer<TfmCorrector> self(this);

    // A missing or unreadable row means setting 0; an index beyond the list selects nothing.
    gain->cbFirstGain->setCurrentIndex(StrToIntDef(vleData->Values(GainFirstKey), 0));
    gain->cbSecondGain->setCurrentIndex(StrToIntDef(vleData->Values(GainSecondKey), 0));
    gain->lbeOffset->setValue(StrToIntDef(vleData->Values(OffsetKey), 0));
    // With either list unselected there is no pair to multiply, and the coefficient and error
    // fields stay as the new dialog set them. Otherwise gains of 2 and 1.5 would show "3.000".
    if (gain->cbFirstGain->currentIndex() >= 0 && gain->cbSecondGain->currentIndex() >= 0) {
        const double product = StrToFloatEx(gain->cbFirstGain->currentText())
                               * StrToFloatEx(gain->cbSecondGain->currentText());
        const QString coefficient = FormatFloat(QStringLiteral("0.000"), product);
        // The sensor's own setting is shown as it is; a recalculation here could pick another
        // pair with the same product.
        gain->SetCoefficientText(coefficient);
        gain->edError->setText(coefficient + QStringLiteral(" (Error=0.000)"));
    }

    // Tested before vleData is used again, because the rows are gone if this dialog was destroyed
    // during the wait.
    if (Prompts().ExecDialog(*gain) != QDialog::Accepted || !self || !gain)
        return;
    // Only rows already present are written, so a sensor without this setting does not gain one. A
    // list with nothing selected leaves the old text in place instead of storing -1. What is
    // stored is the position in the list, not the gain shown there.
    if (vleData->FindRow(GainFirstKey) >= 0 && gain->cbFirstGain->currentIndex() >= 0)
        vleData->SetValues(GainFirstKey, QString::number(gain->cbFirstGain->currentIndex()));
    if (vleData->FindRow(GainSecondKey) >= 0 && gain->cbSecondGain->currentIndex() >= 0)
        vleData->SetValues(GainSecondKey, QString::number(gain->cbSecondGain->currentIndex()));
    if (vleData->FindRow(OffsetKey) >= 0)
        vleData->SetValues(OffsetKey, gain->lbeOffset->text());
}
