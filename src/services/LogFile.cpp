#include "services/LogFile.h"

#include "platform/Exception.h"
#include "services/AppParams.h"

#include <QDateTime>
#include <QLocale>

tLogFile* Log = nullptr;

tLogFile::tLogFile(const QString& fileName)
{
    if (!FindCmdLineSwitch(QStringLiteral("LOG")))
        return;
    auto file = std::make_unique<QFile>(fileName);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append))
        throw Exception(QStringLiteral("Cannot open log file '%1': %2").arg(fileName, file->errorString()));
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
    // A failed or short write is not the caller's problem; the next line tries again.
    FStream->write(bytes);
    FStream->flush();
}

void LogWrite(const QString& text)
{
    if (Log)
        Log->Write(text);
}
