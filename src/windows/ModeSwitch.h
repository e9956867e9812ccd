#pragma once
#include <QByteArray>
#include <QList>
#include <functional>
#include <vector>

class QComboBox;
class TfmMeasureMDI;

// A sensor set-up choice shown as a combo box, declared as one row instead of handlers: the
// window's Init asks the sensor (Query), whose one-character answer picks the item without
// sending anything; a user's choice sends that item's setting and the re-queries. Runs switch the
// combos off and on.
struct tModeSwitchRow {
    QComboBox* Combo = nullptr;
    QByteArray Query;                 // "MODE=?"; empty: the sensor is never asked
    int QueryLength = 1;              // the answer form of the query
    std::vector<QByteArray> Settings; // per item: the command a choice sends
    int SettingLength = 0;            // the answer form of the settings
    std::vector<QByteArray> Requeries; // sent (with QueryLength) after each setting
    bool Handled = true;              // the query's answer counts as handled
    std::function<void(int)> OnSelect;                 // after an item was chosen or answered
    std::function<void(const QByteArray&)> OnUnknown;  // an answer that names no item
};

class tModeSwitch {
public:
    // Registration of the query's answer handler with the window (its RegisterExact).
    using tRegister = std::function<void(const QByteArray&, std::function<void(const QByteArray&, bool&)>)>;
    tModeSwitch(TfmMeasureMDI& Window, tRegister Register);

    void Add(tModeSwitchRow Row);
    // Sends every row's query (Init).
    void Query();
    // Off during a run, on between runs.
    void SetEnabled(bool Enabled);

    // The item an answer names: its first character as a digit; -1 for none.
    static int ItemOf(const QByteArray& Answer, int Count);

private:
    void Choose(const tModeSwitchRow& Row);

    TfmMeasureMDI& FWindow;
    tRegister FRegister;
    QList<tModeSwitchRow> FRows;
};
