#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <vector>

class QComboBox;
class TfmMeasureMDI;

// A sensor set-up choice shown as a combo box, declared as one row instead of handlers: the
// window's Init asks the sensor (Query), whose one-character answer picks the item without
// sending anything; a user's choice sends that item's setting and the re-queries. Runs switch the
// combos off and on.
struct tModeSwitchRow {
    // The list the row's items are; null for a row whose answer names no item of a list (see
    // TakeAnswer).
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

    // The handler takes every answer of the query's key, the settings' answers too (it is
    // registered by the key's prefix), so a choice leaves the re-queries to its own answer and a
    // refused setting ("CONNECT: Error", which reaches no handler) brings none. A row without a
    // Query is registered by its settings' key.
    bool Prefix = false;
    // Rows whose items are not known in advance: a choice sends SettingPrefix and the item's
    // index (Settings, when given, come first).
    QByteArray SettingPrefix;
    // Settings whose words are not the query's have handlers of their own: an answer that
    // begins "CONNECT: Ok." brings the re-queries and counts as handled; any other is left alone.
    bool SettingAcknowledged = false;
    // Digit answers (rows without Letters): only an answer of exactly one character names an
    // item, and a character that is no digit names NonDigitItem (-1: none).
    bool OneCharacter = false;
    int NonDigitItem = -1;
    // A one-character answer that names no item raises this instead of re-querying; empty: such
    // an answer names nothing.
    QString InvalidAnswer;
    // A choice without an item (nothing selected) raises this; empty: it sends nothing.
    QString InvalidChoice;
    // Rows whose answer is read as a whole rather than as an item (a bit mask, say): takes every
    // answer of the row in place of the item lookup and says whether it counts as handled; the
    // re-queries follow as for the other rows.
    std::function<bool(const QByteArray&)> TakeAnswer;
};

class tModeSwitch {
public:
    // The row of the sensor windows' common switch pattern for Key: Init asks Key + "=?" (one
    // byte); every answer of the key, the query's and the settings', reaches the row by the key's
    // prefix; an answer of exactly one character selects the item (Letters[i] names item i, or
    // without Letters the digit i); then Requeries (39 each) read the value range again. A choice
    // sends Key + "=" + the item's letter or index (no answer).
    static tModeSwitchRow KeyRow(QComboBox* Combo, const QByteArray& Key, const QByteArray& Letters = {},
                                 std::vector<QByteArray> Requeries = {"MIN_VALUE=?", "MAX_VALUE=?"});
    // The measuring-mode row of the ADC windows: the KeyRow of "MODE" (the settings' answer is the
    // relay's acknowledgement, which names no item), the items named by Letters, and the value
    // range and the rate limits read again after every answer.
    static tModeSwitchRow AdcModeRow(QComboBox* Combo, const QByteArray& Letters);

    // Registration of an answer handler with the window (its RegisterExact or RegisterPrefix).
    using tRegister = std::function<void(const QByteArray&, std::function<void(const QByteArray&, bool&)>)>;
    // Rows with Prefix need RegisterPrefix.
    tModeSwitch(TfmMeasureMDI& Window, tRegister Register, tRegister RegisterPrefix = {});

    void Add(tModeSwitchRow Row);
    // Sends every row's query (Init).
    void Query();
    // Sends the query of Combo's row only.
    void Query(QComboBox* Combo);
    // What the user's choice of Combo's current item does: its setting (and, for rows whose
    // settings bring no answer of their own, the re-queries).
    void Choose(QComboBox* Combo);
    // Off during a run, on between runs.
    void SetEnabled(bool Enabled);

    // The item an answer names: its first character as a digit; -1 for none.
    static int ItemOf(const QByteArray& Answer, int Count);
    // The item a row's answer names: by its letters when it has them, else as ItemOf.
    static int ItemOf(const tModeSwitchRow& Row, const QByteArray& Answer);

private:
    void Answered(const tModeSwitchRow& Row, const QByteArray& Answer, bool& Handled);
    void Choose(const tModeSwitchRow& Row);
    void Requery(const tModeSwitchRow& Row);
    // The command that choosing Item sends; empty for none.
    static QByteArray SettingOf(const tModeSwitchRow& Row, int Item);
    const tModeSwitchRow* RowOf(const QComboBox* Combo) const;

    TfmMeasureMDI& FWindow;
    tRegister FRegister;
    tRegister FRegisterPrefix;
    QList<tModeSwitchRow> FRows;
};
