#pragma once
#include "platform/Exception.h"
#include "windows/MarkupRows.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <vector>

class QWidget;
class tMemTable;
class tDataGrid;

// The kinds of processing window. The Ext and Spring kinds carry a second table page with its
// own grid, table and clear command.
enum class tProcessKind { Plain, Ext, Spring };

// How sensor read-outs go into the processing table (the set-up key "tsTable.Mode").
enum class tTableWriteMode { Edit = 0, Append = 1, Rewrite = 2, RewriteAppend = 3, RewriteMulti = 4 };

// The last picture of a page of the processing window, under the page's caption.
struct tPageSnapshot {
    QString Caption;
    QImage Picture;
};

// The processing window as the main window and the sensor windows see it. It lives above
// windows/; the main window holds the one open instance and hands it out through
// IMainServices::ProcessWindow(). Tests use tFakeProcessWindow (tests/support).
class IProcessWindow {
public:
    virtual ~IProcessWindow() = default;

    // The window itself (to show, hide, raise or close it).
    virtual QWidget* Form() = 0;
    virtual tProcessKind Kind() const = 0;
    bool HasSecondTable() const { return Kind() != tProcessKind::Plain; }

    // Pages whose tab is visible; the main window enables its processing command only when
    // there is one.
    virtual int GetVisiblePageCount() const = 0;
    // Runs the update handler of every action of the window and keeps a picture of the active
    // page for reports.
    virtual void RefreshActions() = 0;

    // The first table and its grid (the table page); the grid's selected field follows the
    // values written into it.
    virtual tMemTable& Table() = 0;
    virtual tDataGrid& Grid() = 0;
    // The second table and grid of the Ext and Spring kinds; null for the plain kind.
    virtual tMemTable* Table2() = 0;
    virtual tDataGrid* Grid2() = 0;

    // The table write mode as a number, 0 to 4 (tTableWriteMode); any other value writes nothing.
    virtual int WriteMode() const = 0;
    // Sets it for the writers that follow (the two-thermometer window writes in Rewrite_Append).
    virtual void SetWriteMode(int Mode) = 0;

    // The clear-table command of the first table, and of the second one.
    virtual void ClearTable() = 0;
    virtual void ClearTable2() = 0;
    // Both clear commands of the window: the first table's, and the second's on the kinds that
    // have one.
    void ClearTables()
    {
        ClearTable();
        if (HasSecondTable())
            ClearTable2();
    }

    // The recalculation flag: false while a run or a bulk writer fills the table. It only marks
    // that time; the window never consults it. What holds the recalculation back is that those
    // writers take the table's after-post and after-delete handlers away while they write, then
    // set the flag again, give the handlers back and run the handler once themselves.
    virtual bool RecalcGuard() const = 0;
    virtual void SetRecalcGuard(bool on) = 0;

    // Shows the window with its first table page (Second false) or its second table page.
    virtual void ShowTablePage(bool Second) = 0;

    // The last picture of each page, in the order the captions were first pictured; pages of one
    // caption share the latest picture. The report lists and inserts them.
    virtual std::vector<tPageSnapshot> PageSnapshots() const = 0;

    // What the camera window sends. A window that does not take them says so (AddCameraObjects)
    // or reports it has no save point; the processing window overrides all three.
    //
    // Writes the rows of one mark-up list into the table's camera columns, each value under
    // Prefix + a column name and Prefix + that name + "_" + the row's index; with AppendRows every
    // row gets a new record first.
    virtual void AddCameraObjects(const std::vector<tMarkupRow>& Rows, const QString& Prefix,
                                  const QStringList& ColumnNames, bool AppendRows)
    {
        (void)Rows;
        (void)Prefix;
        (void)ColumnNames;
        (void)AppendRows;
        throw Exception(QStringLiteral("Таблица обработки не принимает данные разметки кадра."));
    }
    // Runs the table's save-point command (the photo into the current row, then a new row); false
    // when the window has no such command.
    virtual bool RunSavePoint() { return false; }
    // Runs the table's delete-record command; a window without one does nothing. Called only
    // after a save point that ran.
    virtual void DropRecord() {}
};
