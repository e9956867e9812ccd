/*
 * Keeps settings as an ordered list of "name=value" strings, loaded from and saved to either a
 * whole text file or one section of an ini file, depending on whether FSection is empty. Names
 * compare without regard to case, and the first match wins. Public methods of tSettings take the
 * lock and then work through the NoLock helpers; they must not call one another while holding it,
 * since a shared_mutex is not recursive. The free functions do the same kind of lookup on a plain
 * QStringList, without locking.
 */
#include "services/Settings.h"

#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "platform/TextFile.h"
#include "services/Format.h"
#include "services/Numbers.h"
#include "services/StringTable.h"

#include <QFileInfo>

QString SettingName(const QString& entry)
{
    // Splitting at the first '=' lets a value contain more of them: "a=b=c" has the name "a" and
    // the value "b=c".
    const qsizetype eq = entry.indexOf(u'=');
    return eq < 0 ? QString() : entry.left(eq);
}

QString SettingValue(const QString& entry)
{
    const qsizetype eq = entry.indexOf(u'=');
    return eq < 0 ? QString() : entry.mid(eq + 1);
}

// A missing name and an empty value both come back as an empty string.
QString ListValue(const QStringList& list, const QString& name)
{
    for (const QString& entry : list) {
        const qsizetype eq = entry.indexOf(u'=');
        if (eq >= 0 && QStringView(entry).left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return entry.mid(eq + 1);
    }
    return QString();
}

void SetListValue(QStringList& list, const QString& name, const QString& value)
{
    for (QString& entry : list) {
        const qsizetype eq = entry.indexOf(u'=');
        if (eq >= 0 && QStringView(entry).left(eq).compare(name, Qt::CaseInsensitive) == 0) {
            // Keeps the name as spelled in the list. An empty value leaves "name=" in place,
            // whereas tSettings::SetNoLock removes the entry.
            entry = entry.left(eq + 1) + value;
            return;
        }
    }
    list.append(name + u'=' + value);
}

tSettings::tSettings(bool threadSafe) : tSettings(QString(), QString(), threadSafe) {}

tSettings::tSettings(const QString& fileName, bool threadSafe) : tSettings(fileName, QString(), threadSafe) {}

tSettings::tSettings(const QString& fileName, const QString& section, bool threadSafe)
    : FSection(section), FFileName(fileName)
{
    // The mutex exists only in thread-safe mode; a null pointer is what tells Read and Write to
    // skip locking.
    if (threadSafe)
        FSynchronizer = std::make_unique<std::shared_mutex>();
}

tSettings::ReadLock tSettings::Read() const
{
    // A default-constructed lock owns nothing, so callers hold the result the same way in both
    // modes.
    return FSynchronizer ? ReadLock(*FSynchronizer) : ReadLock();
}

tSettings::WriteLock tSettings::Write() const
{
    return FSynchronizer ? WriteLock(*FSynchronizer) : WriteLock();
}

void tSettings::Load(const QString& fileName)
{
    auto lock = Write();
    const QString path = fileName.isEmpty() ? FFileName : fileName;
    // Checked before anything is changed, so a missing file leaves the list and the stored file
    // name as they were.
    if (!QFileInfo::exists(path))
        throw EFOpenError(FormatStr(LoadStr(1004), {path}));
    // Without a section the list takes the file's contents as they are, including lines that have
    // no '='.
    if (FSection.isEmpty()) {
        FList = ReadTextFile(path);
        if (!fileName.isEmpty())
            FFileName = fileName;
        return;
    }
    const tIniFile ini(path);
    // Gathered aside, so FList is replaced only once the whole section has been read.
    QStringList entries;
    for (const auto& pair : ini.SectionPairs(FSection))
        entries.append(pair.first + u'=' + pair.second);
    FList = entries;
    FFileName = ini.FileName();
}

void tSettings::Save(const QString& fileName)
{
    // The stored file name changes here, so the whole save is a writer.
    auto lock = Write();
    const QString path = fileName.isEmpty() ? FFileName : fileName;
    if (FSection.isEmpty()) {
        WriteTextFile(path, FList);
        if (!fileName.isEmpty())
            FFileName = fileName;
        return;
    }
    tIniFile ini(path);
    ini.SetAutoSave(false);
    // Values are looked up by name, so entries sharing a name are all written with the first one's
    // value: "A=1" and "a=2" both write 1.
    for (const QString& entry : FList)
        ini.WriteString(FSection, SettingName(entry), ValueOfNoLock(SettingName(entry)));
    ini.UpdateFile();
    FFileName = ini.FileName();
}

void tSettings::SetSection(const QString& section)
{
    auto lock = Write();
    FSection = section;
}

QString tSettings::GetSection() const
{
    auto lock = Read();
    return FSection;
}

void tSettings::SetFileName(const QString& fileName)
{
    auto lock = Write();
    FFileName = fileName;
}

QString tSettings::GetFileName() const
{
    auto lock = Read();
    return FFileName;
}

// An entry without '=' has an empty name, so searching for an empty name finds the first such
// entry.
int tSettings::IndexOfNameNoLock(const QString& name) const
{
    for (int i = 0; i < FList.size(); ++i)
        if (SettingName(FList.at(i)).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString tSettings::ValueOfNoLock(const QString& name) const
{
    const int i = IndexOfNameNoLock(name);
    return i < 0 ? QString() : SettingValue(FList.at(i));
}

// An empty value deletes the entry, or does nothing if there is none. Otherwise the entry is
// rewritten in place, taking the caller's spelling of the name, or appended. The caller holds the
// write lock.
void tSettings::SetNoLock(const QString& name, const QString& value)
{
    const int i = IndexOfNameNoLock(name);
    if (value.isEmpty()) {
        if (i >= 0)
            FList.removeAt(i);
        return;
    }
    const QString entry = name + u'=' + value;
    if (i >= 0)
        FList[i] = entry;
    else
        FList.append(entry);
}

// Call it with the lock already held, and keep holding it while the index is used, or another
// thread could shorten the list in between.
void tSettings::CheckIndex(int index) const
{
    if (index < 0 || index >= FList.size())
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
}

QString tSettings::GetSettingByName(const QString& name) const
{
    auto lock = Read();
    return ValueOfNoLock(name);
}

void tSettings::SetSettingByName(const QString& name, const QString& value)
{
    auto lock = Write();
    SetNoLock(name, value);
}

QString tSettings::GetSettingByIndex(int index) const
{
    auto lock = Read();
    CheckIndex(index);
    // Goes through the name, so for a duplicate name this gives the value of its first entry, not
    // of the one at index.
    return ValueOfNoLock(SettingName(FList.at(index)));
}

void tSettings::SetSettingByIndex(int index, const QString& value)
{
    auto lock = Write();
    CheckIndex(index);
    // An empty value removes an entry here too, which moves the later indexes down by one.
    SetNoLock(SettingName(FList.at(index)), value);
}

QString tSettings::GetNameByIndex(int index) const
{
    auto lock = Read();
    CheckIndex(index);
    return SettingName(FList.at(index));
}

int tSettings::IndexOfName(const QString& name) const
{
    auto lock = Read();
    return IndexOfNameNoLock(name);
}

// Returns the entry's index, whether replaced or appended. Unlike SetSettingByName it stores an
// empty value as "name=" instead of deleting.
int tSettings::AddName(const QString& name, const QString& value)
{
    auto lock = Write();
    const QString entry = name + u'=' + value;
    const int i = IndexOfNameNoLock(name);
    if (i >= 0) {
        FList[i] = entry;
        return i;
    }
    FList.append(entry);
    return static_cast<int>(FList.size()) - 1;
}

int tSettings::GetCount() const
{
    auto lock = Read();
    return static_cast<int>(FList.size());
}

void tSettings::AssignTo(tSettings* target) const
{
    if (!target || target == this)
        return;
    QString section, fileName;
    QStringList list;
    {
        // Copy out first so the two locks are never held together.
        auto lock = Read();
        section = FSection;
        fileName = FFileName;
        list = FList;
    }
    // The source may change once its lock is released; the target still gets a section, file name
    // and list that belonged together. The target keeps its own locking mode.
    auto lock = target->Write();
    target->FSection = section;
    target->FFileName = fileName;
    target->FList = list;
}

// A missing, empty or non-integer setting gives the default, and so does a number beyond the int
// range.
int tSettings::GetInt(const QString& name, int defaultValue) const
{
    return StrToIntDef(GetSettingByName(name), defaultValue);
}
