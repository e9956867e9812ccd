#pragma once
#include <QString>
#include <QStringList>
#include <memory>
#include <mutex>
#include <shared_mutex>

// The name=value store over a whole text file or one section of an INI file. Entries keep file
// order; names compare without regard to letter case and the first entry of a name wins; blanks
// are part of names and values. An optional reader/writer lock makes one store safe to share.
class tSettings {
public:
    explicit tSettings(bool threadSafe = false);
    tSettings(const QString& fileName, bool threadSafe);
    tSettings(const QString& fileName, const QString& section, bool threadSafe);

    // Replaces the entries from the file (or FileName when empty). A missing file throws
    // EFOpenError (string 1004 with the path) and leaves the entries as they were.
    void Load(const QString& fileName = QString());
    // Writes the entries to the file (or FileName when empty); throws with the reason on failure.
    void Save(const QString& fileName = QString());

    void SetSection(const QString& section);
    QString GetSection() const;
    void SetFileName(const QString& fileName);
    QString GetFileName() const;

    QString GetSettingByName(const QString& name) const;
    void SetSettingByName(const QString& name, const QString& value);
    QString GetSettingByIndex(int index) const;
    void SetSettingByIndex(int index, const QString& value);
    QString GetNameByIndex(int index) const;
    int IndexOfName(const QString& name) const;
    int AddName(const QString& name, const QString& value);
    int GetCount() const;
    void AssignTo(tSettings* target) const;

    // Reads a key as a decimal integer; missing, empty or not a number gives the default.
    int GetInt(const QString& name, int defaultValue) const;

private:
    using ReadLock = std::shared_lock<std::shared_mutex>;
    using WriteLock = std::unique_lock<std::shared_mutex>;
    ReadLock Read() const;
    WriteLock Write() const;

    int IndexOfNameNoLock(const QString& name) const;
    QString ValueOfNoLock(const QString& name) const;
    void SetNoLock(const QString& name, const QString& value);
    void CheckIndex(int index) const;

    std::unique_ptr<std::shared_mutex> FSynchronizer;
    QString FSection;
    QString FFileName;
    QStringList FList;
};

QString SettingName(const QString& entry);
QString SettingValue(const QString& entry);
// The value of the first "name=value" entry of a list with that name (letter case ignored), or
// an empty text when no entry has it.
QString ListValue(const QStringList& list, const QString& name);
// Sets the value of the first entry with that name (letter case ignored), or appends
// "name=value" when there is none. An empty value is kept as an entry, so that it is written.
void SetListValue(QStringList& list, const QString& name, const QString& value);
