#include "services/LogFile.h"

#include "platform/Exception.h"
#include "platform/TextFile.h"
#include "services/AppParams.h"

#include <QDateTime>
#include <QLocale>

tLogFile* Log = nullptr;

tLogFile::tLogFile(const QString& fileName)
{
    if (!FindCmdLineSwitch(QStringLiteral("LOG")))
        return;
    auto file = std::make_unique<QFile>(fileName);
    OpenAppendFile(*file);
    FStream = std::move(file);
}

tLogFile::~tLogFile() = default;

void tLogFile::Write(const QString& text)
{
    const QLocale locale = QLocale::system();
    const QDateTime now = QDateTime::currentDateTime();
    const QString stamp = locale.toString(now.date(), QLocale::ShortFormat) + u' ' + now.time().toString(QStringLiteral("HH:mm:ss"));
    WriteRaw((stamp + u' ' + text + QStringLiteral("\r\n")).toUtf8());
}

void tLogFile::WriteRaw(const QByteArray& bytes)
{
    std::lock_guard lock(FSynchronizer);
    if (!FStream)
        return;
    // A failed or short write is not the caller's problem; the next line tries again. What part
    // of the line got in comes out again, so the log never holds half a line.
    const qint64 before = FStream->size();
    if (FStream->write(bytes) != bytes.size())
        FStream->resize(before);
}

void LogWrite(const QString& text)
{
    if (Log)
        Log->Write(text);
}
