#include "windows/ModeSwitch.h"
#include "platform/Guard.h"
#include "services/Numbers.h"
#include "windows/MeasureMDIFM.h"

#include <QComboBox>

tModeSwitch::tModeSwitch(TfmMeasureMDI& Window, tRegister Register) : FWindow(Window), FRegister(std::move(Register)) {}

int tModeSwitch::ItemOf(const QByteArray& Answer, int Count)
{
    const QByteArray text = Trim(Answer);
    if (text.isEmpty() || text[0] < '0' || text[0] > '9')
        return -1;
    const int item = text[0] - '0';
    return item < Count ? item : -1;
}

int tModeSwitch::ItemOf(const tModeSwitchRow& Row, const QByteArray& Answer)
{
    if (Row.Letters.isEmpty())
        return ItemOf(Answer, Row.Combo->count());
    const QByteArray text = Trim(Answer);
    if (text.size() != 1)
        return -1;
    const int item = int(Row.Letters.indexOf(text[0]));
    return item < Row.Combo->count() ? item : -1;
}

void tModeSwitch::Add(tModeSwitchRow Row)
{
    FRows.append(Row);
    const int index = FRows.size() - 1;
    if (!Row.Query.isEmpty())
        FRegister(Row.Query, [this, index](const QByteArray& Answer, bool& Handled) {
            const tModeSwitchRow& row = FRows[index];
            const int item = ItemOf(row, Answer);
            if (item < 0) {
                if (row.OnUnknown)
                    row.OnUnknown(Answer);
            } else {
                row.Combo->setCurrentIndex(item); // from code: sends nothing
                if (row.OnSelect)
                    row.OnSelect(item);
            }
            if (row.RequeryAfterAnswer) {
                // Whatever the answer named, the sensor's ranges and periods are read again.
                Requery(row);
                Handled = row.Handled;
            } else if (item >= 0) {
                Handled = row.Handled;
            }
        });
    QObject::connect(Row.Combo, &QComboBox::activated, &FWindow, GuardedSlot([this, index] { Choose(FRows[index]); }));
}

void tModeSwitch::Choose(const tModeSwitchRow& Row)
{
    const int item = Row.Combo->currentIndex();
    if (item >= 0 && item < int(Row.Settings.size()))
        FWindow.SendCommand(Row.Settings[size_t(item)], Row.SettingLength);
    Requery(Row);
    if (Row.OnSelect)
        Row.OnSelect(item);
}

void tModeSwitch::Requery(const tModeSwitchRow& Row)
{
    const int length = Row.RequeryLength < 0 ? Row.QueryLength : Row.RequeryLength;
    for (const QByteArray& q : Row.Requeries)
        FWindow.SendCommand(q, length);
}

void tModeSwitch::Query()
{
    for (const tModeSwitchRow& row : FRows)
        if (!row.Query.isEmpty())
            FWindow.SendCommand(row.Query, row.QueryLength);
}

void tModeSwitch::SetEnabled(bool Enabled)
{
    for (const tModeSwitchRow& row : FRows)
        row.Combo->setEnabled(Enabled);
}
