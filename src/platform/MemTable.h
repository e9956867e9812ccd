#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

// An in-memory table of typed, nullable fields with a cursor and the Browse/Edit/Insert states
// the program's data windows are written against. No widgets: views attach through
// tMemTableView (the grid model does).

enum class tFieldType { Float, Integer, String, AutoInc, DateTime, Blob };
enum class tDataSetState { Inactive, Browse, Edit, Insert };

class tMemTable;

class tField {
public:
    tField(const tField&) = delete;
    tField& operator=(const tField&) = delete;

    const QString& FieldName() const { return FName; }
    tFieldType DataType() const { return FType; }
    int Index() const { return FIndex; }
    int Size() const { return FSize; }
    bool Calculated() const { return FCalculated; }
    bool IsNumeric() const;
    tMemTable& DataSet() const { return *FTable; }
    // The label when one is set, else the name.
    QString DisplayName() const { return DisplayLabel.isEmpty() ? FName : DisplayLabel; }

    // Presentation: a FormatFloat pattern for numbers (a Qt date-time pattern for DateTime), the
    // title shown for the field, whether the grid lets the user type into it, whether it is shown.
    QString DisplayFormat;
    QString DisplayLabel;
    bool ReadOnly = false;
    bool Visible = true;
    // The text a new record's empty field takes, converted by the field's type, when the record
    // is calculated (the processing table's column defaults). Empty: none.
    QString DefaultExpression;

    // Values of the current record (the edit buffer while editing). Null reads as 0 or "".
    bool IsNull() const;
    QVariant Value() const;
    double AsFloat() const;
    qint64 AsInteger() const;
    QString AsString() const;
    QString DisplayText() const;
    QDateTime AsDateTime() const;
    QByteArray AsBytes() const;

    // Writes need Edit or Insert (a calculated field may also be written from OnCalcFields).
    // SetAsString reads numbers with the program's decimal separator; "" makes the field null;
    // a text that is not a number of the field's kind throws EConvertError.
    void SetValue(const QVariant& value);
    void SetAsFloat(double value);
    void SetAsInteger(qint64 value);
    void SetAsString(const QString& text);
    void SetAsDateTime(const QDateTime& value);
    void SetAsBytes(const QByteArray& value);
    void Clear();

    // The value converted to the field's type, or throws EConvertError. Null stays null.
    QVariant Convert(const QVariant& value) const;
    // The shown text of a value of this field by a pattern (empty: the general form).
    QString FormatValue(const QVariant& value, const QString& pattern) const;

private:
    friend class tMemTable;
    tField(tMemTable* table, QString name, tFieldType type, int size, bool calculated, int index)
        : FTable(table), FName(std::move(name)), FType(type), FSize(size), FCalculated(calculated),
          FIndex(index)
    {
    }

    tMemTable* FTable;
    QString FName;
    tFieldType FType;
    int FSize;
    bool FCalculated;
    int FIndex;
};

// A record's identity (and where it stood, for a table emptied meanwhile). A bookmark to a
// deleted record lands on the record that followed it, or the one before when it was the last.
struct tBookmark {
    qint64 Id = -1;
    int Index = -1;
    bool IsValid() const { return Id >= 0; }
};

// What views (the grid model) hear. Rows are display rows: the records plus, while inserting,
// the new record at its place.
class tMemTableView {
public:
    virtual ~tMemTableView() = default;
    virtual void TableReset() = 0;
    virtual void TableRowChanged(int row) = 0;
    virtual void TableCurrentChanged(int row) = 0;
    virtual void TableDestroyed() = 0;
};

using tDataSetEvent = std::function<void(tMemTable&)>;
using tFieldChangeEvent = std::function<void(tMemTable&, tField*)>;

class tMemTable {
public:
    tMemTable();
    ~tMemTable();
    tMemTable(const tMemTable&) = delete;
    tMemTable& operator=(const tMemTable&) = delete;

    // Structure, only while closed. Names are compared without regard to letter case; an empty or
    // repeated name throws.
    tField& AddField(const QString& name, tFieldType type, int size = 20, bool calculated = false);
    void ClearFields();
    int FieldCount() const { return int(FFields.size()); }
    tField& Fields(int index) const { return *FFields.at(size_t(index)); }
    tField* FindField(const QString& name) const;
    tField& FieldByName(const QString& name) const;
    bool HasCalculatedFields() const;

    // Open starts empty on Browse; Close drops every record (and an unposted edit); Clear empties
    // an open table.
    void Open();
    void Close();
    void Clear();
    bool Active() const { return FState != tDataSetState::Inactive; }
    tDataSetState State() const { return FState; }

    // Cursor. Moving off a record posts it when modified and cancels it when untouched.
    void First();
    void Last();
    void Next();
    void Prior();
    void MoveBy(int distance);
    bool Eof() const { return FEof; }
    bool Bof() const { return FBof; }
    int RecNo() const; // 1-based; 0 on an empty table
    void SetRecNo(int recNo);
    int RecordCount() const { return int(FRecords.size()); }
    bool IsEmpty() const { return FRecords.empty(); }

    // Edit of an empty table inserts. Post and Cancel outside Edit/Insert do nothing. A handler
    // that throws leaves the state as it was before the call that raised it.
    void Edit();
    void Append();
    void Insert();
    void Post();
    void Cancel();
    void Delete();
    void CheckBrowseMode();
    bool Modified() const { return FModified; }

    tBookmark GetBookmark() const;
    void GotoBookmark(const tBookmark& bookmark);
    bool BookmarkValid(const tBookmark& bookmark) const;

    // A counter: above 0 views and the data-source events are quiet; the last enable fires one
    // DataSetChanged and one view reset.
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return FDisableCount > 0; }

    // Data-set events: they fire whatever the controls say. BeforeInsert may throw EAbort to add
    // nothing. Each fires once the table is consistent, so handlers may edit and post again.
    tDataSetEvent BeforeInsert, AfterInsert, BeforeEdit, BeforePost, AfterPost, AfterDelete,
        BeforeScroll, AfterScroll;
    // Runs before every post and, on tables with calculated fields, when a record becomes current;
    // calculated fields may be written from it in any state.
    tDataSetEvent OnCalcFields;
    // Data-source events: quiet while controls are disabled. RecordChanged names the field that
    // was set, or none when the record as a whole changed. DataSetChanged follows an open, a
    // clear, a post, a delete and the last enable of the controls.
    tFieldChangeEvent OnRecordChanged;
    tDataSetEvent OnDataSetScrolled, OnDataSetChanged, OnStateChanged;

    // Views and the rows they show.
    void AddView(tMemTableView* view);
    void RemoveView(tMemTableView* view);
    int RowCount() const;
    int CurrentRow() const; // -1 when there is no record
    QVariant RowValue(int row, int field) const;

private:
    friend class tField;
    struct tRecord {
        qint64 Id = 0;
        std::vector<QVariant> Values;
    };

    void CheckActive() const;
    void CheckFieldWrite(const tField& field) const;
    const QVariant& CurrentValue(int field) const;
    void WriteValue(tField& field, QVariant value);
    void MoveTo(int index);
    void BeginInsert(int position);
    void RunCalcFields();
    void AssignAutoIncrements();
    void SetState(tDataSetState state);
    void DropRecords();
    void NotifyViews(const std::function<void(tMemTableView&)>& call);
    void FireScrolledViews();
    void NotifyReset();
    void NotifyRow(int row);
    void FireDataSetChanged();
    void Fire(const tDataSetEvent& event);

    std::vector<std::unique_ptr<tField>> FFields;
    std::vector<tRecord> FRecords;
    std::vector<tMemTableView*> FViews;
    std::vector<qint64> FAutoIncNext;
    std::unordered_map<qint64, qint64> FDeletedSuccessor;
    tRecord FBuffer;
    tDataSetState FState = tDataSetState::Inactive;
    int FCurrent = -1;
    int FInsertPos = 0;
    bool FEof = true;
    bool FBof = true;
    bool FModified = false;
    int FCalcDepth = 0;
    int FDisableCount = 0;
    qint64 FNextId = 1;
};

// Takes an event handler away for a scope and puts back what was there, on every path.
template <class Event>
class tDetachedEvent {
public:
    explicit tDetachedEvent(Event& slot) : FSlot(slot), FSaved(std::exchange(slot, Event{})) {}
    ~tDetachedEvent() { FSlot = std::move(FSaved); }
    tDetachedEvent(const tDetachedEvent&) = delete;
    tDetachedEvent& operator=(const tDetachedEvent&) = delete;
    const Event& Saved() const { return FSaved; }

private:
    Event& FSlot;
    Event FSaved;
};

// A walk over a table: controls off and the current record remembered; on every path back to
// that record (or the nearest one) and controls on again.
class tTableWalkGuard {
public:
    explicit tTableWalkGuard(tMemTable& table);
    ~tTableWalkGuard();
    tTableWalkGuard(const tTableWalkGuard&) = delete;
    tTableWalkGuard& operator=(const tTableWalkGuard&) = delete;

private:
    tMemTable& FTable;
    tBookmark FBookmark;
};
