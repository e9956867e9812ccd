#pragma once
#include <QPointer>
#include <QString>
#include <vector>

class QAbstractButton;
class QButtonGroup;
class QComboBox;
class QDialog;
class QLineEdit;

// Values of a settings dialog's controls taken before the dialog is shown and put back when the
// user cancels it, so a cancelled dialog leaves the window's settings as they were. A control
// that is gone by then is skipped.
//
//   tRememberedControls kept;
//   kept.Index(fm->cbMode).Text(fm->cbStartupLevel);
//   if (kept.ExecDialog(*fm)) ApplySettings();
class tRememberedControls {
public:
    // The item index of a combo box.
    tRememberedControls& Index(QComboBox* combo);
    // The text of an editable combo box or of an edit.
    tRememberedControls& Text(QComboBox* combo);
    tRememberedControls& Text(QLineEdit* edit);
    // The check state of a check box or radio button.
    tRememberedControls& Checked(QAbstractButton* button);
    // The checked button of a radio group, by its id (none checked puts none back).
    tRememberedControls& Index(QButtonGroup* group);

    void Restore() const;
    // Shows the dialog modally through the program's prompts; true for OK, otherwise the values
    // are put back.
    bool ExecDialog(QDialog& dialog) const;

private:
    struct tIndex {
        QPointer<QComboBox> Combo;
        int Value;
    };
    struct tComboText {
        QPointer<QComboBox> Combo;
        QString Value;
    };
    struct tEditText {
        QPointer<QLineEdit> Edit;
        QString Value;
    };
    struct tCheck {
        QPointer<QAbstractButton> Button;
        bool Value;
    };
    std::vector<tIndex> FIndexes;
    std::vector<tComboText> FComboTexts;
    std::vector<tEditText> FEditTexts;
    std::vector<tCheck> FChecks;
    struct tGroup {
        QPointer<QButtonGroup> Group;
        int Value;
    };
    std::vector<tGroup> FGroups;
};

// Checks the button of `group` with that id; an id of none of its buttons unchecks them all.
void SetCheckedId(QButtonGroup& group, int id);
