#include "services/LogFile.h"

#include "platform/Exception.h"
#include "platform/TextFile.h"
#include "services/AppParams.h"

#include <QDateTime>
#include <QLocale>

#include <atomic>
#include <chrono>
#include <thread>

tLogFile* Log = nullptr;

namespace {
// Writers inside LogWrite now, and whether new ones are turned away. A writer counts itself in
// before it looks, so whoever silences the log and then sees no writer knows that none is left.
std::atomic<int> gWriters{0};
std::atomic<bool> gSilenced{false};
} // namespace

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
    gWriters.fetch_add(1);
    struct tLeave {
        ~tLeave() { gWriters.fetch_sub(1); }
    } leave;
    if (gSilenced.load())
        return;
    if (tLogFile* log = Log)
        log->Write(text);
}

bool SilenceLog(int timeoutMs)
{
    gSilenced.store(true);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (gWriters.load() > 0) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void ResumeLog() { gSilenced.store(false); }
