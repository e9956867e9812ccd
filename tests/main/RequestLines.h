#pragma once
// The requests the program sent the simulated hub as lines of text, and files that keep such lists
// by name, one section each, to hold a program's requests to those a program known to be right sent.
#include "hubsim/HubEngine.h"
#include "support/TestDir.h"

#include <QByteArray>
#include <QFile>
#include <QMap>
#include <QtGlobal>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace requestlines {

// A request as one line of text: printable ASCII as it is, every other byte (and the backslash) as
// an escape, the NUL that ends a request left out. A lone NUL is the empty command that goes
// before a hub request; the stop byte is \xFF; START's line ends are shown, being the request's
// own. Bytes the hub dropped without reading them as a request are marked as such.
inline QString LineOf(const hubsim::tRecord& record)
{
    QByteArray bytes = record.Bytes;
    if (!record.Garbage && bytes.size() > 1 && bytes.endsWith('\0'))
        bytes.chop(1);
    QString line = record.Garbage ? QStringLiteral("garbage: ") : QString();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = uint8_t(bytes[i]);
        // A line must not pass for a section, a comment or lose a trailing space in an editor.
        const bool misread = (i == 0 && line.isEmpty() && (b == '[' || b == '#')) || (i == bytes.size() - 1 && b == ' ');
        if (b == '\\')
            line += QStringLiteral("\\\\");
        else if (b == '\0')
            line += QStringLiteral("\\0");
        else if (b == '\r')
            line += QStringLiteral("\\r");
        else if (b == '\n')
            line += QStringLiteral("\\n");
        else if (b < 0x20 || b >= 0x7F || misread)
            line += QString::asprintf("\\x%02X", b);
        else
            line += QChar(b);
    }
    return line;
}

// Records [from, end) one line a request. The empty command that goes before the stop byte is left
// out: the hub is still streaming then, so the program takes stream bytes for its answer and purges
// the line at once, and whether the hub read the empty command before that purge is a race the
// program does not decide.
inline QStringList LinesOf(const std::vector<hubsim::tRecord>& records, size_t from = 0)
{
    QStringList lines;
    for (size_t i = from; i < records.size(); ++i) {
        const bool beforeStop = i + 1 < records.size() && records[i + 1].Bytes == QByteArray(1, '\xFF');
        if (!(beforeStop && records[i].Bytes == QByteArray(1, '\0')))
            lines << LineOf(records[i]);
    }
    return lines;
}

// Where two lists first part, with the requests before it that lead there.
inline std::string FirstDifference(const QStringList& expected, const QStringList& sent)
{
    const qsizetype common = std::min(expected.size(), sent.size());
    qsizetype i = 0;
    while (i < common && expected[i] == sent[i])
        ++i;
    std::string text = "first difference at request " + std::to_string(i + 1) + " (" + std::to_string(expected.size())
                       + " kept, " + std::to_string(sent.size()) + " sent):\n";
    for (qsizetype k = std::max<qsizetype>(0, i - 4); k < i; ++k)
        text += "    " + expected[k].toStdString() + "\n";
    text += "  - " + (i < expected.size() ? expected[i].toStdString() : std::string("(the list ends)")) + "\n";
    text += "  + " + (i < sent.size() ? sent[i].toStdString() : std::string("(nothing more sent)")) + "\n";
    return text;
}

// A fixture file of lists: a comment header, then "[name]" and its requests, one a line. Saved, the
// names of `order` come first, in that order, then any others the file had.
class tRequestLists {
public:
    tRequestLists(QString file, QByteArray header, QStringList order)
        : FFile(std::move(file)), FHeader(std::move(header)), FOrder(std::move(order))
    {
    }
    QString Path() const { return FixturePath(FFile); }

    bool Load()
    {
        QFile file(Path());
        if (!file.open(QIODevice::ReadOnly))
            return false;
        QString section;
        for (const QByteArray& raw : file.readAll().split('\n')) {
            const QString line = QString::fromLatin1(raw).remove(u'\r');
            if (line.startsWith(u'#'))
                continue;
            if (line.startsWith(u'[') && line.endsWith(u']')) {
                section = line.mid(1, line.size() - 2);
                FLists[section];
            } else if (!line.isEmpty() && !section.isEmpty()) {
                FLists[section] << line;
            }
        }
        return true;
    }
    bool Has(const QString& name) const { return FLists.contains(name); }
    QStringList List(const QString& name) const { return FLists.value(name); }
    void Set(const QString& name, const QStringList& lines) { FLists[name] = lines; }

    bool Save() const
    {
        QByteArray text = FHeader;
        QStringList names = FOrder;
        for (const QString& name : FLists.keys())
            if (!names.contains(name))
                names << name;
        for (const QString& name : names) {
            if (!FLists.contains(name))
                continue;
            text += "\n[" + name.toLatin1() + "]\n";
            for (const QString& line : FLists[name])
                text += line.toLatin1() + '\n';
        }
        QFile file(Path());
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size() && file.flush();
    }

    // What is kept for `Name`: with the environment switch `WriteSwitch` at 1, `Sent` is kept as its
    // list instead (Written), to record what a program known to be right sends; otherwise the list
    // the file keeps. Failure says why there is none.
    struct tKept {
        bool Written = false;
        QStringList List;
        std::string Failure;
    };
    tKept KeepOrRead(const QString& Name, const QStringList& Sent, const char* WriteSwitch)
    {
        tKept kept;
        const bool loaded = Load();
        if (qEnvironmentVariableIntValue(WriteSwitch) == 1) {
            Set(Name, Sent);
            kept.Written = true;
            if (!Save())
                kept.Failure = "cannot write " + Path().toStdString();
        } else if (!loaded) {
            kept.Failure = "cannot read " + Path().toStdString();
        } else if (!Has(Name)) {
            kept.Failure = "no list kept for " + Name.toStdString() + ": record it with " + WriteSwitch
                           + "=1 on a program known to be right";
        } else {
            kept.List = List(Name);
        }
        return kept;
    }

private:
    QString FFile;
    QByteArray FHeader;
    QStringList FOrder;
    QMap<QString, QStringList> FLists;
};

} // namespace requestlines
