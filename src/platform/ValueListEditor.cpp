/*
 * Keeps key and value pairs as the two columns of a table, with the cells themselves as the only
 * store. Lookups by key scan the rows from the top, ignoring case, and new rows pass through
 * InsertRow() and SetRow(), which give the key cell its current editability. Text typed into a
 * cell editor goes through a delegate that offers each character to OnKeyPress first. SetStrings()
 * and Strings() convert the whole table from and to "key=value" lines.
 */
#include "platform/ValueListEditor.h"
#include "platform/KeyHook.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyledItemDelegate>

namespace {

// Hands the characters typed into a cell editor to the list's key hook first.
class tKeyHookDelegate : public QStyledItemDelegate {
public:
    explicit tKeyHookDelegate(tValueListEditor& list) : QStyledItemDelegate(&list), FList(list) {}

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        auto* editor = qobject_cast<QLineEdit*>(object);
        QChar typed;
        // The event type is tested before the cast to QKeyEvent. Events that yield no typed
        // character, and all events while no hook is set, keep the delegate's standard handling.
        if (!editor || event->type() != QEvent::KeyPress || !FList.OnKeyPress
            || !TypedChar(*static_cast<QKeyEvent*>(event), typed))
            return QStyledItemDelegate::eventFilter(object, event);
        // The key is passed by reference, so the hook can change it, together with the editor's
        // text before the key takes effect.
        const auto hook = [&](QChar& key) { FList.OnKeyPress(key, editor->text()); };
        return HookTypedChar(editor, typed, hook) || QStyledItemDelegate::eventFilter(object, event);
    }

private:
    tValueListEditor& FList;
};

} // namespace

tValueListEditor::tValueListEditor(QWidget* parent) : QTableWidget(0, 2, parent)
{
    verticalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::AnyKeyPressed);
    SetTitles(QStringLiteral("Key"), QStringLiteral("Value"));
    // The view does not own its delegate; the delegate's parent, this list, deletes it.
    setItemDelegate(new tKeyHookDelegate(*this));
}

void tValueListEditor::SetTitles(const QString& keyTitle, const QString& valueTitle)
{
    setHorizontalHeaderLabels({keyTitle, valueTitle});
}

void tValueListEditor::SetKeysEditable(bool editable)
{
    // Remembered for rows inserted later; the loop updates those already present.
    FKeysEditable = editable;
    for (int row = 0; row < rowCount(); ++row)
        if (QTableWidgetItem* keyItem = item(row, 0))
            ApplyKeyFlags(*keyItem);
}

void tValueListEditor::ApplyKeyFlags(QTableWidgetItem& keyItem) const
{
    // Only the editable bit changes, so the item's other flags survive. Value cells are not
    // touched.
    keyItem.setFlags(FKeysEditable ? keyItem.flags() | Qt::ItemIsEditable : keyItem.flags() & ~Qt::ItemIsEditable);
}

QString tValueListEditor::KeyTitle() const
{
    return horizontalHeaderItem(0) ? horizontalHeaderItem(0)->text() : QString();
}

QString tValueListEditor::ValueTitle() const
{
    return horizontalHeaderItem(1) ? horizontalHeaderItem(1)->text() : QString();
}

QString tValueListEditor::Key(int row) const
{
    const QTableWidgetItem* it = item(row, 0);
    return it ? it->text() : QString();
}

QString tValueListEditor::Value(int row) const
{
    const QTableWidgetItem* it = item(row, 1);
    return it ? it->text() : QString();
}

void tValueListEditor::SetValue(int row, const QString& value)
{
    if (row < 0 || row >= rowCount())
        return;
    if (QTableWidgetItem* it = item(row, 1))
        it->setText(value);
    else
        setItem(row, 1, new QTableWidgetItem(value));
}

// With duplicate keys the topmost row wins: for rows "Port" and "PORT", searching "port" returns
// 0. A row without a key item counts as having an empty key.
int tValueListEditor::FindRow(const QString& key) const
{
    for (int row = 0; row < rowCount(); ++row)
        if (Key(row).compare(key, Qt::CaseInsensitive) == 0)
            return row;
    return -1;
}

QString tValueListEditor::Values(const QString& key) const
{
    const int row = FindRow(key);
    // An empty result can mean either a missing key or an empty value; FindRow() tells them apart.
    return row < 0 ? QString() : Value(row);
}

void tValueListEditor::SetValues(const QString& key, const QString& value)
{
    const int row = FindRow(key);
    if (row < 0)
        InsertRow(key, value, true);
    else
        SetValue(row, value);
}

void tValueListEditor::SetRow(int row, const QString& key, const QString& value)
{
    auto* keyItem = new QTableWidgetItem(key);
    ApplyKeyFlags(*keyItem);
    setItem(row, 0, keyItem);
    setItem(row, 1, new QTableWidgetItem(value));
}

int tValueListEditor::InsertRow(const QString& key, const QString& value, bool append)
{
    // Without append the new row goes above the current one. With no current row currentRow() is
    // -1, which is raised to 0, so the row lands at the top.
    const int row = append ? rowCount() : std::max(currentRow(), 0);
    // The row must exist before SetRow() can place items in it.
    insertRow(row);
    SetRow(row, key, value);
    return row;
}

void tValueListEditor::DeleteRow(int row)
{
    if (row >= 0 && row < rowCount())
        removeRow(row);
}

void tValueListEditor::Clear()
{
    // Dropping the rows, unlike QTableWidget::clear(), keeps the column titles.
    setRowCount(0);
}

QStringList tValueListEditor::Strings() const
{
    QStringList lines;
    for (int row = 0; row < rowCount(); ++row)
        lines.append(Key(row) + QLatin1Char('=') + Value(row));
    return lines;
}

void tValueListEditor::SetStrings(const QStringList& lines)
{
    Clear();
    for (const QString& line : lines) {
        // Only the first '=' separates: "a=b=c" gives key "a" and value "b=c". A line without one
        // becomes a key with an empty value, so "abc" comes back from Strings() as "abc=".
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            InsertRow(line, QString(), true);
        else
            InsertRow(line.left(eq), line.mid(eq + 1), true);
    }
}
