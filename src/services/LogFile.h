#pragma once
#include <QFile>
#include <QString>
#include <memory>
#include <mutex>

// The diagnostic log: English trace lines, written only when the program was started with the
// switch LOG; otherwise every write is accepted and dropped, so callers never ask whether logging
// is on. Any thread may write; the bytes of one line are never interleaved with another's.
class tLogFile {
public:
    // Throws Exception with the system's reason when the file cannot be opened.
    explicit tLogFile(const QString& fileName);
    ~tLogFile();
    tLogFile(const tLogFile&) = delete;
    tLogFile& operator=(const tLogFile&) = delete;

    // One line: date, blank, time, blank, the text, CR LF.
    void Write(const QString& text);
    // The text's bytes unchanged.
    void WriteRaw(const QByteArray& bytes);
    bool IsOpen() const { return FStream != nullptr; }

private:
    std::mutex FSynchronizer;
    std::unique_ptr<QFile> FStream;
};

// The process-wide log; null before the application body made it and after it freed it.
extern tLogFile* Log;

// Writes to the global log when there is one and it is not silenced.
void LogWrite(const QString& text);

// Turns every later LogWrite away and waits up to timeoutMs for those under way to end; false when
// one is still writing. Whoever frees or replaces the global log silences it first, and so does
// the end of the process, whose clean-up must not meet a thread in the middle of a line.
bool SilenceLog(int timeoutMs = 2000);
// Lets LogWrite write again (to whatever log is global by then).
void ResumeLog();
