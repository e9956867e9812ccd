/*
 * Builds a dialog with three labelled rows, a caption and two limits each paired with an automatic
 * switch, above an OK/Cancel row. The constructor creates everything and leaves the controls in
 * public members; ticking a switch is not connected here to the field beside it.
 */
#include "processing/AxisSetupFM.h"

#include "platform/DialogButtons.h"
#include "windows/DialogControls.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

QCheckBox* MakeCheck(QWidget* parent, const char* name)
{
    auto* check = new QCheckBox(QStringLiteral("Автоматически"), parent);
    check->setObjectName(QLatin1String(name));
    return check;
}

} // namespace

TfmAxisSetup::TfmAxisSetup(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("fmAxisSetup"));
    setWindowTitle(QStringLiteral("Параметры оси"));
    lbeCaption = MakeEdit(this, "lbeCaption");
    lbeMin = MakeEdit(this, "lbeMin");
    lbeMax = MakeEdit(this, "lbeMax");
    chAutoMin = MakeCheck(this, "chAutoMin");
    chAutoMax = MakeCheck(this, "chAutoMax");
    lbeCaption->setMinimumWidth(220);

    auto* grid = new QGridLayout;
    const auto row = [&](int r, const QString& caption, QLineEdit* edit, QCheckBox* check) {
        auto* label = new QLabel(caption, this);
        // The buddy makes the mnemonic in "&Подпись" move the focus to the field; without one the
        // label would show the ampersand.
        label->setBuddy(edit);
        grid->addWidget(label, r, 0);
        grid->addWidget(edit, r, 1);
        if (check)
            grid->addWidget(check, r, 2);
    };
    row(0, QStringLiteral("&Подпись"), lbeCaption, nullptr);
    row(1, QStringLiteral("Минимум"), lbeMin, chAutoMin);
    row(2, QStringLiteral("Максимум"), lbeMax, chAutoMax);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(OkCancelRow(this, bbOK, bbCancel));
    // Keeps the dialog at its layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}
