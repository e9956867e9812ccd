/*
 * Keeps pairs of a control and its value, taken when the control is registered, and writes the
 * values back on request. The registering calls return the object itself, so they can be chained.
 * They have to come before ExecDialog, which restores the values unless the dialog was accepted.
 * Controls are held through QPointer, which turns null when its object is destroyed.
 */
#include "windows/RememberedControls.h"
#include "services/UiPrompts.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>

tRememberedControls& tRememberedControls::Index(QComboBox* combo)
{
    // A null control is ignored, so a caller may pass optional controls that its dialog never
    // built.
    if (combo)
        FIndexes.push_back({combo, combo->currentIndex()});
    return *this;
}

tRememberedControls& tRememberedControls::Text(QComboBox* combo)
{
    if (combo)
        FComboTexts.push_back({combo, combo->currentText()});
    return *this;
}

tRememberedControls& tRememberedControls::Text(QLineEdit* edit)
{
    if (edit)
        FEditTexts.push_back({edit, edit->text()});
    return *this;
}

tRememberedControls& tRememberedControls::Checked(QAbstractButton* button)
{
    if (button)
        FChecks.push_back({button, button->isChecked()});
    return *this;
}

tRememberedControls& tRememberedControls::Index(QButtonGroup* group)
{
    if (group)
        FGroups.push_back({group, group->checkedId()});
    return *this;
}

void tRememberedControls::Restore() const
{
    for (const tIndex& i : FIndexes)
        if (i.Combo)
            i.Combo->setCurrentIndex(i.Value);
    for (const tComboText& t : FComboTexts)
        if (t.Combo) {
            // A list that is not editable has no free text, so the text is looked up; findText
            // gives -1 when it is absent, which leaves no item selected.
            if (t.Combo->isEditable())
                t.Combo->setEditText(t.Value);
            else
                t.Combo->setCurrentIndex(t.Combo->findText(t.Value));
        }
    for (const tEditText& t : FEditTexts)
        if (t.Edit)
            t.Edit->setText(t.Value);
    for (const tCheck& c : FChecks)
        if (c.Button)
            c.Button->setChecked(c.Value);
    for (const tGroup& g : FGroups)
        if (g.Group)
            SetCheckedId(*g.Group, g.Value);
}

void SetCheckedId(QButtonGroup& group, int id)
{
    // QButtonGroup reports -1 when nothing is checked, and no button is found for it, so a
    // remembered "none" ends in the unchecking below.
    if (QAbstractButton* button = group.button(id)) {
        button->setChecked(true);
        return;
    }
    // An exclusive group unchecks its last button only while it is not exclusive.
    const bool exclusive = group.exclusive();
    group.setExclusive(false);
    for (QAbstractButton* button : group.buttons())
        button->setChecked(false);
    group.setExclusive(exclusive);
}

bool tRememberedControls::ExecDialog(QDialog& dialog) const
{
    // The dialog may be destroyed while it is shown; the guard then stops the restore and turns
    // the result into false.
    const QPointer<QDialog> guard(&dialog);
    const bool accepted = Prompts().ExecDialog(dialog) == QDialog::Accepted;
    if (!accepted && guard)
        Restore();
    return accepted && guard;
}
