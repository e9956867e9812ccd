/*
 * Keeps an INI file in memory as its list of text lines and scans that list anew for a lookup, so
 * there is no index to keep in step with edits. FindSection turns a name into a range of line
 * positions, and FindKey searches that range using the single-line helpers. Writes and deletions
 * edit the list at the position found, then call Changed, which saves the whole list unless
 * auto-save is off. Positions hold only until the next insertion or removal, so they are looked up
 * afresh for each call.
 */
#include "platform/IniFile.h"

#include "platform/TextFile.h"

#include <QFileInfo>

bool IniLineIsSection(const QString& line, QString* name)
{
    const QString t = line.trimmed();
    if (!t.startsWith(u'['))
        return false;
    // The first closing bracket ends the name and the rest of the line is ignored: "[ A ] x" gives
    // "A". Without a bracket the line is no header and does not end the section above it.
    const qsizetype close = t.indexOf(u']');
    if (close < 0)
        return false;
    if (name)
        *name = t.mid(1, close - 1).trimmed();
    return true;
}

bool IniLineSplit(const QString& line, QString* key, QString* value)
{
    // Only the first equals sign separates, so "a=b=c" gives key "a" and value "b=c".
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0)
        return false;
    const QString k = line.left(eq).trimmed();
    if (k.isEmpty() || k.startsWith(u';'))
        return false;
    if (key)
        *key = k;
    if (value)
        *value = line.mid(eq + 1).trimmed();
    return true;
}

QString IniUnquote(const QString& value)
{
    // A lone quote character is both first and last; without this check it would count as a pair
    // and be lost.
    if (value.size() < 2)
        return value;
    const QChar first = value.front();
    if ((first == u'"' || first == u'\'') && value.back() == first)
        return value.mid(1, value.size() - 2);
    return value;
}

tIniFile::tIniFile(QString fileName) : FFileName(std::move(fileName))
{
    if (QFileInfo::exists(FFileName))
        FLines = ReadTextFile(FFileName);
}

tIniFile::Range tIniFile::FindSection(const QString& section) const
{
    Range r;
    r.end = static_cast<int>(FLines.size());
    for (int i = 0; i < FLines.size(); ++i) {
        QString name;
        if (!IniLineIsSection(FLines.at(i), &name))
            continue;
        // Tested before the name, so any next header closes the range, even one repeating the same
        // name; of duplicate sections only the first is seen.
        if (r.header >= 0) {
            r.end = i;
            return r;
        }
        // Blanks around a section name are no part of it, on either side: a window section
        // named " Q717_1" is found again under "[ Q717_1]".
        if (name.compare(section.trimmed(), Qt::CaseInsensitive) == 0)
            r.header = i;
    }
    return r;
}

int tIniFile::FindKey(const Range& range, const QString& key) const
{
    if (range.header < 0)
        return -1;
    for (int i = range.header + 1; i < range.end; ++i) {
        QString k;
        if (IniLineSplit(FLines.at(i), &k, nullptr) && k.compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString tIniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const
{
    const int line = FindKey(FindSection(section), key);
    // The default stands in for a missing key only: a line "key=" yields an empty string.
    if (line < 0)
        return defaultValue;
    QString value;
    IniLineSplit(FLines.at(line), nullptr, &value);
    return IniUnquote(value);
}

int tIniFile::ReadInteger(const QString& section, const QString& key, int defaultValue) const
{
    bool ok = false;
    const int v = ReadString(section, key).toInt(&ok, 10);
    // Empty, non-decimal or overflowing text also gives the default: "12" is 12, but "0x10" and
    // "12 mm" are not accepted.
    return ok ? v : defaultValue;
}

void tIniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    Range r = FindSection(section);
    const QString text = key + u'=' + value;
    const int line = FindKey(r, key);
    if (line >= 0) {
        // The whole line is replaced, so "Key = 1" becomes "key=2" in the caller's spelling.
        FLines[line] = text;
    } else if (r.header >= 0) {
        // After the section's last non-blank line, so blank separators stay between sections.
        int at = r.end;
        // With the header at 0, a key at 1, a blank at 2 and the next header at 3, this steps from
        // 3 to 2 and inserts there. The bound keeps the new line below the header when the section
        // holds only blanks.
        while (at > r.header + 1 && FLines.at(at - 1).trimmed().isEmpty())
            --at;
        FLines.insert(at, text);
    } else {
        if (!FLines.isEmpty() && !FLines.last().trimmed().isEmpty())
            FLines.append(QString());
        FLines.append(u'[' + section + u']');
        FLines.append(text);
    }
    Changed();
}

void tIniFile::WriteInteger(const QString& section, const QString& key, int value)
{
    WriteString(section, key, QString::number(value));
}

bool tIniFile::SectionExists(const QString& section) const { return FindSection(section).header >= 0; }

bool tIniFile::ValueExists(const QString& section, const QString& key) const
{
    return FindKey(FindSection(section), key) >= 0;
}

QStringList tIniFile::Sections() const
{
    QStringList result;
    for (const QString& line : FLines) {
        QString name;
        if (IniLineIsSection(line, &name))
            result.append(name);
    }
    return result;
}

QList<QPair<QString, QString>> tIniFile::SectionPairs(const QString& section) const
{
    QList<QPair<QString, QString>> result;
    const Range r = FindSection(section);
    if (r.header < 0)
        return result;
    for (int i = r.header + 1; i < r.end; ++i) {
        QString k, v;
        if (IniLineSplit(FLines.at(i), &k, &v))
            result.append({k, IniUnquote(v)});
    }
    return result;
}

QStringList tIniFile::SectionKeys(const QString& section) const
{
    QStringList keys;
    for (const auto& pair : SectionPairs(section))
        keys.append(pair.first);
    return keys;
}

void tIniFile::EraseSection(const QString& section)
{
    const Range r = FindSection(section);
    if (r.header < 0)
        return;
    // Comments and blank lines up to the next header go too.
    FLines.erase(FLines.begin() + r.header, FLines.begin() + r.end);
    Changed();
}

void tIniFile::DeleteKey(const QString& section, const QString& key)
{
    const int line = FindKey(FindSection(section), key);
    if (line < 0)
        return;
    // Removes the first match only; a later duplicate of the key then becomes the one that is
    // read.
    FLines.removeAt(line);
    Changed();
}

void tIniFile::Changed()
{
    // With auto-save off, edits stay in memory until UpdateFile is called; destroying the object
    // does not write them.
    if (FAutoSave)
        UpdateFile();
}

void tIniFile::UpdateFile() { WriteTextFile(FFileName, FLines); }
