#pragma once
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// An INI file with the semantics of the Windows profile functions: section and key names compare
// without regard to letter case, blanks around names and values are ignored on read, a value
// enclosed in one pair of quotes (double or single) is read without them, values are not escaped, and a write changes only the line it concerns; every other line, comments and
// malformed lines included, stays as it was. Each write reaches the disk at once (replacing the
// file atomically) unless batching was asked for with SetAutoSave(false) and UpdateFile().
class tIniFile {
public:
    explicit tIniFile(QString fileName);

    const QString& FileName() const { return FFileName; }

    QString ReadString(const QString& section, const QString& key, const QString& defaultValue = QString()) const;
    int ReadInteger(const QString& section, const QString& key, int defaultValue) const;
    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int value);

    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& key) const;
    QStringList Sections() const;
    // The keys of a section in file order; duplicates kept.
    QStringList SectionKeys(const QString& section) const;
    // The key=value pairs of a section in file order.
    QList<QPair<QString, QString>> SectionPairs(const QString& section) const;

    void EraseSection(const QString& section);
    void DeleteKey(const QString& section, const QString& key);

    void SetAutoSave(bool on) { FAutoSave = on; }
    void UpdateFile();

private:
    struct Range {
        int header = -1; // line of "[section]", -1 when absent
        int end = 0;     // one past the section's last line
    };
    Range FindSection(const QString& section) const;
    int FindKey(const Range& range, const QString& key) const;
    void Changed();

    QString FFileName;
    QStringList FLines;
    bool FAutoSave = true;
};

// Helpers for a single line, shared with other name=value readers.
bool IniLineIsSection(const QString& line, QString* name = nullptr);
bool IniLineSplit(const QString& line, QString* key, QString* value);
// The value as the profile functions read it: one pair of enclosing quotes (both " or both ')
// removed, nothing else.
QString IniUnquote(const QString& value);
