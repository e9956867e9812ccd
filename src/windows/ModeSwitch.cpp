/*
 * Keeps combo boxes and a sensor's mode settings in step in both directions: an answer selects the
 * combo's item, and a user's choice sends the matching setting. Add wires a row to the answer
 * handlers and to its combo; from then on Answered and Choose do the work, using the same item
 * numbering through ItemOf and SettingOf. Follow-up queries go out either from an answer or
 * straight after a choice, depending on the row's flags. The handlers keep this object's address
 * and a row index, so the object must outlive them and rows must keep their positions.
 */
#include "windows/ModeSwitch.h"
#include "platform/Exception.h"
#include "platform/Guard.h"
#include "services/Numbers.h"
#include "windows/AnswerDispatcher.h"
#include "windows/MeasureMDIFM.h"

#include <QComboBox>

tModeSwitch::tModeSwitch(TfmMeasureMDI& Window, tRegister Register, tRegister RegisterPrefix)
    : FWindow(Window), FRegister(std::move(Register)), FRegisterPrefix(std::move(RegisterPrefix))
{
}

tModeSwitchRow tModeSwitch::KeyRow(QComboBox* Combo, const QByteArray& Key, const QByteArray& Letters,
                                   std::vector<QByteArray> Requeries)
{
    tModeSwitchRow row;
    row.Combo = Combo;
    row.Query = Key + "=?";
    row.QueryLength = 1;
    row.Letters = Letters;
    // Settings follow the order of the letters, so a letter's position is also its combo item: key
    // "MODE" with letters "AB" sends "MODE=B" for item 1, and the answer "B" selects item 1 again.
    // With no letters the item number itself is sent and expected back.
    for (char letter : Letters)
        row.Settings.push_back(Key + '=' + letter);
    if (Letters.isEmpty()) {
        row.SettingPrefix = Key + '=';
        row.OneCharacter = true;
    }
    row.SettingLength = 0;
    row.Requeries = std::move(Requeries);
    row.RequeryLength = 39;
    row.RequeryAfterAnswer = true;
    row.Prefix = true;
    return row;
}

tModeSwitchRow tModeSwitch::AdcModeRow(QComboBox* Combo, const QByteArray& Letters)
{
    return KeyRow(Combo, "MODE", Letters, {"MIN_VALUE=?", "MAX_VALUE=?", "MIN_FREQ=?", "MAX_FREQ=?", "FREQ=?"});
}

int tModeSwitch::ItemOf(const QByteArray& Answer, int Count)
{
    // Only the first character counts: "3" and "3 x" both give item 3, provided the combo has more
    // than three items. Anything else gives -1.
    const QByteArray text = Trim(Answer);
    if (text.isEmpty() || text[0] < '0' || text[0] > '9')
        return -1;
    const int item = text[0] - '0';
    return item < Count ? item : -1;
}

int tModeSwitch::ItemOf(const tModeSwitchRow& Row, const QByteArray& Answer)
{
    if (Row.Letters.isEmpty() && !Row.OneCharacter)
        return ItemOf(Answer, Row.Combo->count());
    // Rows with letters or one-character answers are stricter: longer text is no item at all. A
    // letter that is not listed gives -1, while a non-digit in a row without letters gives the
    // row's NonDigitItem.
    const QByteArray text = Trim(Answer);
    if (text.size() != 1)
        return -1;
    int item = -1;
    if (!Row.Letters.isEmpty())
        item = int(Row.Letters.indexOf(text[0]));
    else
        item = text[0] >= '0' && text[0] <= '9' ? text[0] - '0' : Row.NonDigitItem;
    return item < Row.Combo->count() ? item : -1;
}

void tModeSwitch::Add(tModeSwitchRow Row)
{
    FRows.append(Row);
    // The handlers capture the index, not a reference, because adding further rows may move the
    // stored ones in memory.
    const int index = FRows.size() - 1;
    // A row the sensor is never asked about still hears the answers to its settings by their key.
    const QByteArray key = Row.Query.isEmpty() && Row.Prefix && !Row.Settings.empty() ? Row.Settings.front() : Row.Query;
    if (!key.isEmpty()) {
        auto handler = [this, index](const QByteArray& Answer, bool& Handled) { Answered(FRows[index], Answer, Handled); };
        if (Row.Prefix)
            FRegisterPrefix(tAnswerDispatcher::RequestPrefix(key), handler);
        else
            FRegister(key, handler);
    }
    if (Row.SettingAcknowledged)
        for (const QByteArray& setting : Row.Settings)
            FRegister(setting, [this, index](const QByteArray& Answer, bool& Handled) {
                // Any other reply leaves Handled as it was and sends no re-queries.
                if (!Answer.startsWith("CONNECT: Ok."))
                    return;
                Requery(FRows[index]);
                Handled = true;
            });
    if (!Row.Combo)
        return;
    // The activated signal comes only from the user's choice, not from setCurrentIndex, so an
    // answer that moves the combo does not send the setting back to the sensor.
    QObject::connect(Row.Combo, &QComboBox::activated, &FWindow, GuardedSlot([this, index] { Choose(FRows[index]); }));
}

void tModeSwitch::Answered(const tModeSwitchRow& Row, const QByteArray& Answer, bool& Handled)
{
    // A row with its own TakeAnswer bypasses the item lookup, and the combo is not touched here.
    // Handled can only be raised on this path, whereas below it is assigned from the row.
    if (Row.TakeAnswer) {
        const bool handled = Row.TakeAnswer(Answer);
        if (Row.RequeryAfterAnswer)
            Requery(Row);
        if (handled)
            Handled = true;
        return;
    }
    const int item = ItemOf(Row, Answer);
    // The exception is kept for one-character answers and also skips the re-queries; other unknown
    // text goes to OnUnknown.
    if (item < 0) {
        // A sensor that answers a mode the window does not know has to be told, not followed.
        if (!Row.InvalidAnswer.isEmpty() && Trim(Answer).size() == 1)
            throw Exception(Row.InvalidAnswer);
        if (Row.OnUnknown)
            Row.OnUnknown(Answer);
    } else {
        Row.Combo->setCurrentIndex(item); // from code: sends nothing
        if (Row.OnSelect)
            Row.OnSelect(item);
    }
    if (Row.RequeryAfterAnswer) {
        // Whatever the answer named, the sensor's ranges and periods are read again.
        Requery(Row);
        Handled = Row.Handled;
    } else if (item >= 0) {
        Handled = Row.Handled;
    }
}

QByteArray tModeSwitch::SettingOf(const tModeSwitchRow& Row, int Item)
{
    if (Item < 0)
        return {};
    // Listed settings come first, then prefix plus number: prefix "MODE=" and a combo of four
    // items give "MODE=2" for item 2. An empty result means there is nothing to send.
    if (Item < int(Row.Settings.size()))
        return Row.Settings[size_t(Item)];
    if (!Row.SettingPrefix.isEmpty() && Item < Row.Combo->count())
        return Row.SettingPrefix + QByteArray::number(Item);
    return {};
}

void tModeSwitch::Choose(const tModeSwitchRow& Row)
{
    const int item = Row.Combo->currentIndex();
    const QByteArray setting = SettingOf(Row, item);
    // Without an InvalidChoice text an item that has no setting is let through: nothing is sent
    // for it, but OnSelect still runs.
    if (setting.isEmpty() && !Row.InvalidChoice.isEmpty())
        throw Exception(Row.InvalidChoice);
    if (!setting.isEmpty())
        FWindow.SendCommand(setting, Row.SettingLength);
    // A setting whose answer reaches a handler of the row brings the re-queries from there.
    if (!Row.Prefix && !Row.SettingAcknowledged)
        Requery(Row);
    // The setting's answer may have named another item than the one chosen.
    if (Row.OnSelect)
        Row.OnSelect(Row.Combo->currentIndex());
}

void tModeSwitch::Choose(QComboBox* Combo)
{
    if (const tModeSwitchRow* row = RowOf(Combo))
        Choose(*row);
}

void tModeSwitch::Requery(const tModeSwitchRow& Row)
{
    // A negative length means the same answer length as the row's query; 0 is a length in its own
    // right and is used as it is.
    const int length = Row.RequeryLength < 0 ? Row.QueryLength : Row.RequeryLength;
    for (const QByteArray& q : Row.Requeries)
        FWindow.SendCommand(q, length);
}

const tModeSwitchRow* tModeSwitch::RowOf(const QComboBox* Combo) const
{
    // The null test matters because rows may have no combo, and a null argument would otherwise
    // match the first of them.
    for (const tModeSwitchRow& row : FRows)
        if (Combo && row.Combo == Combo)
            return &row;
    return nullptr;
}

void tModeSwitch::Query()
{
    for (const tModeSwitchRow& row : FRows)
        if (!row.Query.isEmpty())
            FWindow.SendCommand(row.Query, row.QueryLength);
}

void tModeSwitch::Query(QComboBox* Combo)
{
    const tModeSwitchRow* row = RowOf(Combo);
    if (row && !row->Query.isEmpty())
        FWindow.SendCommand(row->Query, row->QueryLength);
}

void tModeSwitch::SetEnabled(bool Enabled)
{
    for (const tModeSwitchRow& row : FRows)
        if (row.Combo)
            row.Combo->setEnabled(Enabled);
}
