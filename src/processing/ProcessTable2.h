#pragma once
#include "platform/GridColumns.h"
#include "platform/MemTable.h"
#include "processing/ProcessFM.h"

#include <QString>
#include <QStringList>
#include <vector>

// The second table page "Таблица 2" of the processing window's two-table variants: its own
// in-memory table, grid and tool bar, right after the first table page. What differs between the
// variants (the fields, the grid's columns and footers, the tool bar's buttons and the commands
// of their own) is declared in a tSecondTableLayout; the page, the shared commands and the routing
// of the table's events to the window's handlers are built once here.

struct tSecondTableField {
    QString Name;
    tFieldType Type = tFieldType::Float;
    QString Label;
    QString DisplayFormat;
};

struct tSecondTableColumn {
    QString FieldName;
    QString Title; // empty: the field's label
    std::vector<tGridFooter> Footers;
};

struct tSecondTableAction {
    const char* Name;
    QString Caption;
    QString Hint;
};

struct tSecondTableLayout {
    tProcessKind Kind = tProcessKind::Ext;
    std::vector<tSecondTableField> Fields;
    // None: one column per field.
    std::vector<tSecondTableColumn> Columns;
    // Commands of the variant beyond the shared ones (made before the tool bar, bound by the
    // variant).
    std::vector<tSecondTableAction> Actions;
    // The tool bar's items in order: an action's name gives its button ("tb" + the name less
    // "ac"), "|" a separator and "|name" a named one.
    QStringList ToolBar;
};

class TfmProcessTable2 : public TfmProcess {
    Q_OBJECT
public:
    TfmProcessTable2(IMainServices* mainServices, QWidget* owner, const tSecondTableLayout& layout);
    ~TfmProcessTable2() override;

    // IProcessWindow: the second table, its grid and its clear command; the table page shown is
    // the second one when asked for and its tab shows.
    tProcessKind Kind() const override { return FKind; }
    tMemTable* Table2() override { return &jvmdTable1; }
    tDataGrid* Grid2() override { return dbgeTable1; }
    void ClearTable2() override;
    void ShowTablePage(bool Second) override;

    // Shared commands of the second table.
    void acTableExportTable1Execute(QObject* Sender);
    void acTableExportPicture1Execute(QObject* Sender);
    // Deletes the current record; an empty table has none, and nothing happens.
    void acTableDropRecord1Execute(QObject* Sender);
    // Empties the table, forgets the check values and runs the table's after-post handler once
    // with the recalculation flag on (its value before is restored).
    void acTableClearTable1Execute(QObject* Sender);
    // Enabled while the table holds a record.
    void acTableDropRecord1Update(tAction* action);

    // The grid's keys: '.' and ',' type the system's separator; Enter stores the table's row
    // being edited. Leaving the grid stores it too.
    void dbgeTable1KeyPress(QChar& Key);
    void dbgeTable1Exit(QObject* Sender);

    // The table's after-post and after-delete handler: the window's recalculation over it.
    virtual void jvmdTable1AfterPostDelete(tMemTable& DataSet);

    QWidget* tsTable2;
    QWidget* ToolBar1;
    tDataGrid* dbgeTable1;
    QWidget* pnCheck1;
    tMemTable jvmdTable1;
    tAction* acTableExportTable1;
    tAction* acTableExportPicture1;
    tAction* acTableDropRecord1;
    tAction* acTableClearTable1;

private:
    void BuildActions(const tSecondTableLayout& layout);
    void BuildPage(const tSecondTableLayout& layout);
    void BuildTable(const tSecondTableLayout& layout);
    void BindTable();

    tProcessKind FKind;
};
