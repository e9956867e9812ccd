#pragma once
#include <QDialog>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

// The sweep dialog "Параметры осциллографа" of the voltage oscilloscope O757. Its window keeps one
// for its whole life: the controls also hold the current sweep settings between uses. The dialog
// sends nothing; its window reads the controls after OK (QDialog::Accepted).
class TfmO757_Params : public QDialog {
    Q_OBJECT
public:
    explicit TfmO757_Params(QWidget* owner = nullptr);

    QFrame* pnParams = nullptr;
    QComboBox* cbMode = nullptr;       // trigger mode: items 0..2 = N, W, O
    QComboBox* cbFreq = nullptr;       // time base, ms per division
    QComboBox* cbVoltPerDiv = nullptr; // V per division: items 0..3 = sensor ranges 0, 1, 4, 7
    QLineEdit* edLevel = nullptr;      // trigger level
    QComboBox* cbDirection = nullptr;  // trigger edge: items 0, 1 = U, D
    QComboBox* cbSample = nullptr;     // samples per sweep (hidden: the window always uses 100)
    QLineEdit* edHistory = nullptr;    // pre-trigger history (hidden)
    QLabel* lbSample = nullptr;
    QLabel* lbHistory = nullptr;
    QPushButton* bbOk = nullptr;
    QPushButton* bbCancel = nullptr;
};
