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
    std::vector<QByteArray> Requeries; // sent after each setting
    int RequeryLength = -1;           // the answer form of the re-queries; -1: QueryLength
    bool RequeryAfterAnswer = false;  // the re-queries also follow every answer to the query
    QByteArray Letters;               // when set, the one-character answer Letters[i] names item i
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
    // The item a row's answer names: by its letters when it has them, else as ItemOf.
    static int ItemOf(const tModeSwitchRow& Row, const QByteArray& Answer);

private:
    void Choose(const tModeSwitchRow& Row);
    void Requery(const tModeSwitchRow& Row);

    TfmMeasureMDI& FWindow;
    tRegister FRegister;
    QList<tModeSwitchRow> FRows;
};
