// A sensor that answers everything, behind the simulated hub, under every model code the window
// factory opens: what the program sends the hub from the connection to the end of one run (the
// start, the stream's end, the stop) is, request for request and in order, the list kept for the
// row in tests/fixtures/healthy-commands.txt. A change in how any window asks or sets its sensor
// shows as the first request that differs.
//
// With VELTRANA_WRITE_HEALTHY_COMMANDS=1 each row that runs writes its list into the file instead
// of comparing (the other rows' lists stay), to record what a program known to be right sends.
#include "main/FactoryRows.h"
#include "platform/WaitUntil.h"
#include "support/TestDir.h"
#include "support/UiHelpers.h"
#include "windows/MeasureMDIFM.h"

#include <QFile>
#include <QMap>
#include <QStringList>
#include <algorithm>

namespace {

using namespace factoryrows;

const char* const kFixture = "healthy-commands.txt";

QString NameOf(const tRow& row)
{
    return QString::fromLatin1(row.Name ? row.Name : row.Code);
}

// A request as one line of text: printable ASCII as it is, every other byte (and the backslash) as
// an escape, the NUL that ends a request left out. A lone NUL is the empty command that goes
// before a hub request; the stop byte is \xFF; START's line ends are shown, being the request's
// own. Bytes the hub dropped without reading them as a request are marked as such.
QString LineOf(const hubsim::tRecord& record)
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

// The fixture: a comment header, then "[row name]" and its requests, one a line, for each row in
// the order of the rows.
class tCommandLists {
public:
    static QString Path() { return FixturePath(QString::fromLatin1(kFixture)); }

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
        QByteArray text =
            "# What the program sends the simulated hub from the connection to the end of one run, for a\n"
            "# sensor that answers everything, under each model code the window factory opens.\n"
            "# One request a line, in order: printable ASCII as it is, other bytes escaped (\\xNN, \\r, \\n,\n"
            "# \\\\), the NUL that ends a request left out; \\0 alone is the empty command, \\xFF the stop byte.\n"
            "# The empty command the program sends before the stop byte is left out: it may be purged\n"
            "# before the streaming hub reads it.\n"
            "# Written by HealthyCommandsTest with VELTRANA_WRITE_HEALTHY_COMMANDS=1.\n";
        QStringList names;
        for (const tRow& row : kRows)
            names << NameOf(row);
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

private:
    QMap<QString, QStringList> FLists;
};

// Where two lists first part, with the requests before it that lead there.
std::string FirstDifference(const QStringList& expected, const QStringList& sent)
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

class HealthyCommandsTest : public tFactoryRowFixture {
protected:
    std::vector<hubsim::tRecord> Records() const { return Hubs[0]->Records(); }

    // Delivers events until the hub has nothing to answer and the program sent nothing more for a
    // while: a window's follow-up question comes from an answer's handler or a posted message, well
    // within that while.
    void Settle(TfmMain& main)
    {
        FlushPostedEvents();
        WaitUntil([&] { return !Hubs[0]->IsBusy(); }, 5000, &main);
        size_t count = Records().size();
        for (int quiet = 0, round = 0; quiet < 3 && round < 50; ++round) {
            WaitUntil([] { return false; }, 100, &main);
            const size_t now = Records().size();
            quiet = now == count && !Hubs[0]->IsBusy() ? quiet + 1 : 0;
            count = now;
        }
    }

    // What the hub read, one line a request. The empty command that goes before the stop byte is
    // left out: the hub is still streaming then, so the program takes stream bytes for its answer
    // and purges the line at once, and whether the hub read the empty command before that purge
    // is a race the program does not decide.
    QStringList Sent() const
    {
        const std::vector<hubsim::tRecord> records = Records();
        QStringList lines;
        for (size_t i = 0; i < records.size(); ++i) {
            const bool beforeStop = i + 1 < records.size() && records[i + 1].Bytes == QByteArray(1, '\xFF');
            if (!(beforeStop && records[i].Bytes == QByteArray(1, '\0')))
                lines << LineOf(records[i]);
        }
        return lines;
    }
};

TEST_P(HealthyCommandsTest, SendsTheHubWhatItAlwaysSent)
{
    const tRow& row = GetParam();
    auto main = OpenRow(row, [](hubsim::tPortConfig& port) { port.RefusePeriodsOutsideLimits = true; });
    TfmMeasureMDI* w = main->FindSensorWindow(0);
    ASSERT_NE(w, nullptr);
    ASSERT_STREQ(w->metaObject()->className(), row.Class);
    Settle(*main);
    EXPECT_TRUE(Prompts.MessageTexts().isEmpty()) << Prompts.MessageTexts().join(u'|').toStdString();

    main->alMain->UpdateAll();
    main->acMeasureStart->Execute();
    ASSERT_TRUE(main->acMeasureStop->Enabled()) << "the run did not start: "
                                                << Prompts.MessageTexts().join(u'|').toStdString();
    EXPECT_TRUE(WaitUntil([&] { return Hubs[0]->StreamEnded(); }, 30000, main.get())) << "the stream did not end";
    Settle(*main);
    main->acMeasureStop->Execute();
    Settle(*main);
    const QStringList sent = Sent();

    const QString name = NameOf(row);
    tCommandLists lists;
    const bool loaded = lists.Load();
    if (qEnvironmentVariableIntValue("VELTRANA_WRITE_HEALTHY_COMMANDS") == 1) {
        lists.Set(name, sent);
        ASSERT_TRUE(lists.Save()) << tCommandLists::Path().toStdString();
        return;
    }
    ASSERT_TRUE(loaded) << tCommandLists::Path().toStdString();
    ASSERT_TRUE(lists.Has(name)) << "no list kept for " << name.toStdString()
                                 << ": record it with VELTRANA_WRITE_HEALTHY_COMMANDS=1 on a program known to be right";
    const QStringList expected = lists.List(name);
    EXPECT_TRUE(sent == expected) << FirstDifference(expected, sent);
}

INSTANTIATE_TEST_SUITE_P(HealthyCommands, HealthyCommandsTest, ::testing::ValuesIn(kRows), RowName);

} // namespace
