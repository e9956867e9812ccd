#pragma once
#include "platform/MemTable.h"
#include "windows/ProcessSetupEditor.h"

#include <QDialog>
#include <QStringList>
#include <vector>

class IMainServices;
class QCheckBox;
class QComboBox;
class QListWidget;
class QPushButton;
class QTabWidget;
class tAction;
class tActionList;
class tDataGrid;
class tIniFile;
class tStepSpinBox;
class tValueListEditor;
namespace chart {
class Axis;
class Plot;
} // namespace chart

// "Настройка обработки": the editor of an experiment's processing template. It holds the template
// in its controls (pages, table mode, flags, source and intermediate parameters), in the table and
// statistics definition lists, and in one key list per chart page; the table and statistics pages
// preview their tables, preset rows and footers. Columns, axes, charts and fit functions are
// edited in their own dialogs. The experiment chooser fills it from a record (or leaves it at its
// defaults), shows it and, after OK, has it write the scenario file.
class TfmProcessSetup : public QDialog, public IProcessSetupEditor {
    Q_OBJECT
public:
    // `mainServices` gives the open sensor windows that the column dialog offers (may be null).
    explicit TfmProcessSetup(IMainServices* mainServices, QWidget* owner = nullptr);
    ~TfmProcessSetup() override;

    // IProcessSetupEditor. A table whose preview cannot be built (an unknown column type) is
    // reported and the rest of the template still loads.
    void InitExperiment(const tMyExperiment& experiment) override;
    void SetSynch(bool enabled, bool checked) override;
    bool Exec() override;
    bool SaveToFile(const QString& path) override;

    // Writes the template into the scenario file key by key; the source and intermediate
    // sections are written whole. Raises an Exception when the file cannot be read or replaced,
    // which then stays as it was.
    void WriteTemplate(const QString& path);

    // The value-list commands, on the list given.
    void AddListRow(tValueListEditor& list);
    void DeleteListRow(tValueListEditor& list);
    void ClearList(tValueListEditor& list);
    void UpdateDeleteAction(tAction* action, const tValueListEditor& list);

    // The previews: the table's fields from a definition list (its preset rows follow), the
    // preset rows and field settings alone, and the grid's footers.
    void LoadFieldDefs(tMemTable& table, const QStringList& defs);
    void LoadFieldData(tMemTable& table, const QStringList& defs);
    void LoadFooters(tDataGrid& grid, const QStringList& defs);
    // Every name=value line of the list into the section, key by key.
    static void WriteList(tIniFile& ini, const QString& section, const QStringList& list);
    // The editor's component of exactly that name (letter case counts), or null.
    QObject* FindComponentByName(const QString& name) const;
    // Makes `target` a copy of `source` (a chart page, tool bar or plot): both must be of the same
    // class, else "Типы клонируемых объектов не совместимы." is raised.
    void CloneControl(QWidget& source, QWidget& target);
    // Asks which column of the grid a command applies to; the chosen index, -1 when cancelled.
    int SelectColumn(tDataGrid& grid);

    // Handlers, as the user's actions run them.
    void clbConfigClickCheck(int item);
    void cbModeChange();
    void udChartCountChangingEx(int from, int to);
    void acChartAxisExecute(bool x);
    void acChart0FuncExecute();
    void acChart0ParamsExecute();

    // The index of the active chart page, whose key list and plot the chart commands work on.
    int ActiveChart() const;
    int ChartCount() const { return int(FChartKeys.size()); }

    QListWidget* clbConfig = nullptr;
    QCheckBox* chSynch = nullptr;
    QTabWidget* pcProcess = nullptr;
    QWidget* tsSource = nullptr;
    QWidget* tsTempData = nullptr;
    QWidget* tsTable = nullptr;
    QWidget* tsChart = nullptr;
    QWidget* tsStat = nullptr;
    tValueListEditor* vleSource = nullptr;
    tValueListEditor* vleTemp = nullptr;
    QComboBox* cbMode = nullptr;
    QCheckBox* chAutoAdd = nullptr;
    tDataGrid* dbgeTable = nullptr;
    tDataGrid* dbgeStat = nullptr;
    tMemTable jvmdTable;
    tMemTable jvmdStat;
    tStepSpinBox* upFooters = nullptr;
    tStepSpinBox* udStatFooters = nullptr;
    QCheckBox* chEditable = nullptr;
    tStepSpinBox* udChartCount = nullptr;
    QTabWidget* pcChart = nullptr;
    QWidget* tsChart0 = nullptr;
    QWidget* tbChart0 = nullptr;
    chart::Plot* Plot0 = nullptr;
    QPushButton* bbOK = nullptr;
    QPushButton* bbCancel = nullptr;

    tActionList* alMain = nullptr;
    tAction* acSourceListAdd = nullptr;
    tAction* acSourceListDelete = nullptr;
    tAction* acSourceListClear = nullptr;
    tAction* acTempListAdd = nullptr;
    tAction* acTempListDelete = nullptr;
    tAction* acTempListClear = nullptr;
    tAction* acTableAddColumn = nullptr;
    tAction* acTableDropColumn = nullptr;
    tAction* acTableClearTable = nullptr;
    tAction* acTableEditColumn = nullptr;
    tAction* acStatColumnAdd = nullptr;
    tAction* acStatColumnDelete = nullptr;
    tAction* acStatClearTable = nullptr;
    tAction* acStatEditColumn = nullptr;
    tAction* acChart0X = nullptr;
    tAction* acChart0Y = nullptr;
    tAction* acChart0Func = nullptr;
    tAction* acChart0Params = nullptr;

    // The Table and Statistic sections as name=value lines.
    QStringList FTableDefs;
    QStringList FStatDefs;
    // Per chart page, its keys without the Chart<i>_ prefix; entry i belongs to page i of pcChart.
    std::vector<QStringList> FChartKeys;

private:
    // One of the two table pages: its definition list, preview table, grid and footer spinner.
    struct tTableSide {
        QStringList& Defs;
        tMemTable& Table;
        tDataGrid& Grid;
        tStepSpinBox& Footers;
    };
    tTableSide TableSide();
    tTableSide StatSide();

    void BuildSourcePages();
    void BuildTablePage();
    void BuildChartPage();
    void BuildStatPage();
    void BuildActions();
    QWidget* TablePageControls(QWidget* page, tStepSpinBox* footers, const QList<tAction*>& actions);
    void AttachListActions(tValueListEditor& list, tAction* add, tAction* remove, tAction* clear);

    // Rebuilds a preview from its definition list; an unknown column type raises, leaving the
    // grid empty.
    void RebuildPreview(const tTableSide& side);
    void LoadTable(const tTableSide& side, const QStringList& lines);
    void AddColumn(const tTableSide& side);
    void EditColumn(const tTableSide& side);
    void DropColumn(const tTableSide& side);
    void ClearTable(const tTableSide& side);
    void FootersStep(const tTableSide& side, int to);

    // Makes the parts of chart page `index` (page, tool bar, plot) and inserts the page into
    // pcChart at `index`.
    QWidget* MakeChartPage(int index);
    // The spinner's up step for a page at index p: a copy of page 0 with a new key list.
    void AddChartPage(int p);
    void RemoveLastChartPage();
    void ApplyChartKeys(int index);
    chart::Plot* ChartPlot(int index) const;

    // The preview rows as preset rows: RecordCount and Data<r>, each row quoted, every value
    // followed by a comma, numbers with '.'.
    QStringList PresetRowLines();
    void SetPageShown(int page, bool shown);

    IMainServices* FMain;
};

// Makes the editor the chooser shows (the creator the application installs).
std::unique_ptr<IProcessSetupEditor> CreateProcessSetupEditor(QWidget* owner, IMainServices* main);
