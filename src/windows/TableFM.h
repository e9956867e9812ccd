#pragma once
#include <QDialog>
#include <QStringList>
#include <memory>

class QPushButton;
class tDataGrid;
class tMemTable;

// The table window: a tab-separated text table (a window's export text, or the merged text of all
// windows) shown read-only, with optional footer rows of labels, means and errors. "OK" closes it
// with Accepted, "Очистка" (and the frame's close box) with Rejected; the caller decides what that
// means.
//
//   auto fm = TfmTable::Create(lines, this);           // throws before any window exists
//   fm->setWindowTitle(fm->windowTitle() + " " + windowTitle());
//   if (Prompts().ExecDialog(*fm) == QDialog::Rejected) ...
class TfmTable : public QDialog {
    Q_OBJECT
public:
    // Builds the table from the lines first (line 0 the headers, every further line a record,
    // columns separated by TAB) and only then the window, centred over its owner. Lines that make
    // no table throw Exception naming the line and the column; no window is made then.
    static std::unique_ptr<TfmTable> Create(const QStringList& lines, QWidget* owner = nullptr);
    ~TfmTable() override;

    // Replaces the fields and records of `table` by those of the lines: one float field per
    // header column (a repeated header gets " (n)", n counting its earlier namesakes), a record per
    // further line, an empty or missing cell null. Throws as Create does.
    static void LoadLines(tMemTable& table, const QStringList& lines);

    // Footers of a grid from name=value lines: "FooterRowCount", and for grid column i
    // "Field<i>_FooterCount", "Field<i>_Footer<j>_DisplayFormat", "Field<i>_Footer<j>_Type" (the
    // shown text; upper-cased its type: "AVG", "ERR_SQR" or a fixed label). Values that are not
    // integers count 0; keys of columns the grid lacks are ignored.
    static void SetupFooters(tDataGrid& grid, const QStringList& description);
    // Fills the "AVG" and "ERR_SQR" footers of the grid from the table (see tGridColumns).
    static void CalcFooters(tDataGrid& grid, tMemTable& data);

    tMemTable& mteData() const { return *FData; }
    tDataGrid* Grid() const { return DBGridEh1; }

private:
    TfmTable(std::unique_ptr<tMemTable> data, QWidget* owner);

    std::unique_ptr<tMemTable> FData;
    tDataGrid* DBGridEh1;
    QPushButton* bbOk;
    QPushButton* bbCancel;
};
