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

void tModeSwitch::Add(tModeSwitchRow Row)
{
    FRows.append(Row);
    const int index = FRows.size() - 1;
    if (!Row.Query.isEmpty())
        FRegister(Row.Query, [this, index](const QByteArray& Answer, bool& Handled) {
            const tModeSwitchRow& row = FRows[index];
            const int item = ItemOf(Answer, row.Combo->count());
            if (item < 0) {
                if (row.OnUnknown)
                    row.OnUnknown(Answer);
                return;
            }
            row.Combo->setCurrentIndex(item); // from code: sends nothing
            if (row.OnSelect)
                row.OnSelect(item);
            Handled = row.Handled;
        });
    QObject::connect(Row.Combo, &QComboBox::activated, &FWindow, GuardedSlot([this, index] { Choose(FRows[index]); }));
}

void tModeSwitch::Choose(const tModeSwitchRow& Row)
{
    const int item = Row.Combo->currentIndex();
    if (item >= 0 && item < int(Row.Settings.size()))
        FWindow.SendCommand(Row.Settings[size_t(item)], Row.SettingLength);
    for (const QByteArray& q : Row.Requeries)
        FWindow.SendCommand(q, Row.QueryLength);
    if (Row.OnSelect)
        Row.OnSelect(item);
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
