#pragma once
#include <QString>
#include <cstdint>

// The file of a long recording. It is written as a temporary beside its target, named after it
// ("опыт.avi" is recorded as "опыт (запись).avi"), and takes the target's place only when the
// recording ended well; after a failure it stays under its own name and the target keeps every
// byte. Room on the disk is reserved ahead of what is written, so the end of the file (an index, a
// header patched in place) still fits when the disk fills up or a file-size limit is reached in
// mid-recording: the recording stops where the reserve could not grow, not where a write failed.
// One thread at a time.
class tRecordingFile {
public:
    // Makes the temporary. Throws Exception with the target's name and the reason (in Russian)
    // when the target is a folder, not a regular file or write-protected, or no file can be made
    // beside it.
    explicit tRecordingFile(const QString& target);
    // A file neither committed nor kept is removed: it never got as far as holding anything.
    ~tRecordingFile();
    tRecordingFile(const tRecordingFile&) = delete;
    tRecordingFile& operator=(const tRecordingFile&) = delete;

    const QString& Target() const { return FTarget; }
    const QString& Temporary() const { return FTemporary; }

    // Writes `size` bytes at `offset`: 0, or the errno of the failure.
    int WriteAt(int64_t offset, const uint8_t* data, int64_t size);
    // One past the furthest byte written.
    int64_t End() const { return FEnd; }
    // Makes sure that the file can grow to `size` bytes whatever else takes the disk meanwhile:
    // 0, or the errno of the failure (no room, the file-size limit).
    int Reserve(int64_t size);

    // Cuts off the reserve not used, flushes the file to the disk and puts it in the target's
    // place. Throws Exception with the target's name and the reason when any of it fails; the
    // file then stays under its temporary name.
    void Commit();
    // Cuts off the reserve not used, flushes and closes the file, which stays under its temporary
    // name; that name is the result. An empty file is removed (the result is empty then).
    QString Keep();

private:
    void Finish();

    QString FTarget;
    QString FTemporary;
    int FFd = -1;
    int64_t FEnd = 0;
    int64_t FReserved = 0;
};
