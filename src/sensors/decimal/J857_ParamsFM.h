#pragma once
#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The settings dialog "Настройки датчика" of the fast recorder J857: sweep length, pre-trigger
// history, trigger mode, level (relative units -0.5..0.5) and edge. Its window keeps one for its
// whole life, and its controls hold the sensor's settings as the sensor last reported them; the
// dialog itself sends nothing.
class TfmJ857_Params : public QDialog {
    Q_OBJECT
public:
    explicit TfmJ857_Params(QWidget* owner = nullptr);

    // "Ждущий" (triggered) enables the trigger fields on the window's colour; "Автоматический"
    // disables them on the face colour.
    void cbModeChange();

    QLineEdit* lbePacketSize = nullptr; // samples per sweep, as the sensor answered
    QLineEdit* lbeHistory = nullptr;    // samples kept from before the trigger
    QComboBox* cbMode = nullptr;        // "Автоматический", "Ждущий"
    QLabel* lbMode = nullptr;
    QLineEdit* lbeStartLevel = nullptr; // trigger level, -0.5..0.5
    QComboBox* cbDirection = nullptr;   // "Вверх", "Вниз"
    QLabel* lbDirection = nullptr;
    QPushButton* BitBtn1 = nullptr;     // OK
    QPushButton* BitBtn2 = nullptr;     // Cancel
};
