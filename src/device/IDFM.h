#pragma once
#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class tDevice;

// Channel identification: while the start button is down, each timer tick asks one sensor port
// (0, 1, 2, 3, 0 ...) for its ID, skipping the ports whose box is not checked.
class TfmID : public QDialog {
    Q_OBJECT
public:
    // `device` is not owned; without one the ticks send nothing.
    TfmID(QWidget* owner, tDevice* device);

    QPushButton* SpeedButton1;
    QCheckBox* CheckBox1;
    QCheckBox* CheckBox2;
    QCheckBox* CheckBox3;
    QCheckBox* CheckBox4;
    QPlainTextEdit* Memo1;
    QLineEdit* edTO;
    QTimer* Timer1;

    // The channel the next tick asks (the timer's Tag).
    int Timer1Tag() const { return FTimerTag; }

    void SpeedButton1Click();
    void Timer1Timer();

private:
    tDevice* FDevice;
    int FTimerTag = 0;
};

// The identification command: the window for `device`, shown modally and freed; nothing without
// a device.
void ExecuteChannelID(QWidget* owner, tDevice* device);
