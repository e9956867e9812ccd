#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <map>
#include <vector>

class TfmProgress;
class tDevice;

// A firmware image as loaded from a Motorola S-record file: the data bytes of every data record
// under the record's own start address. Records are never merged, so each one goes to the device
// as it stood in the file; a later record with the same start address replaces the earlier one.
struct tBoardMem {
    static constexpr uint32_t AddressLimit = 0x40000000;

    uint32_t LowestAddress = AddressLimit;
    uint32_t HighestAddress = 0;
    int ByteCount = 0; // a byte loaded twice at one address counts twice
    std::map<int, std::vector<unsigned char>> Image;

    void Reset() { *this = tBoardMem(); }
};

// The image of the last load; it lives until the next load or the end of the program.
extern tBoardMem BOARD_MEM;

// The largest file the loader reads: every address below the limit filled, in the longest records
// there are (250 data bytes in 514 characters and a line end), with room for a header and an end.
// A file beyond it cannot hold an image the device takes, and reading it would only stall the
// window.
inline constexpr qint64 kFirmwareFileLimit = (qint64(tBoardMem::AddressLimit) + 249) / 250 * 516 + 4096;

// Shared between a load running on a thread of its own and the window that waits for it.
struct tLoadProgress {
    std::atomic<qint64> BytesRead{0};
    std::atomic<bool> Cancelled{false};
};

// Parses an S-record file into `mem` (reset first). S1/S2/S3 carry data, S7/S8/S9 end the
// reading, S5/S6 must count the data records before them, S0 and S4 are skipped. The file must
// end: with S7/S8/S9, or with S5/S6 as its last record. A UTF-8 byte order mark, blank lines and
// blanks around a record are allowed, any other line is a parse error. Ahead of the first record
// that brings data, and between two such records, the file holds at most a megabyte ("S-record
// holds more than 1 MiB without data at line %1\n", the line where the megabyte is passed): ahead
// of the data it is refused there without being read on, between data when the next data comes.
// After the last data the file may go on with as many blank lines, blanks and records without
// data as it holds. Throws Exception with the English text and its line number ("S-record
// checksum error at line 7\n"); a parse error leaves the lines before it loaded.
// The file is read as it comes, one line kept at a time: a damaged file is refused at its first
// bad line without the rest being read. A file that cannot be read (missing, a folder, a pipe,
// larger than kFirmwareFileLimit) throws EFOpenError with its name and the reason in Russian,
// without waiting on a pipe.
// Blank lines, blanks and headers are passed over sixteen bytes at a time where the processor
// can: a file of gigabytes of them, wherever they stand, is answered in about a second when it
// is in memory; records with data are read at a hundred megabytes a second or more.
// `progress`, when given, counts the bytes read as they come, and the load throws EAbort at the
// next piece once its Cancelled is set.
void LoadSRecords(const QString& fileName, tBoardMem& mem, tLoadProgress* progress = nullptr);
// The same over the file's bytes.
void ParseSRecords(const QByteArray& bytes, tBoardMem& mem);
// The same into BOARD_MEM; returns 0.
int LoadSRecordFile(const QString& fileName);

// The image as the C include file "firmware.inc": the lowest address, then every data byte in
// ascending record order, twelve to a line.
QStringList FirmwareIncLines(const tBoardMem& mem);
// Writes FirmwareIncLines to `path` ("firmware.inc" in the current folder by default). A file
// that cannot be written is only logged: the include file is a by-product of the update.
bool WriteFirmwareInc(const tBoardMem& mem, const QString& path = QStringLiteral("firmware.inc"));

// The device takes at most this many bytes per BOOT request.
constexpr int BootBlockSize = 56;

// "Writting at address 0x000100 data size 56": the progress line of one block (-1 shows as
// FFFFFFFF).
QString BootProgressText(int address, int size);

// Sends the first `count` bytes of `bytes` to the device in BOOT blocks of 56 bytes, the first at
// `address` and each further one 56 bytes on, showing each block in `progress`. A refused block
// asks whether to go on: Yes skips it, No throws "Boot failed.". Returns the number of blocks
// skipped, so the caller can tell a partly written image from a complete one.
int FlashImage(TfmProgress* progress, tDevice* device, const std::vector<unsigned char>& bytes, int count,
               int address);
