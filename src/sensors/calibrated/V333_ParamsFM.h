#pragma once
#include <QDialog>

class QButtonGroup;
class QGroupBox;
class QPushButton;

// "Выбор диапазона": the measuring range of each channel of the current-voltage sensor, one of
// five per channel. A group's checked id (0..4) is the range number the sensor is sent as "GAIN=".
class TfmV333_Params : public QDialog {
    Q_OBJECT
public:
    explicit TfmV333_Params(QWidget* owner = nullptr);

    // The ranges of the current (" Ток ") and the voltage (" Напряжение "); none checked at first.
    QButtonGroup* rgbCh0 = nullptr;
    QButtonGroup* rgbCh1 = nullptr;
    QGroupBox* gbCh0 = nullptr;
    QGroupBox* gbCh1 = nullptr;
    QPushButton* bbOk = nullptr;
    QPushButton* bbCancel = nullptr;

    static constexpr int RangeCount = 5;
};
