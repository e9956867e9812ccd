// A stand-in for the FTDI D2XX library, for tests: the 18 entry points the program resolves, over
// the simulated hub's pseudo-terminals, with plain POSIX calls.
//
// The devices come from the environment variable VELTRANA_FAKE_FTDI, read at every call that
// needs them: entries "location,path,carrier" separated by ';' (carrier 1 = the carrier-detect
// line on, i.e. a directly attached sensor). VELTRANA_FAKE_FTDI_FAULT makes the device list fail:
// "list" (FT_CreateDeviceInfoList fails), "nodes" (FT_GetDeviceInfoList fails) or "count" (an
// absurd device count). Reads and writes keep the time-outs last set, as the real library does.
//
// Built twice: the second build (FAKE_FTD2XX_PARTIAL) lacks FT_W32_GetLastError.
#include "device/D2xx.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <set>
#include <sstream>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr FT_DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr FT_DWORD ERROR_INVALID_HANDLE = 6;
constexpr FT_DWORD ERROR_DEVICE_NOT_CONNECTED = 1167;
// A zero time-out means "wait for ever" to the real library; here a test must never hang.
constexpr int FOREVER_MS = 10000;

// One entry of VELTRANA_FAKE_FTDI. It is parsed afresh at each Devices() call and holds nothing
// about open handles.
struct tFakeDevice {
    FT_DWORD Location = 0;
    std::string Path;
    bool Carrier = false;
};

// What an FT_HANDLE points to. FT_W32_CreateFile allocates it, and it owns the descriptor until
// FT_W32_CloseHandle closes and deletes both.
struct tFakeHandle {
    int Fd = -1;
    bool Carrier = false;
    // Kept so that it can be read back; the baud rate is never applied to the pseudo-terminal.
    FTDCB Dcb{};
    // All zero until set, which TotalMs turns into a wait of FOREVER_MS.
    FTTIMEOUTS Timeouts{};
    FT_DWORD LastError = 0;
};

// Held for short bookkeeping and not during reads, writes or polls, so a slow transfer on one
// handle does not hold up calls on another.
std::mutex gLock;
// The handles now open. Membership here decides whether a handle is valid.
std::set<tFakeHandle*> gHandles;
// The error for failures that have no live handle to keep it: a failed open or an unknown handle.
FT_DWORD gLastError = 0;

std::vector<tFakeDevice> Devices()
{
    std::vector<tFakeDevice> devices;
    const char* value = std::getenv("VELTRANA_FAKE_FTDI");
    if (!value)
        return devices;
    std::stringstream entries(value);
    std::string entry;
    while (std::getline(entries, entry, ';')) {
        std::stringstream fields(entry);
        std::string location, path, carrier;
        // An entry without both a location and a path is skipped, so a ';' at the end of the list
        // does no harm.
        if (!std::getline(fields, location, ',') || !std::getline(fields, path, ','))
            continue;
        // The carrier may be left out: "1,/dev/pts/5" gives a device without carrier,
        // "1,/dev/pts/5,1" one with it.
        std::getline(fields, carrier, ',');
        devices.push_back({static_cast<FT_DWORD>(std::strtoll(location.c_str(), nullptr, 10)), path, carrier == "1"});
    }
    return devices;
}

bool Fault(const char* name)
{
    const char* value = std::getenv("VELTRANA_FAKE_FTDI_FAULT");
    return value && std::strcmp(value, name) == 0;
}

// Compares the pointer with the open handles before anything reads through it, so a null, closed
// or made-up handle gives null and error 6. The lock is released on return: a handle must not be
// closed while another call is still using it.
tFakeHandle* Lookup(FT_HANDLE handle)
{
    std::lock_guard lock(gLock);
    auto* h = static_cast<tFakeHandle*>(handle);
    if (gHandles.count(h))
        return h;
    gLastError = ERROR_INVALID_HANDLE;
    return nullptr;
}

// Returns 0 so that an entry point can record the error and report failure in one statement.
FT_BOOL Failed(tFakeHandle* h, FT_DWORD error)
{
    h->LastError = error;
    return 0;
}

// Time allowed for a whole transfer: so much per byte plus a constant. With multiplier 10,
// constant 100 and 39 bytes it is 490 ms. The sum is done in long long because the 32-bit product
// could overflow, and is then capped at FOREVER_MS.
int TotalMs(FT_DWORD multiplier, FT_DWORD constant, FT_DWORD count)
{
    const long long total = static_cast<long long>(multiplier) * count + constant;
    return total == 0 ? FOREVER_MS : static_cast<int>(std::min<long long>(total, FOREVER_MS));
}

// A deadline already passed gives 0 and not a negative number, which poll() would take as a wait
// without end.
int MsLeft(Clock::time_point deadline)
{
    return static_cast<int>(std::max<long long>(
        0, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count()));
}

} // namespace

extern "C" {

FT_STATUS FT_CreateDeviceInfoList(FT_DWORD* numDevs)
{
    // This fault returns before *numDevs is written, so the caller's value stays as it was.
    if (Fault("list"))
        return 2;
    *numDevs = Fault("count") ? 0x40000000u : static_cast<FT_DWORD>(Devices().size());
    return d2xx::FT_OK;
}

// *numDevs goes in as the room in dest and comes out as the number of nodes filled.
FT_STATUS FT_GetDeviceInfoList(FT_DEVICE_LIST_INFO_NODE* dest, FT_DWORD* numDevs)
{
    if (Fault("nodes"))
        return 4;
    const std::vector<tFakeDevice> devices = Devices();
    // The environment is read again here, so the number of devices may differ from the earlier
    // count; the smaller number keeps the writes inside dest.
    const FT_DWORD count = std::min<FT_DWORD>(*numDevs, static_cast<FT_DWORD>(devices.size()));
    for (FT_DWORD i = 0; i < count; ++i) {
        FT_DEVICE_LIST_INFO_NODE& node = dest[i];
        std::memset(&node, 0, sizeof node);
        node.Type = 5;
        node.ID = 0x04036001;
        node.LocId = devices[i].Location;
        std::snprintf(node.SerialNumber, sizeof node.SerialNumber, "FAKE%u", i);
        std::snprintf(node.Description, sizeof node.Description, "Fake FTDI device");
    }
    *numDevs = count;
    return d2xx::FT_OK;
}

FT_HANDLE FT_W32_CreateFile(const char* name, FT_DWORD, FT_DWORD, void*, FT_DWORD, FT_DWORD flags, void*)
{
    if (!(flags & d2xx::FT_OPEN_BY_LOCATION)) {
        gLastError = ERROR_FILE_NOT_FOUND;
        return d2xx::InvalidHandle();
    }
    // With FT_OPEN_BY_LOCATION the pointer itself carries the location number; it is never read as
    // a string.
    const auto location = static_cast<FT_DWORD>(reinterpret_cast<std::uintptr_t>(name));
    for (const tFakeDevice& device : Devices()) {
        if (device.Location != location)
            continue;
        // O_NONBLOCK is what lets reads and writes return at once, so that poll() and the deadline
        // govern the waiting. O_NOCTTY keeps the pseudo-terminal from becoming the test's
        // controlling terminal.
        const int fd = ::open(device.Path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            break;
        termios tio{};
        // Without raw mode the terminal layer would echo, hold input back until a line end and
        // translate CR and LF.
        if (::tcgetattr(fd, &tio) == 0) {
            ::cfmakeraw(&tio);
            ::tcsetattr(fd, TCSANOW, &tio);
        }
        auto* h = new tFakeHandle;
        h->Fd = fd;
        h->Carrier = device.Carrier;
        h->Dcb.DCBlength = sizeof(FTDCB);
        h->Dcb.BaudRate = 9600;
        // The handle is registered last, when its fields are filled in.
        std::lock_guard lock(gLock);
        gHandles.insert(h);
        return h;
    }
    std::lock_guard lock(gLock);
    gLastError = ERROR_FILE_NOT_FOUND;
    return d2xx::InvalidHandle();
}

FT_BOOL FT_W32_CloseHandle(FT_HANDLE handle)
{
    tFakeHandle* h = Lookup(handle);
    if (!h)
        return 0;
    {
        std::lock_guard lock(gLock);
        // Taken out of the set before the descriptor is closed and the memory freed, so a later
        // call with this handle, a second close included, is refused by Lookup.
        gHandles.erase(h);
    }
    ::close(h->Fd);
    delete h;
    return 1;
}

FT_BOOL FT_W32_ReadFile(FT_HANDLE handle, void* buffer, FT_DWORD size, FT_DWORD* returned, void*)
{
    *returned = 0;
    tFakeHandle* h = Lookup(handle);
    if (!h)
        return 0;
    const FTTIMEOUTS& t = h->Timeouts;
    // One deadline for the whole call: bytes that trickle in do not extend it.
    const auto deadline =
        Clock::now() + std::chrono::milliseconds(TotalMs(t.ReadTotalTimeoutMultiplier, t.ReadTotalTimeoutConstant, size));
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    while (*returned < size) {
        const ssize_t n = ::read(h->Fd, bytes + *returned, size - *returned);
        if (n > 0) {
            *returned += static_cast<FT_DWORD>(n);
            continue;
        }
        // End of file counts as a lost device. errno is looked at only when read() failed, so an
        // old value cannot mislead.
        if (n == 0 || (errno != EAGAIN && errno != EINTR))
            return Failed(h, ERROR_DEVICE_NOT_CONNECTED);
        const int left = MsLeft(deadline);
        if (left == 0)
            break; // a time-out is no failure: the count tells
        pollfd fd{h->Fd, POLLIN, 0};
        // A hang-up with input still waiting is no failure yet: the loop goes round and reads
        // those bytes first.
        if (::poll(&fd, 1, left) > 0 && (fd.revents & (POLLHUP | POLLERR)) && !(fd.revents & POLLIN))
            return Failed(h, ERROR_DEVICE_NOT_CONNECTED);
    }
    return 1;
}

FT_BOOL FT_W32_WriteFile(FT_HANDLE handle, void* buffer, FT_DWORD size, FT_DWORD* written, void*)
{
    *written = 0;
    tFakeHandle* h = Lookup(handle);
    if (!h)
        return 0;
    const FTTIMEOUTS& t = h->Timeouts;
    const auto deadline = Clock::now() + std::chrono::milliseconds(
                                             TotalMs(t.WriteTotalTimeoutMultiplier, t.WriteTotalTimeoutConstant, size));
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    while (*written < size) {
        const ssize_t n = ::write(h->Fd, bytes + *written, size - *written);
        if (n > 0) {
            *written += static_cast<FT_DWORD>(n);
            continue;
        }
        // Unlike in the read, a result of 0 is not an error here; the loop waits and tries again.
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return Failed(h, ERROR_DEVICE_NOT_CONNECTED);
        const int left = MsLeft(deadline);
        // As with the read, running out of time returns 1 with a short count, so callers have to
        // compare *written with size.
        if (left == 0)
            break;
        pollfd fd{h->Fd, POLLOUT, 0};
        ::poll(&fd, 1, left);
    }
    return 1;
}

FT_BOOL FT_W32_GetCommState(FT_HANDLE handle, FTDCB* dcb)
{
    tFakeHandle* h = Lookup(handle);
    if (!h)
        return 0;
    *dcb = h->Dcb;
    return 1;
}

FT_BOOL FT_W32_SetCommState(FT_HANDLE handle, FTDCB* dcb)
{
    tFakeHandle* h = Lookup(handle);
    if (!h)
        return 0;
    // A new handle's ByteSize is 0, so a state fetched with FT_W32_GetCommState and set back
    // unchanged is refused: the caller has to put 8 in first.
    if (dcb->BaudRate == 0 || dcb->ByteSize != 8)
        return Failed(h, 87);
    h->Dcb = *dcb;
    return 1;
}

FT_BOOL FT_W32_PurgeComm(FT_HANDLE handle, FT_DWORD flags)
{
    tFakeHandle* h = Lookup(handle);
    if (!h)
        return 0;
    // The two flags are tested separately, so one call can drop unread input, unsent output or
    // both.
    if (flags & d2xx::PURGE_RXCLEAR)
        ::tcflush(h->Fd, TCIFLUSH);
    if (flags & d2xx::PURGE_TXCLEAR)
        ::tcflush(h->Fd, TCOFLUSH);
    return 1;
}

FT_BOOL FT_W32_SetCommTimeouts(FT_HANDLE handle, FTTIMEOUTS* timeouts)
{
    tFakeHandle* h = Lookup(handle);
    if (!h)
        return 0;
    // Takes effect from the next read or write, which works out its deadline when it starts.
    h->Timeouts = *timeouts;
    return 1;
}

FT_BOOL FT_W32_GetCommTimeouts(FT_HANDLE handle, FTTIMEOUTS* timeouts)
{
    tFakeHandle* h = Lookup(handle);
    if (!h)
        return 0;
    *timeouts = h->Timeouts;
    return 1;
}

FT_BOOL FT_W32_EscapeCommFunction(FT_HANDLE handle, FT_DWORD)
{
    // The requested line change is ignored; the handle check is the whole effect.
    return Lookup(handle) ? 1 : 0;
}

FT_BOOL FT_W32_SetCommBreak(FT_HANDLE handle)
{
    return Lookup(handle) ? 1 : 0;
}

FT_BOOL FT_W32_ClearCommBreak(FT_HANDLE handle)
{
    return Lookup(handle) ? 1 : 0;
}

FT_STATUS FT_SetLatencyTimer(FT_HANDLE handle, std::uint8_t)
{
    // An FT_STATUS has the opposite sense to the FT_BOOL calls: success is FT_OK and a bad handle
    // gives 1.
    return Lookup(handle) ? d2xx::FT_OK : 1;
}

FT_STATUS FT_SetUSBParameters(FT_HANDLE handle, FT_DWORD, FT_DWORD)
{
    return Lookup(handle) ? d2xx::FT_OK : 1;
}

FT_BOOL FT_W32_GetCommModemStatus(FT_HANDLE handle, FT_DWORD* status)
{
    tFakeHandle* h = Lookup(handle);
    if (!h)
        return 0;
    *status = h->Carrier ? 0x80 : 0;
    return 1;
}

#ifndef FAKE_FTD2XX_PARTIAL
FT_DWORD FT_W32_GetLastError(FT_HANDLE handle)
{
    std::lock_guard lock(gLock);
    auto* h = static_cast<tFakeHandle*>(handle);
    // Does not go through Lookup, which would take gLock a second time and overwrite the very
    // error being asked for. After a failed open the invalid handle is not in the set, so the
    // caller gets gLastError.
    return gHandles.count(h) ? h->LastError : gLastError;
}
#endif

} // extern "C"
