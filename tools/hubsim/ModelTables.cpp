#include "hubsim/ModelTables.h"

#include <QList>

namespace hubsim {

namespace {

struct tModelEntry {
    const char* Codes;      // blank-separated model codes sharing the entry
    const char* Caption;    // UTF-8
    const char* Units;      // UTF-8
    double Min;
    double Max;
    int MinPeriod;          // µs
    int MaxPeriod;          // µs
    int Period;             // µs
    eStream Stream;
    int Channels;
    bool Calibrated;
    const char* Keys;       // "KEY=answer;..." answered to "KEY=?" and settable
    const char* Commands;   // "COMMAND=answer;..." whole commands with a text answer
};

const char* const kCalibratedCommands = "ADC_REF=3.3;ADC_DROP=4096;RAW=2048";

// clang-format off
const tModelEntry kModels[] = {
    {"Q717", "Температура", "°C", -40, 140, 1000, 1000000, 100000, eStream::Decimal, 1, false, "READY=1", ""},
    {"Q713", "Температура", "°C", -40, 1200, 1000, 1000000, 100000, eStream::Decimal, 1, false, "READY=1", ""},
    {"L357", "Температура", "°C", -40, 140, 1000, 1000000, 100000, eStream::Decimal, 1, false, "READY=1", ""},
    {"D357 D353", "Влажность", "%", 0, 100, 10000, 1000000, 100000, eStream::Decimal, 1, false, "", ""},
    {"R756 R757 R753 R057 R077", "Состояние", "", 0, 1, 100, 100000, 1000, eStream::Bits, 2, false, "", ""},
    {"V253 R973", "Напряжение", "В", -10, 10, 100, 1000000, 10000, eStream::Decimal, 1, false, "", ""},
    {"V973 V933", "Напряжение", "В", -10, 10, 100, 1000000, 10000, eStream::Decimal, 1, false, "", ""},
    {"V957 V997", "Ток", "А", -1, 1, 100, 1000000, 10000, eStream::Decimal, 1, false, "", ""},
    {"R357", "Угол", "°", -360, 360, 1000, 1000000, 10000, eStream::Decimal, 1, false, "", ""},
    {"J357", "Положение", "мм", 0, 1000, 1000, 1000000, 10000, eStream::Decimal, 1, false, "", ""},
    {"J757", "Объём", "мл", 0, 60, 1000, 1000000, 100000, eStream::Decimal, 1, false, "", ""},
    {"N757 N759 N777 N779", "Ускорение", "м/с²", -20, 20, 1000, 1000000, 10000, eStream::Decimal, 3, false, "", ""},
    {"O757", "Напряжение", "В", -10, 10, 10, 100000, 100, eStream::Decimal, 1, false, "", ""},
    {"D687-1 D687-2 D6871 D6872 S353 D657", "Напряжение", "В", 0, 5, 100, 1000000, 10000, eStream::Decimal, 1, false, "", ""},
    {"D757 W757 Z973 Z353 Z357 Z757 J657 R957 Y757 G753 L757 Q657 R657 G757 V657 V857 V653 "
     "D953 D959 D956 Q053 Q057 Q059 N687 N683 N689 N686 N688 N682 Q857 "
     "V677 V673 V697 V693 V676 V678 V637 V633",
     "Величина", "", 0, 100, 1000, 1000000, 100000, eStream::Decimal, 1, true, "", kCalibratedCommands},
    {"J057 V333 FQ57 D687 D637 D683 D677 H755 E757 S977 Q753",
     "Величина", "", 0, 100, 1000, 1000000, 100000, eStream::Decimal, 1, true, "", kCalibratedCommands},
    {"ZZ57", "Датчик", "", 0, 100, 1000, 1000000, 100000, eStream::Decimal, 1, false, "", ""},
};
// clang-format on

QList<QByteArray> Codes(const tModelEntry& entry)
{
    return QByteArray(entry.Codes).split(' ');
}

const tModelEntry* Find(const QByteArray& model)
{
    for (const auto& entry : kModels)
        if (Codes(entry).contains(model))
            return &entry;
    return nullptr;
}

void ParsePairs(const char* text, std::map<QByteArray, QByteArray>& into)
{
    for (const QByteArray& pair : QByteArray(text).split(';')) {
        const qsizetype eq = pair.indexOf('=');
        if (eq > 0)
            into[pair.left(eq)] = pair.mid(eq + 1);
    }
}

} // namespace

bool IsKnownModel(const QByteArray& model)
{
    return Find(model) != nullptr;
}

void ApplyModelTable(tPortConfig& port)
{
    if (port.Model.startsWith("ZZ") && port.HardwareSensors.isEmpty()) {
        port.HardwareSensors = {"Q717", "D357"};
        port.ActiveHardwareSensor = 0;
    }
    const tModelEntry* entry = Find(port.Model);
    if (!entry)
        return;
    port.Caption = QString::fromUtf8(entry->Caption);
    port.Units = QString::fromUtf8(entry->Units);
    port.Wave.Min = entry->Min;
    port.Wave.Max = entry->Max;
    port.MinPeriod = entry->MinPeriod;
    port.MaxPeriod = entry->MaxPeriod;
    port.Period = entry->Period;
    port.Stream = entry->Stream;
    port.Channels = entry->Channels;
    port.Calibrated = entry->Calibrated;
    ParsePairs(entry->Keys, port.Keys);
    ParsePairs(entry->Commands, port.Commands);
    if (port.Calibrated && port.Tables.empty()) {
        tCalibrationTable table;
        table.Min = QByteArray::number(entry->Min);
        table.Max = QByteArray::number(entry->Max);
        table.Points = {{"0", table.Min}, {"4095", table.Max}};
        port.Tables['B'] = table;
        port.Tables['U'] = table;
    }
}

} // namespace hubsim
