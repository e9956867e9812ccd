/*
 * Keeps typed records in memory and moves a cursor over them, with edits held apart until they are
 * posted. A write is converted to the field's type, checked against the table's state and put into
 * a buffer, and Post moves that buffer into the record list. Reads take the buffer during Edit or
 * Insert and the stored record otherwise. Each cursor move first posts or cancels a pending edit.
 * Event handlers can change the table while they run, so methods look at the state again after
 * firing them. Bookmarks hold record ids and survive inserts and deletes.
 */
#include "platform/MemTable.h"
#include "platform/DisplayFormat.h"
#include "platform/Exception.h"
#include "platform/FormatSettings.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace {

const QString kDefaultDateTimeFormat = QStringLiteral("dd.MM.yyyy hh:mm:ss");

[[noreturn]] void NotAFloat(const QString& text)
{
    throw EConvertError(QStringLiteral("'%1' не является правильным вещественным числом").arg(text));
}

[[noreturn]] void NotAnInteger(const QString& text)
{
    throw EConvertError(QStringLiteral("'%1' не является правильным целым числом").arg(text));
}

// The program's decimal separator only: with a comma locale "1.5" is refused, as the form
// library's conversion refuses it.
double ParseFloat(const QString& text)
{
    QString t = text.trimmed();
    const QChar separator = DecimalSeparator();
    if (separator != QLatin1Char('.')) {
        if (t.contains(QLatin1Char('.')))
            NotAFloat(text);
        t.replace(separator, QLatin1Char('.'));
    }
    QLocale c = QLocale::c();
    // Without this option the C locale takes a comma as a group mark, and with '.' as the
    // program's separator "1,234" would read as 1234.
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = c.toDouble(t, &ok);
    // "inf" and "nan" parse successfully, so the finite test is what refuses them.
    if (!ok || !std::isfinite(value))
        NotAFloat(text);
    return value;
}

qint64 ParseInteger(const QString& text)
{
    bool ok = false;
    // The whole trimmed text must be a decimal integer that fits 64 bits; "12.0" throws and is not
    // rounded.
    const qint64 value = text.trimmed().toLongLong(&ok);
    if (!ok)
        NotAnInteger(text);
    return value;
}

QDateTime ParseDateTime(const QString& text)
{
    const QString t = text.trimmed();
    QDateTime value = QDateTime::fromString(t, Qt::ISODate);
    // The patterns run from the fullest to the shortest, and each must match the whole text:
    // "05.03.2024 14:30" matches the second, and "05.03.2024" the last, giving midnight.
    for (const char* pattern : {"dd.MM.yyyy hh:mm:ss", "dd.MM.yyyy hh:mm", "dd.MM.yyyy"}) {
        if (value.isValid())
            break;
        value = QDateTime::fromString(t, QString::fromLatin1(pattern));
    }
    if (!value.isValid())
        throw EConvertError(QStringLiteral("'%1' не является правильной датой и временем").arg(text));
    return value;
}

// Dates as the form library counts them: days since 30.12.1899.
double DateTimeToDays(const QDateTime& value)
{
    const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
    // Noon of 31.12.1899 lies 36 hours after the epoch: 129600000 / 86400000 = 1.5.
    return double(epoch.msecsTo(value)) / 86400000.0;
}

QDateTime DaysToDateTime(double days)
{
    const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
    // A day fraction is often inexact in binary, so the product is rounded to the nearest
    // millisecond; plain truncation could lose one.
    return epoch.addMSecs(qint64(std::llround(days * 86400000.0)));
}

bool IsText(const QVariant& value)
{
    return value.typeId() == QMetaType::QString;
}

bool IsNullValue(const QVariant& value)
{
    return !value.isValid() || value.isNull();
}

const QVariant& NullValue()
{
    // One null that lives as long as the program lets CurrentValue return a reference even when
    // there is no record to point into.
    static const QVariant null;
    return null;
}

} // namespace

// ---- tField ----------------------------------------------------------------------------------

bool tField::IsNumeric() const
{
    return FType == tFieldType::Float || FType == tFieldType::Integer || FType == tFieldType::AutoInc;
}

// SetValue passes each value through here, so a stored value is either null or of the field's own
// type, which the As... readers rely on.
QVariant tField::Convert(const QVariant& value) const
{
    if (IsNullValue(value))
        return {};
    // Blank text is null for numbers and dates. A String field keeps "  " as two spaces, since
    // only a truly empty string becomes null there.
    if (IsText(value) && FType != tFieldType::String && FType != tFieldType::Blob
        && value.toString().trimmed().isEmpty())
        return {};
    switch (FType) {
    case tFieldType::Float: {
        if (IsText(value))
            return ParseFloat(value.toString());
        // A date-time put into a Float field becomes its day count, the form AsDateTime turns back
        // into a date.
        if (value.typeId() == QMetaType::QDateTime)
            return DateTimeToDays(value.toDateTime());
        bool ok = false;
        const double d = value.toDouble(&ok);
        if (!ok || !std::isfinite(d))
            NotAFloat(value.toString());
        return d;
    }
    case tFieldType::Integer:
    case tFieldType::AutoInc: {
        if (IsText(value))
            return ParseInteger(value.toString());
        bool ok = false;
        const double d = value.toDouble(&ok);
        if (!ok || !std::isfinite(d))
            NotAnInteger(value.toString());
        // Numbers are rounded, halves away from zero, so 2.5 is stored as 3, while the text "2.5"
        // is refused above.
        return qint64(std::llround(d));
    }
    case tFieldType::String: {
        QString s = value.toString();
        // A size of 0 or less means no limit. Longer text is cut without an error: with size 3,
        // "abcdef" is stored as "abc".
        if (FSize > 0 && s.size() > FSize)
            s.truncate(FSize);
        return s.isEmpty() ? QVariant() : QVariant(s);
    }
    case tFieldType::DateTime:
        if (IsText(value))
            return ParseDateTime(value.toString());
        // Only a double is read as a day count; an integer has no conversion to a date-time and
        // ends in the error below.
        if (value.typeId() == QMetaType::Double)
            return DaysToDateTime(value.toDouble());
        if (!value.toDateTime().isValid())
            throw EConvertError(QStringLiteral("'%1' не является правильной датой и временем").arg(value.toString()));
        return value.toDateTime();
    case tFieldType::Blob:
        return value.toByteArray();
    }
    return {};
}

// Null gives an empty text whatever the pattern, so a null number shows as blank and not as 0.
QString tField::FormatValue(const QVariant& value, const QString& pattern) const
{
    if (IsNullValue(value))
        return {};
    switch (FType) {
    case tFieldType::Float:
        return FormatDisplayFloat(pattern, value.toDouble());
    case tFieldType::Integer:
    case tFieldType::AutoInc:
        if (!pattern.isEmpty())
            return FormatDisplayFloat(pattern, double(value.toLongLong()));
        return QString::number(value.toLongLong());
    case tFieldType::String:
        return value.toString();
    case tFieldType::DateTime:
        return value.toDateTime().toString(pattern.isEmpty() ? kDefaultDateTimeFormat : pattern);
    case tFieldType::Blob:
        return QStringLiteral("(BLOB)");
    }
    return {};
}

bool tField::IsNull() const
{
    return IsNullValue(FTable->CurrentValue(FIndex));
}

QVariant tField::Value() const
{
    return FTable->CurrentValue(FIndex);
}

double tField::AsFloat() const
{
    const QVariant& v = FTable->CurrentValue(FIndex);
    if (IsNullValue(v))
        return 0.0;
    switch (FType) {
    case tFieldType::Float:
        return v.toDouble();
    case tFieldType::Integer:
    case tFieldType::AutoInc:
        return double(v.toLongLong());
    case tFieldType::DateTime:
        return DateTimeToDays(v.toDateTime());
    case tFieldType::String:
    case tFieldType::Blob:
        // Text is parsed on each read, so a String field holding "abc" throws EConvertError here,
        // while a null one reads as 0.
        return ParseFloat(v.toString());
    }
    return 0.0;
}

qint64 tField::AsInteger() const
{
    const QVariant& v = FTable->CurrentValue(FIndex);
    if (IsNullValue(v))
        return 0;
    if (FType == tFieldType::String || FType == tFieldType::Blob)
        return ParseInteger(v.toString());
    if (FType == tFieldType::Float)
        return qint64(std::llround(v.toDouble()));
    // A date-time rounds to the nearest day number: 1.5, a noon, reads as 2.
    if (FType == tFieldType::DateTime)
        return qint64(std::llround(DateTimeToDays(v.toDateTime())));
    return v.toLongLong();
}

QString tField::AsString() const
{
    const QVariant& v = FTable->CurrentValue(FIndex);
    // FormatValue would give only the "(BLOB)" placeholder, so the bytes are decoded here,
    // mirroring SetAsString. DisplayFormat plays no part; DisplayText is the reader that applies
    // it.
    if (FType == tFieldType::Blob)
        return QString::fromUtf8(v.toByteArray());
    return FormatValue(v, QString());
}

QString tField::DisplayText() const
{
    return FormatValue(FTable->CurrentValue(FIndex), DisplayFormat);
}

QDateTime tField::AsDateTime() const
{
    const QVariant& v = FTable->CurrentValue(FIndex);
    if (IsNullValue(v))
        return {};
    if (FType == tFieldType::DateTime)
        return v.toDateTime();
    // Fields of other types are read as a day count, so a String field must hold a number here,
    // not a written date.
    return DaysToDateTime(AsFloat());
}

QByteArray tField::AsBytes() const
{
    const QVariant& v = FTable->CurrentValue(FIndex);
    if (FType == tFieldType::Blob)
        return v.toByteArray();
    return AsString().toUtf8();
}

void tField::SetValue(const QVariant& value)
{
    // Conversion comes before the state check and the write, so a value that does not convert
    // throws with the record untouched.
    FTable->WriteValue(*this, Convert(value));
}

void tField::SetAsFloat(double value)
{
    SetValue(value);
}

void tField::SetAsInteger(qint64 value)
{
    SetValue(value);
}

void tField::SetAsString(const QString& text)
{
    if (FType == tFieldType::Blob) {
        SetValue(text.toUtf8());
        return;
    }
    SetValue(text);
}

void tField::SetAsDateTime(const QDateTime& value)
{
    SetValue(value);
}

void tField::SetAsBytes(const QByteArray& value)
{
    SetValue(value);
}

void tField::Clear()
{
    // Null needs no conversion, but the write keeps the same rules: an edit state and a field that
    // is not read-only.
    FTable->WriteValue(*this, QVariant());
}

// ---- tMemTable: structure and life -----------------------------------------------------------

tMemTable::tMemTable() = default;

tMemTable::~tMemTable()
{
    // The copy keeps the loop valid when a view calls RemoveView from TableDestroyed.
    const auto views = FViews;
    for (tMemTableView* view : views)
        view->TableDestroyed();
}

tField& tMemTable::AddField(const QString& name, tFieldType type, int size, bool calculated)
{
    if (Active())
        throw Exception(QStringLiteral("Cannot perform this operation on an open dataset"));
    if (name.isEmpty())
        throw Exception(QStringLiteral("Field name missing"));
    if (FindField(name))
        throw Exception(QStringLiteral("Duplicate field name '%1'").arg(name));
    // The constructor is private to tField and its friend, so make_unique cannot call it. Each
    // field has its own allocation, so the returned reference stays good as more fields are added,
    // until ClearFields.
    FFields.push_back(std::unique_ptr<tField>(
        new tField(this, name, type, size, calculated, int(FFields.size()))));
    return *FFields.back();
}

void tMemTable::ClearFields()
{
    if (Active())
        throw Exception(QStringLiteral("Cannot perform this operation on an open dataset"));
    FFields.clear();
    NotifyReset();
}

tField* tMemTable::FindField(const QString& name) const
{
    for (const auto& field : FFields)
        if (field->FieldName().compare(name, Qt::CaseInsensitive) == 0)
            return field.get();
    return nullptr;
}

tField& tMemTable::FieldByName(const QString& name) const
{
    if (tField* field = FindField(name))
        return *field;
    throw Exception(QStringLiteral("Field '%1' not found").arg(name));
}

bool tMemTable::HasCalculatedFields() const
{
    return std::any_of(FFields.begin(), FFields.end(), [](const auto& f) { return f->Calculated(); });
}

// Leaves FState to the caller and FNextId as it is, so ids are not reused and an old bookmark
// cannot match a new record. FAutoIncNext is also kept: numbering goes on after Clear and restarts
// at 1 only in Open.
void tMemTable::DropRecords()
{
    FRecords.clear();
    FDeletedSuccessor.clear();
    FBuffer = {};
    FCurrent = -1;
    FEof = FBof = true;
    FModified = false;
}

void tMemTable::Open()
{
    if (Active())
        return;
    DropRecords();
    FAutoIncNext.assign(FFields.size(), 1);
    SetState(tDataSetState::Browse);
    NotifyReset();
    FireDataSetChanged();
}

void tMemTable::Close()
{
    if (!Active())
        return;
    DropRecords();
    SetState(tDataSetState::Inactive);
    NotifyReset();
}

void tMemTable::Clear()
{
    CheckActive();
    // DropRecords empties the buffer but not the state, so a pending edit has to be brought back
    // to Browse first.
    if (FState != tDataSetState::Browse)
        Cancel();
    DropRecords();
    NotifyReset();
    FireDataSetChanged();
}

void tMemTable::CheckActive() const
{
    if (!Active())
        throw Exception(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

// ---- cursor ----------------------------------------------------------------------------------

int tMemTable::RecNo() const
{
    // During an insert FCurrent still marks the record that was current before, so the new
    // record's number comes from its own place.
    if (FState == tDataSetState::Insert)
        return FInsertPos + 1;
    return FCurrent + 1;
}

// Brings the cursor to a zero-based index, clamped into the table. A pending edit is settled
// first, and an exception from that leaves the cursor where it was. Callers set FEof and FBof
// afterwards.
void tMemTable::MoveTo(int index)
{
    CheckActive();
    CheckBrowseMode();
    if (FRecords.empty()) {
        FCurrent = -1;
        FEof = FBof = true;
        return;
    }
    // The size is read at each call, because the handler below may change the record count. Aiming
    // at index 9 of 10 when the handler deletes two records lands on 7.
    const auto clampIndex = [this](int i) { return std::clamp(i, 0, int(FRecords.size()) - 1); };
    // Staying on the same record raises no scroll events and does not recalculate.
    if (clampIndex(index) == FCurrent)
        return;
    Fire(BeforeScroll);
    // The handler may have edited, posted or deleted: aim again at what is there now.
    if (FRecords.empty()) {
        FCurrent = -1;
        return;
    }
    FCurrent = clampIndex(index);
    if (HasCalculatedFields())
        RunCalcFields();
    FireScrolledViews();
    Fire(AfterScroll);
}

void tMemTable::First()
{
    MoveTo(0);
    // The flag is set even when the cursor was already on the first record and MoveTo did nothing.
    FBof = true;
    FEof = FRecords.empty();
}

void tMemTable::Last()
{
    MoveTo(int(FRecords.size()) - 1);
    FEof = true;
    FBof = FRecords.empty();
}

void tMemTable::Next()
{
    MoveBy(1);
}

void tMemTable::Prior()
{
    MoveBy(-1);
}

void tMemTable::MoveBy(int distance)
{
    CheckActive();
    // MoveTo would settle the edit too, but the count and the target are worked out before it, and
    // a post can change both.
    CheckBrowseMode();
    const int count = int(FRecords.size());
    // 64 bits keep a very large distance from overflowing the sum.
    const qint64 target = qint64(FCurrent) + distance;
    MoveTo(int(std::clamp<qint64>(target, 0, std::max(count - 1, 0))));
    // Eof comes from trying to go past the end, not from reaching the last record. With 3 records,
    // Next from index 1 lands on 2 with Eof false; the following Next stays on 2 and sets it, so a
    // loop until Eof visits the last record too.
    FEof = FRecords.empty() || (distance > 0 && target >= count);
    FBof = FRecords.empty() || (distance < 0 && target < 0);
}

void tMemTable::SetRecNo(int recNo)
{
    MoveTo(recNo - 1);
    // A number outside the table lands on the first or last record without setting either flag,
    // unlike MoveBy.
    FEof = FBof = FRecords.empty();
}

// ---- editing ---------------------------------------------------------------------------------

void tMemTable::CheckBrowseMode()
{
    CheckActive();
    if (FState != tDataSetState::Edit && FState != tDataSetState::Insert)
        return;
    // Only ordinary field writes set FModified, so a new record nobody wrote to is dropped. If
    // Post throws, the exception also stops the move or insert that asked for this.
    if (FModified)
        Post();
    else
        Cancel();
}

void tMemTable::Edit()
{
    CheckActive();
    if (FState == tDataSetState::Edit || FState == tDataSetState::Insert)
        return;
    if (FRecords.empty()) {
        Append();
        return;
    }
    Fire(BeforeEdit);
    // The handler may have started an edit itself, closed the table or deleted the last record.
    if (FState != tDataSetState::Browse || FCurrent < 0)
        return;
    // Edits go to this copy, so Cancel only has to drop it and the stored record stays as it was.
    FBuffer = FRecords[size_t(FCurrent)];
    FModified = false;
    SetState(tDataSetState::Edit);
    NotifyRow(FCurrent);
}

void tMemTable::Append()
{
    CheckActive();
    CheckBrowseMode();
    BeginInsert(int(FRecords.size()));
}

void tMemTable::Insert()
{
    CheckActive();
    CheckBrowseMode();
    // The new record goes before the current one; on an empty table FCurrent is -1 and the place
    // becomes 0.
    BeginInsert(std::max(FCurrent, 0));
}

void tMemTable::BeginInsert(int position)
{
    Fire(BeforeInsert);
    Fire(BeforeScroll);
    // The handlers just fired may have begun an edit of their own, which must be settled before
    // the buffer is reused.
    CheckBrowseMode();
    FInsertPos = std::clamp(position, 0, int(FRecords.size()));
    // The id is given now, so a bookmark taken during the insert finds the record once it is
    // posted. FRecords and FCurrent stay unchanged until then, which lets Cancel return to the
    // former record.
    FBuffer = tRecord{FNextId++, std::vector<QVariant>(FFields.size())};
    FModified = false;
    SetState(tDataSetState::Insert);
    NotifyReset();
    Fire(AfterInsert);
    Fire(AfterScroll);
}

void tMemTable::Post()
{
    CheckActive();
    if (FState != tDataSetState::Edit && FState != tDataSetState::Insert)
        return;
    Fire(BeforePost);
    RunCalcFields();
    // A handler may have posted or cancelled already.
    if (FState != tDataSetState::Edit && FState != tDataSetState::Insert)
        return;
    const bool inserting = FState == tDataSetState::Insert;
    if (inserting) {
        // Numbers are given at the post, so a cancelled insert uses none up.
        AssignAutoIncrements();
        FInsertPos = std::clamp(FInsertPos, 0, int(FRecords.size()));
        FRecords.insert(FRecords.begin() + FInsertPos, std::move(FBuffer));
        FCurrent = FInsertPos;
    } else {
        FRecords[size_t(FCurrent)] = std::move(FBuffer);
    }
    FBuffer = {};
    FModified = false;
    FEof = FBof = false;
    // The record is stored before the state changes, because in Browse the reads go to FRecords
    // and a state handler may read at once.
    SetState(tDataSetState::Browse);
    if (inserting)
        NotifyReset();
    else
        NotifyRow(FCurrent);
    // The data source tells its controls the data set changed, as after a delete.
    FireDataSetChanged();
    Fire(AfterPost);
}

void tMemTable::Cancel()
{
    CheckActive();
    if (FState == tDataSetState::Edit) {
        FBuffer = {};
        FModified = false;
        SetState(tDataSetState::Browse);
        NotifyRow(FCurrent);
        // Only a cancelled edit reports a record change. A cancelled insert removes a display row,
        // so the views get a full reset instead.
        if (!ControlsDisabled() && OnRecordChanged) {
            auto handler = OnRecordChanged;
            handler(*this, nullptr);
        }
    } else if (FState == tDataSetState::Insert) {
        FBuffer = {};
        FModified = false;
        SetState(tDataSetState::Browse);
        NotifyReset();
    }
}

void tMemTable::Delete()
{
    CheckActive();
    // The new record is not in FRecords yet, so deleting it means cancelling it; no AfterDelete
    // fires.
    if (FState == tDataSetState::Insert) {
        Cancel();
        return;
    }
    if (FRecords.empty())
        throw Exception(QStringLiteral("Cannot perform this operation on an empty dataset"));
    if (FState == tDataSetState::Edit)
        Cancel();
    Fire(BeforeScroll);
    if (FRecords.empty() || FCurrent < 0)
        return;
    const size_t gone = size_t(FCurrent);
    // Of 5 records, deleting index 2 notes index 3, and deleting the last, 4, notes 3. With a
    // single record, gone - 1 wraps round, and the size test in the next statement keeps it from
    // being used.
    const size_t neighbour = gone + 1 < FRecords.size() ? gone + 1 : gone - 1;
    // Noted before the erase, while both ids can still be read; -1 ends the chain GotoBookmark
    // follows.
    FDeletedSuccessor[FRecords[gone].Id] = FRecords.size() > 1 ? FRecords[neighbour].Id : -1;
    FRecords.erase(FRecords.begin() + FCurrent);
    // The follower has moved into the deleted place, so the index stays. After deleting the last
    // record it steps back one, and it becomes -1 when none is left.
    FCurrent = std::min(FCurrent, int(FRecords.size()) - 1);
    FEof = FBof = FRecords.empty();
    NotifyReset();
    FireDataSetChanged();
    Fire(AfterDelete);
    Fire(AfterScroll);
}

void tMemTable::AssignAutoIncrements()
{
    FAutoIncNext.resize(FFields.size(), 1);
    for (const auto& field : FFields) {
        if (field->DataType() != tFieldType::AutoInc)
            continue;
        const size_t i = size_t(field->Index());
        QVariant& value = FBuffer.Values[i];
        if (IsNullValue(value))
            value = FAutoIncNext[i];
        // A value set by hand is kept and pushes the counter on: with 4 next, a posted 10 makes it
        // 11, while a posted 2 leaves it at 4.
        FAutoIncNext[i] = std::max(FAutoIncNext[i], value.toLongLong() + 1);
    }
}

void tMemTable::RunCalcFields()
{
    if (!OnCalcFields)
        return;
    struct tDepth {
        // The destructor lowers the depth even when the handler throws; left raised, it would let
        // calculated fields be written from anywhere. A counter, not a flag, allows calculations
        // to nest.
        int& d;
        explicit tDepth(int& depth) : d(depth) { ++d; }
        ~tDepth() { --d; }
    } depth(FCalcDepth);
    Fire(OnCalcFields);
}

// ---- values ----------------------------------------------------------------------------------

const QVariant& tMemTable::CurrentValue(int field) const
{
    const size_t i = size_t(field);
    // The reference returned points into the buffer or a record, so it holds only until the next
    // write or change of records.
    if (FState == tDataSetState::Edit || FState == tDataSetState::Insert)
        return i < FBuffer.Values.size() ? FBuffer.Values[i] : NullValue();
    // A closed or empty table has no current record and reads as null; reading does not throw for
    // it.
    if (FCurrent < 0 || size_t(FCurrent) >= FRecords.size())
        return NullValue();
    const auto& values = FRecords[size_t(FCurrent)].Values;
    return i < values.size() ? values[i] : NullValue();
}

void tMemTable::CheckFieldWrite(const tField& field) const
{
    CheckActive();
    if (FState != tDataSetState::Edit && FState != tDataSetState::Insert)
        throw Exception(QStringLiteral("Dataset not in edit or insert mode"));
    // ReadOnly stops writes from code as well as typing in the grid.
    if (field.ReadOnly)
        throw Exception(QStringLiteral("Field '%1' cannot be modified").arg(field.DisplayName()));
}

void tMemTable::WriteValue(tField& field, QVariant value)
{
    const size_t i = size_t(field.Index());
    const bool editing = FState == tDataSetState::Edit || FState == tDataSetState::Insert;
    // Inside OnCalcFields a calculated field is written in any open state, past the ReadOnly
    // check. It neither sets FModified nor raises OnRecordChanged, so calculating does not by
    // itself cause a post.
    if (FCalcDepth > 0 && field.Calculated()) {
        CheckActive();
        if (editing)
            FBuffer.Values[i] = std::move(value);
        else if (FCurrent >= 0)
            FRecords[size_t(FCurrent)].Values[i] = std::move(value);
        else
            throw Exception(QStringLiteral("Cannot perform this operation on an empty dataset"));
        NotifyRow(CurrentRow());
        return;
    }
    CheckFieldWrite(field);
    FBuffer.Values[i] = std::move(value);
    FModified = true;
    NotifyRow(CurrentRow());
    if (!ControlsDisabled() && OnRecordChanged) {
        // The copy keeps the handler alive if it replaces OnRecordChanged while it runs.
        auto handler = OnRecordChanged;
        handler(*this, &field);
    }
}

// ---- bookmarks -------------------------------------------------------------------------------

tBookmark tMemTable::GetBookmark() const
{
    if (FState == tDataSetState::Insert)
        return {FBuffer.Id, FInsertPos};
    if (FCurrent < 0)
        return {};
    return {FRecords[size_t(FCurrent)].Id, FCurrent};
}

bool tMemTable::BookmarkValid(const tBookmark& bookmark) const
{
    // Only stored records count, so a bookmark to a record still being inserted is not valid until
    // the post.
    return bookmark.IsValid() && std::any_of(FRecords.begin(), FRecords.end(),
                                             [&](const tRecord& r) { return r.Id == bookmark.Id; });
}

void tMemTable::GotoBookmark(const tBookmark& bookmark)
{
    CheckActive();
    if (!bookmark.IsValid())
        return;
    // Settling first puts a posted insert into FRecords, where the search below can find it.
    CheckBrowseMode();
    // The saved index is the fallback when the chain of ids leads nowhere, as after Clear; MoveTo
    // clamps it.
    int index = bookmark.Index;
    qint64 id = bookmark.Id;
    // Follow deleted records to their neighbours; every step lands on a record deleted later, so
    // the chain ends.
    for (size_t step = 0; step <= FDeletedSuccessor.size() && id >= 0; ++step) {
        const auto found =
            std::find_if(FRecords.begin(), FRecords.end(), [&](const tRecord& r) { return r.Id == id; });
        if (found != FRecords.end()) {
            index = int(found - FRecords.begin());
            break;
        }
        // With ids 1, 2, 3, deleting 2 notes 2 to 3, and deleting 3 then notes 3 to 1. A bookmark
        // to 2 goes by way of 3 and lands on 1.
        const auto next = FDeletedSuccessor.find(id);
        id = next == FDeletedSuccessor.end() ? -1 : next->second;
    }
    MoveTo(index);
    FEof = FBof = FRecords.empty();
}

// ---- controls, views, events -----------------------------------------------------------------

void tMemTable::DisableControls()
{
    ++FDisableCount;
}

void tMemTable::EnableControls()
{
    // An enable without a matching disable is ignored, so the counter cannot fall below zero.
    if (FDisableCount == 0)
        return;
    if (--FDisableCount > 0)
        return;
    // Changes made in the quiet time are not replayed, so the views reload as a whole.
    NotifyReset();
    FireDataSetChanged();
}

void tMemTable::SetState(tDataSetState state)
{
    if (FState == state)
        return;
    // The state is stored before the event, so a handler sees the new one.
    FState = state;
    if (!ControlsDisabled())
        Fire(OnStateChanged);
}

void tMemTable::NotifyViews(const std::function<void(tMemTableView&)>& call)
{
    if (ControlsDisabled())
        return;
    // A copy: a view may detach itself while it is told.
    const auto views = FViews;
    for (tMemTableView* view : views)
        call(*view);
}

void tMemTable::FireScrolledViews()
{
    if (ControlsDisabled())
        return;
    const int row = CurrentRow();
    NotifyViews([row](tMemTableView& view) { view.TableCurrentChanged(row); });
    Fire(OnDataSetScrolled);
}

void tMemTable::NotifyReset()
{
    NotifyViews([](tMemTableView& view) { view.TableReset(); });
}

void tMemTable::NotifyRow(int row)
{
    if (row >= 0)
        NotifyViews([row](tMemTableView& view) { view.TableRowChanged(row); });
}

void tMemTable::FireDataSetChanged()
{
    if (!ControlsDisabled())
        Fire(OnDataSetChanged);
}

void tMemTable::Fire(const tDataSetEvent& event)
{
    if (!event)
        return;
    // A copy: the handler may replace or detach itself while it runs.
    const tDataSetEvent handler = event;
    handler(*this);
}

// The table keeps plain pointers and does not own its views: a view that dies first must call
// RemoveView. Null and repeated views are ignored.
void tMemTable::AddView(tMemTableView* view)
{
    if (view && std::find(FViews.begin(), FViews.end(), view) == FViews.end())
        FViews.push_back(view);
}

void tMemTable::RemoveView(tMemTableView* view)
{
    FViews.erase(std::remove(FViews.begin(), FViews.end(), view), FViews.end());
}

int tMemTable::RowCount() const
{
    if (!Active())
        return 0;
    // The record being inserted has a display row but is not in RecordCount yet.
    return int(FRecords.size()) + (FState == tDataSetState::Insert ? 1 : 0);
}

int tMemTable::CurrentRow() const
{
    if (FState == tDataSetState::Insert)
        return FInsertPos;
    return FCurrent;
}

QVariant tMemTable::RowValue(int row, int field) const
{
    if (row < 0 || row >= RowCount() || field < 0 || field >= FieldCount())
        return {};
    if (FState == tDataSetState::Insert) {
        if (row == FInsertPos)
            return FBuffer.Values[size_t(field)];
        // With 3 records and an insert at place 1, row 0 is record 0, row 1 the buffer, and rows 2
        // and 3 are records 1 and 2.
        if (row > FInsertPos)
            --row;
    } else if (FState == tDataSetState::Edit && row == FCurrent) {
        return FBuffer.Values[size_t(field)];
    }
    return FRecords[size_t(row)].Values[size_t(field)];
}

// ---- walk guard ------------------------------------------------------------------------------

tTableWalkGuard::tTableWalkGuard(tMemTable& table) : FTable(table)
{
    FTable.DisableControls();
    FBookmark = FTable.GetBookmark();
}

tTableWalkGuard::~tTableWalkGuard()
{
    try {
        // The table may have been closed during the walk, and GotoBookmark throws on a closed one.
        if (FTable.Active())
            FTable.GotoBookmark(FBookmark);
    } catch (...) {
        // Going back can fail only when leaving a record posts it and a handler refuses; the
        // record then stays in its edit state and the controls still come back on.
    }
    // Called after the return to the record, so the views see one reset with the cursor already in
    // place.
    FTable.EnableControls();
}
