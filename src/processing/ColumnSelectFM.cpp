/*
 * Builds a small fixed-size dialog: one captioned combo box over an OK/Cancel row. The combo
 * starts empty with no selection, so the dialog is of use once filled.
 */
#include "processing/ColumnSelectFM.h"

#include "platform/DialogButtons.h"
#include "windows/DialogControls.h"

#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>

TfmColumnSelect::TfmColumnSelect(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("fmColumnSelect"));
    setWindowTitle(QStringLiteral("Столбец"));
    cbSource = MakeCombo(this, "cbSource", {}, -1);
    cbSource->setMinimumContentsLength(24);
    auto* label = new QLabel(QStringLiteral("&Выберите столбец :"), this);
    // The buddy lets the label's ampersand shortcut move the focus to the combo.
    label->setBuddy(cbSource);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(cbSource);
    layout->addLayout(OkCancelRow(this, bbOK, bbCancel));
    layout->setSizeConstraint(QLayout::SetFixedSize);
}
