#pragma once
#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

// The settings dialog "Настройки осциллографа" of the two-channel oscilloscope sensors: trigger
// channel, level (volts) and edge, packet size, pre-trigger history, and per channel the range,
// the coupling and whether it is shown. The window that owns it fills the controls from the
// sensor's answers and turns them into set-up requests; the dialog itself sends nothing.
// OK returns QDialog::Accepted (1).
class TfmO753_Params : public QDialog {
    Q_OBJECT
public:
    explicit TfmO753_Params(QWidget* owner = nullptr);

    QComboBox* cbStartChannel = nullptr; // "Канал 0", "Канал 1", "<Нет>" (free running)
    QLineEdit* lbeStartLevel = nullptr;
    QComboBox* cbDirection = nullptr;    // "Вверх", "Вниз"
    QLineEdit* lbePacketSize = nullptr;
    QLineEdit* lbeHistory = nullptr;
    QComboBox* cbGain0 = nullptr;        // ±100, ±25, ±5, ±2 V
    QComboBox* cbGain1 = nullptr;
    QComboBox* cbChannel0 = nullptr;     // "Переменный", "Постоянный"
    QComboBox* cbChannel1 = nullptr;
    QCheckBox* chChannel0 = nullptr;
    QCheckBox* chChannel1 = nullptr;
    QPushButton* BitBtn1 = nullptr;      // OK
    QPushButton* BitBtn2 = nullptr;      // Cancel

    // Free running ("<Нет>") needs no level: the edit is greyed and reads "0". A channel brings
    // it back with whatever it holds.
    virtual void cbStartChannelChange();
};
