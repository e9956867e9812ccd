#pragma once
#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

// The settings dialog "Параметры" of the two-channel oscilloscope windows: mode and sweep, the
// trigger (channel, level, edge, position on the screen) and per channel whether it is acquired,
// drawn, where its zero line stands and whether that is drawn; with GainAndCoupling also each
// channel's sensitivity and coupling. The dialog has no logic: its window fills the display rows
// from the chart, reads every control when it sends its set-up, and keeps the controls as its
// settings between uses. OK returns QDialog::Accepted (1).
//
// The rows a window goes without are not built: their controls stay null.
class tScopeParamsForm : public QDialog {
    Q_OBJECT
public:
    tScopeParamsForm(QWidget* owner, bool GainAndCoupling);

    QGroupBox* gbGeneral = nullptr;
    QComboBox* cbMode = nullptr;       // "АВТО", "ЖДУЩИЙ", "ОДНОКРАТНЫЙ"
    QComboBox* cbFreq = nullptr;       // ms per division "0.1" .. "100"
    QGroupBox* gbStartup = nullptr;
    QComboBox* cbChStartup = nullptr;  // "Канал №1", "Канал №2"
    QComboBox* cbStartupLevel = nullptr; // editable, no items: the level as typed
    QComboBox* cbSignalType = nullptr; // "ВОЗРАСТАНИЕ", "УБЫВАНИЕ"
    QComboBox* cbStartupPos = nullptr; // "0" .. "9" divisions before the trigger
    QGroupBox* gbChannels = nullptr;
    QCheckBox* chChannel0 = nullptr;
    QCheckBox* chChannel1 = nullptr;
    QComboBox* cbGain0 = nullptr;      // "0.3", "0.4", "1", "5", "20" V per division (optional)
    QComboBox* cbGain1 = nullptr;
    QCheckBox* chDrawSignal0 = nullptr;
    QCheckBox* chDrawSignal1 = nullptr;
    QComboBox* cbZeroPosition0 = nullptr; // "5" .. "-5" divisions from the centre
    QComboBox* cbZeroPosition1 = nullptr;
    QCheckBox* chDrawZeroLine0 = nullptr;
    QCheckBox* chDrawZeroLine1 = nullptr;
    QComboBox* cbSignalType0 = nullptr; // "Постоянный", "Переменнный" (optional)
    QComboBox* cbSignalType1 = nullptr; // "Постоянный", "Переменный" (optional)
    QLabel* lbFreqChannel = nullptr;
    QLabel* lbSignal = nullptr;
    QPushButton* bbOK = nullptr;
    QPushButton* bbCancel = nullptr;

private:
    void BuildGeneral();
    void BuildStartup();
    void BuildChannels(bool GainAndCoupling);
};
