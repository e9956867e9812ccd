// Writing the processing template of the set-up editor into a scenario file.
#include "platform/FormatSettings.h"
#include "platform/IniFile.h"
#include "platform/MemTable.h"
#include "platform/ValueListEditor.h"
#include "processing/CheckList.h"
#include "processing/ProcessSetupFM.h"
#include "services/Guarded.h"
#include "services/Settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QRegularExpression>

namespace {

const QString kProcess = QStringLiteral("Process");
const QString kTable = QStringLiteral("Table");

QString Word(bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); }

// The mode words by item of cbMode.
QString ModeWord(int index)
{
    static const QStringList words = {QStringLiteral("Append"), QStringLiteral("Rewrite"), QStringLiteral("Edit"),
                                      QStringLiteral("Rewrite_Append"), QStringLiteral("Rewrite_Multi")};
    return index >= 0 && index < words.size() ? words[index] : QString();
}

const int kEditMode = 2;

// RecordCount and Data<r>: the preset rows of a definition list.
bool IsPresetRowKey(const QString& name)
{
    static const QRegularExpression data(QStringLiteral("^Data\\d+$"), QRegularExpression::CaseInsensitiveOption);
    return name.compare(QLatin1String("RecordCount"), Qt::CaseInsensitive) == 0 || data.match(name).hasMatch();
}

} // namespace

void TfmProcessSetup::WriteList(tIniFile& ini, const QString& section, const QStringList& list)
{
    for (const QString& line : list) {
        const QString name = SettingName(line);
        // A line without a name could not be found again in the file.
        if (!name.trimmed().isEmpty())
            ini.WriteString(section, name, SettingValue(line));
    }
}

QStringList TfmProcessSetup::PresetRowLines()
{
    tMemTable& table = jvmdTable;
    table.CheckBrowseMode();
    QStringList lines{QStringLiteral("RecordCount=%1").arg(table.RecordCount())};
    tScopedDecimalSeparator point;
    tTableWalkGuard walk(table);
    table.First();
    for (int r = 0; !table.Eof(); ++r, table.Next()) {
        QString row = QStringLiteral("\"");
        for (int n = 0; n < table.FieldCount(); ++n) {
            const tField& field = table.Fields(n);
            // A picture has no text form a preset row could carry.
            if (field.DataType() != tFieldType::Blob)
                row += field.AsString();
            row += u',';
        }
        lines << QStringLiteral("Data%1=").arg(r) + row + u'"';
    }
    return lines;
}

void TfmProcessSetup::WriteTemplate(const QString& path)
{
    tIniFile ini(path);
    // Every key goes into the lines first and the file is replaced once, so a failed write
    // leaves the old file whole.
    ini.SetAutoSave(false);
    ini.WriteString(kProcess, QStringLiteral("Syncronized"), chSynch->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    ini.WriteString(kProcess, QStringLiteral("tsSourceData.TabVisible"), Word(IsTicked(*clbConfig, 0)));
    // The parameter lists are written whole: a parameter removed in the editor must not come back
    // from the old file.
    ini.EraseSection(QStringLiteral("SourceData"));
    WriteList(ini, QStringLiteral("SourceData"), vleSource->Strings());
    ini.WriteString(kProcess, QStringLiteral("tsTempData.TabVisible"), Word(IsTicked(*clbConfig, 1)));
    ini.EraseSection(QStringLiteral("TempData"));
    WriteList(ini, QStringLiteral("TempData"), vleTemp->Strings());
    ini.WriteString(kProcess, QStringLiteral("tsTable.TabVisible"), Word(IsTicked(*clbConfig, 2)));

    const QString mode = ModeWord(cbMode->currentIndex());
    // In "Edit" mode the preview's rows, as the user left them, are the preset rows; the rows the
    // template brought are then not written over them.
    const bool presets = cbMode->currentIndex() == kEditMode && jvmdTable.Active();
    if (presets)
        WriteList(ini, kTable, PresetRowLines());
    ini.WriteString(kProcess, QStringLiteral("tsTable.Mode"), mode);
    QStringList table = FTableDefs;
    if (presets)
        table.removeIf([](const QString& line) { return IsPresetRowKey(SettingName(line).trimmed()); });
    WriteList(ini, kTable, table);

    ini.WriteString(kProcess, QStringLiteral("UseAutoAdd"), Word(chAutoAdd->isChecked()));
    ini.WriteString(kProcess, QStringLiteral("tsChart.TabVisible"), Word(IsTicked(*clbConfig, 3)));
    ini.WriteString(kProcess, QStringLiteral("ChartCount"), QString::number(ChartCount()));
    for (int i = 0; i < ChartCount(); ++i)
        for (const QString& line : FChartKeys[size_t(i)])
            ini.WriteString(kProcess, QStringLiteral("Chart%1_").arg(i) + SettingName(line), SettingValue(line));

    ini.WriteString(kProcess, QStringLiteral("tsStat.TabVisible"), Word(IsTicked(*clbConfig, 4)));
    ini.WriteString(kProcess, QStringLiteral("Stat_Editable"), Word(chEditable->isChecked()));
    WriteList(ini, QStringLiteral("Statistic"), FStatDefs);
    ini.UpdateFile();
}

bool TfmProcessSetup::SaveToFile(const QString& path)
{
    return Guarded([&] { WriteTemplate(path); });
}
