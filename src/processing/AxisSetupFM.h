#pragma once
#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

// "Параметры оси": the caption, the limits and their automatic switches of one chart axis. The
// set-up editor fills the controls, shows the dialog and reads them back after OK; the dialog
// checks nothing itself.
class TfmAxisSetup : public QDialog {
    Q_OBJECT
public:
    explicit TfmAxisSetup(QWidget* owner = nullptr);

    QLineEdit* lbeCaption = nullptr;
    QLineEdit* lbeMin = nullptr;
    QLineEdit* lbeMax = nullptr;
    QCheckBox* chAutoMin = nullptr;
    QCheckBox* chAutoMax = nullptr;
    QPushButton* bbOK = nullptr;
    QPushButton* bbCancel = nullptr;
};
