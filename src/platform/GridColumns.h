#pragma once
#include <QColor>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

class tMemTable;

// One footer cell of a grid column: the text it shows, the FormatFloat pattern its statistic is
// written with, and its type tag in upper case ("AVG", "AVG_1", "ERR_SQR", "TEXT" or a label).
struct tGridFooter {
    QString Text;
    QString DisplayFormat;
    QString Type;
    // The number a statistic wrote into Text, kept so that readers need not parse a display
    // text back (a grouped "1,234.50" does not read back); none while Text is anything else.
    std::optional<double> Value = std::nullopt;
};

struct tGridColumn {
    QString FieldName;
    QString Title;
    int Width = 64;
    Qt::Alignment Alignment = {}; // none: numbers right, text left
    Qt::Alignment TitleAlignment = Qt::AlignCenter;
    QColor TitleColor = QColor(Qt::blue);
    QColor TitleTextColor = QColor(Qt::white);
    bool ReadOnly = false;
    bool Visible = true;
    // The title works as a button: a click on it is reported by the grid (TitleButtonClicked).
    bool TitleButton = false;
    QString DisplayFormat; // empty: the field's own
    std::vector<tGridFooter> Footers;
};

// The columns of a data grid and their footers, without any widget, so footer statistics and the
// text export run (and are tested) without a window.
class tGridColumns {
public:
    enum class tChange { Layout, Footers };

    int Count() const { return int(FColumns.size()); }
    tGridColumn& operator[](int i) { return FColumns.at(size_t(i)); }
    const tGridColumn& operator[](int i) const { return FColumns.at(size_t(i)); }
    void Clear();
    tGridColumn& Add(const QString& fieldName, const QString& title = QString());
    // One column per field, titled by its display name, hidden when the field is.
    void BuildFromTable(const tMemTable& table);
    // The column showing a field (names compared without regard to letter case), or -1.
    int IndexOfField(const QString& fieldName) const;
    tGridColumn* ColumnByFieldName(const QString& fieldName);

    // Multi-line titles: a '|' in a title starts a new line and the title row grows to the
    // tallest title. Off: every title on one line, a '|' shown as it is.
    bool MultiTitle() const { return FMultiTitle; }
    void SetMultiTitle(bool on);
    // The title of a column as the grid shows it.
    QString ShownTitle(int column) const;

    int FooterRowCount() const { return FFooterRowCount; }
    void SetFooterRowCount(int count);
    // The text in footer row `row` under column `column`; empty where the column has no footer.
    QString FooterText(int row, int column) const;

    // Footer statistics over the non-null values x1..xn of each column's field: "AVG" the mean,
    // "AVG_1" the sum over n-1 (0 for n < 2), "ERR_SQR" sqrt(sum (x - mean)^2) / n; each written
    // with its footer's pattern. Only footers whose type is listed are touched; with no records
    // they become blank. The table's cursor is back where it was afterwards.
    void CalcFooters(tMemTable& table, const QStringList& computedTypes = {"AVG", "AVG_1", "ERR_SQR"});

    // Visible columns only: the titles, then one line per record with the shown cell texts, then
    // the footer rows; TAB-separated, nothing quoted.
    QStringList ExportLines(tMemTable& table) const;
    // The cell text of the current record in a column.
    QString CellText(const tMemTable& table, int column) const;
    QString CellText(const tMemTable& table, int row, int column) const;

    // Tells the grid showing these columns to follow a change made to them.
    void Changed(tChange change = tChange::Layout);
    std::function<void(tChange)> OnChanged;

private:
    std::vector<tGridColumn> FColumns;
    int FFooterRowCount = 0;
    bool FMultiTitle = false;
};
