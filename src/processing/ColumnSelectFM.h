#pragma once
#include <QDialog>

class QComboBox;
class QPushButton;

// "Столбец": asks which column a command of the set-up editor applies to. The caller fills
// cbSource, sets its index, shows the dialog and reads the index back after OK.
class TfmColumnSelect : public QDialog {
    Q_OBJECT
public:
    explicit TfmColumnSelect(QWidget* owner = nullptr);

    QComboBox* cbSource = nullptr;
    QPushButton* bbOK = nullptr;
    QPushButton* bbCancel = nullptr;
};
