#pragma once
#include <QStringList>
#include <QTableWidget>
#include <functional>

// A two-column key=value list: rows keep their order, keys compare without regard to letter case
// (the first row of a key wins), keys are shown read-only and values can be edited in place.
// The dialogs that show device parameters or calibration rows build on it.
class tValueListEditor : public QTableWidget {
    Q_OBJECT
public:
    explicit tValueListEditor(QWidget* parent = nullptr);

    void SetTitles(const QString& keyTitle, const QString& valueTitle);
    // Whether keys can be edited in place too (off by default); applies to every row.
    void SetKeysEditable(bool editable);
    bool KeysEditable() const { return FKeysEditable; }
    QString KeyTitle() const;
    QString ValueTitle() const;

    int RowCount() const { return rowCount(); }
    QString Key(int row) const;
    QString Value(int row) const;
    void SetValue(int row, const QString& value);

    // The first row whose key equals key (any letter case), or -1.
    int FindRow(const QString& key) const;
    // The value of key's row; empty when there is none.
    QString Values(const QString& key) const;
    // Sets the value of key's row, adding the row at the end when there is none.
    void SetValues(const QString& key, const QString& value);

    // Adds a row at the end (append) or before the current row (at the top without one); returns
    // the new row's index.
    int InsertRow(const QString& key, const QString& value, bool append);
    // Removes a row; an index outside the list changes nothing.
    void DeleteRow(int row);
    void Clear();

    // All rows as "key=value" lines, in order; setting them replaces every row (a line without
    // '=' becomes a key with an empty value).
    QStringList Strings() const;
    void SetStrings(const QStringList& lines);

    // Runs for each character typed into a value's cell editor, before the editor takes it, with
    // the value's text as it stands in the editor: the hook may change the character (the
    // changed one is typed) or clear it (nothing is typed). Errors it raises are shown and the
    // character is dropped.
    std::function<void(QChar& key, const QString& valueText)> OnKeyPress;

private:
    void SetRow(int row, const QString& key, const QString& value);
    void ApplyKeyFlags(QTableWidgetItem& keyItem) const;

    bool FKeysEditable = false;
};
