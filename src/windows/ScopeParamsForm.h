#pragma once
#include <QDialog>
#include <QSize>

#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class tAction;
class tActionList;
namespace chart {
class LineMarker;
class Series;
}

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

    // A dialog of a fixed client size instead of the size its rows ask for.
    void SetFixedClientSize(QSize Size);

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
    QComboBox* cbSignalType0 = nullptr; // "Постоянный", "Переменный" (optional)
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

// What the display rows of the dialog show when it opens: the oscilloscope's screen as it stands
// (per channel the zero line and the curve), so a change made elsewhere is not undone by OK.
struct tScopeScreen {
    std::array<chart::LineMarker*, 2> ZeroLines{};
    std::array<chart::Series*, 2> Lines{};
    // The item of the zero-position list ("5" .. "-5") for a zero line's position.
    std::function<int(double)> ZeroItem;
};

// The oscilloscope windows' settings command "&Настройка..." (acToolsDumbProperties) in Tools;
// the window binds it to ExecScopeParams and places its button.
tAction* AddScopeParamsAction(tActionList& Tools);

// The dialog as the settings command opens it: the display rows and the channels from Screen,
// the set-up choices (mode, sweep, trigger, and sensitivity and coupling where the dialog has
// them) and the level text remembered, then shown modally. True for OK, after which the window
// sends its set-up; otherwise the remembered values are put back.
bool ExecScopeParams(tScopeParamsForm& Form, const tScopeScreen& Screen);
