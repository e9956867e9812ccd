/*
 * Turns the library's Win32-style calls into a byte port whose waits have deadlines and can be
 * interrupted. Open obtains the handle that the other operations need, and Close gives it up.
 * Writes and both kinds of read meet in Transfer, which checks the interrupt flag, takes the next
 * slice of the remaining time and has EnsureTimeouts give the driver that slice before moving
 * bytes. The calls that return bool, and a failed transfer, leave their reason in FLastError
 * through Fail, while the two USB settings only hand back a status.
 */
#include "device/FtdiPort.h"

#include "device/FTDILibrary.h"

#include <algorithm>

namespace {

// The next slice of a wait that ends at deadline: at most SliceMs, at least 1 ms; 0 when the
// deadline has passed.
FT_DWORD SliceUntil(tCommPort::Clock::time_point deadline)
{
    // Rounding up keeps a remainder under a millisecond from counting as a passed deadline: 0.3 ms
    // left gives 1. With 120 ms left the slice is 50, with 20 ms left it is 20.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - tCommPort::Clock::now()).count();
    if (left <= 0)
        return 0;
    return static_cast<FT_DWORD>(std::min<long long>(left, tFtdiPort::SliceMs));
}

} // namespace

tFtdiPort::tFtdiPort(std::shared_ptr<tFTDILibrary> library) : FLibrary(std::move(library)) {}

tFtdiPort::~tFtdiPort()
{
    // Members are destroyed after this body, so FLibrary is still held when the handle is closed.
    Close();
}

// Returns false in every case, so a caller can report and leave in one statement. It has to come
// straight after the failed call, before another library call can change the last error it asks
// for.
bool tFtdiPort::Fail(const char* call)
{
    if (!FLibrary || !FLibrary->IsLoaded()) {
        FLastError = FtdiNotLoadedText();
        return false;
    }
    const FT_DWORD status = FLibrary->FT_W32_GetLastError(FHandle ? FHandle : d2xx::InvalidHandle());
    FLastError = QStringLiteral("%1 failed, status %2").arg(QLatin1String(call)).arg(status);
    return false;
}

bool tFtdiPort::Open(FT_DWORD locationId, const QString& name)
{
    // A port that is already open gives up its old handle first, so FHandle is null if this
    // attempt fails.
    Close();
    FName = name;
    // The remembered time-outs belong to the previous handle. Kept, they could make EnsureTimeouts
    // skip a setting that the new handle needs.
    FTimeoutsKnown = false;
    if (!FLibrary || !FLibrary->IsLoaded()) {
        FLastError = FtdiNotLoadedText();
        return false;
    }
    // Opened by location, the "name" is the location id itself.
    const auto location = reinterpret_cast<const char*>(static_cast<std::uintptr_t>(locationId));
    const FT_HANDLE handle = FLibrary->FT_W32_CreateFile(location, d2xx::GENERIC_READ | d2xx::GENERIC_WRITE, 0, nullptr,
                                                         d2xx::OPEN_EXISTING,
                                                         d2xx::FILE_ATTRIBUTE_NORMAL | d2xx::FT_OPEN_BY_LOCATION, nullptr);
    if (!handle || handle == d2xx::InvalidHandle())
        return Fail("FT_W32_CreateFile");
    FHandle = handle;
    FLastError.clear();
    return true;
}

void tFtdiPort::Close() noexcept
{
    // Makes a repeated Close harmless. A handle exists only after Open found the library loaded,
    // which is why FLibrary is used below without a check.
    if (!FHandle)
        return;
    FLibrary->FT_W32_CloseHandle(FHandle);
    FHandle = nullptr;
}

bool tFtdiPort::SetRts(bool on)
{
    if (!FHandle)
        return Fail("FT_W32_EscapeCommFunction");
    return FLibrary->FT_W32_EscapeCommFunction(FHandle, on ? d2xx::SETRTS : d2xx::CLRRTS)
               ? true
               : Fail("FT_W32_EscapeCommFunction");
}

bool tFtdiPort::SetBreak(bool on)
{
    if (!FHandle)
        return Fail(on ? "FT_W32_SetCommBreak" : "FT_W32_ClearCommBreak");
    if (on)
        return FLibrary->FT_W32_SetCommBreak(FHandle) ? true : Fail("FT_W32_SetCommBreak");
    return FLibrary->FT_W32_ClearCommBreak(FHandle) ? true : Fail("FT_W32_ClearCommBreak");
}

bool tFtdiPort::GetModemStatus(unsigned& status)
{
    status = 0;
    FT_DWORD bits = 0;
    if (!FHandle || !FLibrary->FT_W32_GetCommModemStatus(FHandle, &bits))
        return Fail("FT_W32_GetCommModemStatus");
    // Only the four modem input lines are passed on; other bits from the driver are dropped. On
    // failure the caller gets 0.
    status = bits & (MS_CTS_ON | MS_DSR_ON | MS_RING_ON | MS_RLSD_ON);
    return true;
}

bool tFtdiPort::SetLine(int baudRate)
{
    if (!FHandle || baudRate <= 0)
        return Fail("FT_W32_SetCommState");
    // Every field the line does not need stays as the driver has it.
    FTDCB dcb{};
    FLibrary->FT_W32_GetCommState(FHandle, &dcb);
    dcb.DCBlength = sizeof dcb;
    dcb.BaudRate = static_cast<FT_DWORD>(baudRate);
    dcb.ByteSize = 8;
    dcb.Parity = d2xx::NOPARITY;
    dcb.StopBits = d2xx::ONESTOPBIT;
    // RTS is enabled without handshaking, which leaves the line to SetRts.
    dcb.fRtsControl = d2xx::RTS_CONTROL_ENABLE;
    return FLibrary->FT_W32_SetCommState(FHandle, &dcb) ? true : Fail("FT_W32_SetCommState");
}

bool tFtdiPort::GetBaudRate(int& baudRate)
{
    baudRate = 0;
    FTDCB dcb{};
    if (!FHandle || !FLibrary->FT_W32_GetCommState(FHandle, &dcb))
        return Fail("FT_W32_GetCommState");
    baudRate = static_cast<int>(dcb.BaudRate);
    return true;
}

bool tFtdiPort::Purge(bool receive, bool transmit)
{
    // Asking for neither direction succeeds even on a closed port.
    if (!receive && !transmit)
        return true;
    // For each chosen direction the abort flag ends a pending transfer and the clear flag empties
    // the buffer; the other direction is left alone.
    FT_DWORD flags = 0;
    if (receive)
        flags |= d2xx::PURGE_RXABORT | d2xx::PURGE_RXCLEAR;
    if (transmit)
        flags |= d2xx::PURGE_TXABORT | d2xx::PURGE_TXCLEAR;
    if (!FHandle || !FLibrary->FT_W32_PurgeComm(FHandle, flags))
        return Fail("FT_W32_PurgeComm");
    return true;
}

// FTimeouts mirrors what the driver holds, so consecutive slices of equal length cost no extra
// driver call. The mirror is filled from the driver on the first use after Open.
bool tFtdiPort::EnsureTimeouts(FT_DWORD readMs, FT_DWORD writeMs)
{
    if (!FHandle)
        return Fail("FT_W32_SetCommTimeouts");
    if (!FTimeoutsKnown) {
        if (!FLibrary->FT_W32_GetCommTimeouts(FHandle, &FTimeouts))
            return Fail("FT_W32_GetCommTimeouts");
        FTimeoutsKnown = true;
    }
    if (FTimeouts.ReadIntervalTimeout == 0 && FTimeouts.ReadTotalTimeoutMultiplier == 0 &&
        FTimeouts.WriteTotalTimeoutMultiplier == 0 && FTimeouts.ReadTotalTimeoutConstant == readMs &&
        FTimeouts.WriteTotalTimeoutConstant == writeMs)
        return true;
    FTTIMEOUTS wanted{0, 0, readMs, 0, writeMs};
    if (!FLibrary->FT_W32_SetCommTimeouts(FHandle, &wanted)) {
        // After a refusal the mirror is no longer relied on; the next call reads the driver's
        // values again.
        FTimeoutsKnown = false;
        return Fail("FT_W32_SetCommTimeouts");
    }
    FTimeouts = wanted;
    return true;
}

bool tFtdiPort::SetTimeouts(int readMs, int writeMs)
{
    // Negative values become 0 before the cast, since -1 would turn into a huge unsigned time-out.
    return EnsureTimeouts(static_cast<FT_DWORD>(std::max(readMs, 0)), static_cast<FT_DWORD>(std::max(writeMs, 0)));
}

tIoResult tFtdiPort::Write(const std::uint8_t* data, std::size_t count, int timeoutMs)
{
    // Transfer takes one pointer type for both directions; when writing, it only passes the data
    // to FT_W32_WriteFile.
    return Transfer(false, const_cast<std::uint8_t*>(data), count, DeadlineAfter(timeoutMs));
}

// The caller gets the number of bytes moved with every outcome, so a timed-out or interrupted
// transfer still tells how far it came. With 120 ms to go and a silent device, the slices are
// about 50, 50 and 20 ms, then the status is Timeout. A count of 0 returns at once without
// touching the device.
tIoResult tFtdiPort::Transfer(bool read, std::uint8_t* data, std::size_t count, Clock::time_point deadline)
{
    tIoResult result;
    while (result.Count < count) {
        if (FInterrupted.load()) {
            result.Status = tIoStatus::Interrupted;
            return result;
        }
        const FT_DWORD slice = SliceUntil(deadline);
        if (slice == 0) {
            result.Status = tIoStatus::Timeout;
            return result;
        }
        // Only this direction's time-out follows the slice.
        const bool timed = read ? EnsureTimeouts(slice, FTimeouts.WriteTotalTimeoutConstant)
                                : EnsureTimeouts(FTimeouts.ReadTotalTimeoutConstant, slice);
        const auto left = static_cast<FT_DWORD>(count - result.Count);
        FT_DWORD moved = 0;
        // Nothing is transferred unless the slice's time-out was accepted, as the call could
        // otherwise block past the slice. A successful call that moved 0 bytes just leads to the
        // next slice.
        const bool ok = timed && (read ? FLibrary->FT_W32_ReadFile(FHandle, data + result.Count, left, &moved, nullptr)
                                       : FLibrary->FT_W32_WriteFile(FHandle, data + result.Count, left, &moved, nullptr));
        if (!ok) {
            // When the time-outs were refused, EnsureTimeouts has already stored the reason, and a
            // second Fail would overwrite it.
            if (timed)
                Fail(read ? "FT_W32_ReadFile" : "FT_W32_WriteFile");
            result.Status = tIoStatus::Failed;
            return result;
        }
        result.Count += std::min<std::size_t>(moved, left);
    }
    return result;
}

tIoResult tFtdiPort::ReadExact(std::uint8_t* data, std::size_t count, Clock::time_point deadline)
{
    return Transfer(true, data, count, deadline);
}

// Waits for the full count until the time is up and does not return at the first bytes. Running
// out of time is a normal end here, so the caller looks at Count, which may be 0; Interrupted and
// Failed pass through unchanged.
tIoResult tFtdiPort::ReadUpTo(std::uint8_t* data, std::size_t count, int timeoutMs)
{
    tIoResult result = Transfer(true, data, count, DeadlineAfter(timeoutMs));
    if (result.Status == tIoStatus::Timeout)
        result.Status = tIoStatus::Ok;
    return result;
}

FT_STATUS tFtdiPort::SetLatencyTimer(std::uint8_t latencyMs)
{
    // A closed port answers with a nonzero status, which is not FT_OK, and leaves FLastError as it
    // was.
    return FHandle ? FLibrary->FT_SetLatencyTimer(FHandle, latencyMs) : FT_STATUS(1);
}

FT_STATUS tFtdiPort::SetUSBParameters(FT_DWORD inSize, FT_DWORD outSize)
{
    return FHandle ? FLibrary->FT_SetUSBParameters(FHandle, inSize, outSize) : FT_STATUS(1);
}
