#pragma once
// Our own declarations of the part of the FTDI D2XX interface the device layer calls, written
// from the vendor's published programmer's guide. The library is never linked: FTDILibrary.h
// loads it at run time and resolves these entry points by name.
//
// The Linux build of the library uses 32-bit DWORD and ULONG and a pointer-sized handle, so a
// device-list node is 104 bytes on 64-bit systems (100 on 32-bit ones); nodes are always read
// as an array of the struct, never at raw byte offsets.
#include <cstddef>
#include <cstdint>

using FT_HANDLE = void*;
using FT_STATUS = std::uint32_t;
using FT_DWORD = std::uint32_t;
using FT_BOOL = int;

struct FT_DEVICE_LIST_INFO_NODE {
    std::uint32_t Flags;
    std::uint32_t Type;
    std::uint32_t ID;
    FT_DWORD LocId;
    char SerialNumber[16];
    char Description[64];
    FT_HANDLE ftHandle;
};
static_assert(offsetof(FT_DEVICE_LIST_INFO_NODE, LocId) == 12);
static_assert(offsetof(FT_DEVICE_LIST_INFO_NODE, ftHandle) == 96);
static_assert(sizeof(FT_DEVICE_LIST_INFO_NODE) == (sizeof(void*) == 8 ? 104 : 100));

// The Win32 DCB as the W32-style calls take it.
struct FTDCB {
    FT_DWORD DCBlength;
    FT_DWORD BaudRate;
    FT_DWORD fBinary : 1;
    FT_DWORD fParity : 1;
    FT_DWORD fOutxCtsFlow : 1;
    FT_DWORD fOutxDsrFlow : 1;
    FT_DWORD fDtrControl : 2;
    FT_DWORD fDsrSensitivity : 1;
    FT_DWORD fTXContinueOnXoff : 1;
    FT_DWORD fOutX : 1;
    FT_DWORD fInX : 1;
    FT_DWORD fErrorChar : 1;
    FT_DWORD fNull : 1;
    FT_DWORD fRtsControl : 2;
    FT_DWORD fAbortOnError : 1;
    FT_DWORD fDummy2 : 17;
    std::uint16_t wReserved;
    std::uint16_t XonLim;
    std::uint16_t XoffLim;
    std::uint8_t ByteSize;
    std::uint8_t Parity;
    std::uint8_t StopBits;
    char XonChar;
    char XoffChar;
    char ErrorChar;
    char EofChar;
    char EvtChar;
    std::uint16_t wReserved1;
};
static_assert(sizeof(FTDCB) == 28);

struct FTTIMEOUTS {
    FT_DWORD ReadIntervalTimeout;
    FT_DWORD ReadTotalTimeoutMultiplier;
    FT_DWORD ReadTotalTimeoutConstant;
    FT_DWORD WriteTotalTimeoutMultiplier;
    FT_DWORD WriteTotalTimeoutConstant;
};

namespace d2xx {
constexpr FT_STATUS FT_OK = 0;
constexpr FT_DWORD FT_OPEN_BY_LOCATION = 4;
constexpr FT_DWORD GENERIC_READ = 0x80000000u;
constexpr FT_DWORD GENERIC_WRITE = 0x40000000u;
constexpr FT_DWORD OPEN_EXISTING = 3;
constexpr FT_DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr FT_DWORD PURGE_TXABORT = 0x01;
constexpr FT_DWORD PURGE_RXABORT = 0x02;
constexpr FT_DWORD PURGE_TXCLEAR = 0x04;
constexpr FT_DWORD PURGE_RXCLEAR = 0x08;
constexpr FT_DWORD SETRTS = 3;
constexpr FT_DWORD CLRRTS = 4;
constexpr FT_DWORD RTS_CONTROL_ENABLE = 1;
constexpr std::uint8_t NOPARITY = 0;
constexpr std::uint8_t ONESTOPBIT = 0;
// What FT_W32_CreateFile gives for a device it could not open.
inline FT_HANDLE InvalidHandle() { return reinterpret_cast<FT_HANDLE>(~std::uintptr_t(0)); }
} // namespace d2xx

// The entry points, in the order the library is resolved.
using PFT_CreateDeviceInfoList = FT_STATUS (*)(FT_DWORD* numDevs);
using PFT_GetDeviceInfoList = FT_STATUS (*)(FT_DEVICE_LIST_INFO_NODE* dest, FT_DWORD* numDevs);
using PFT_W32_ReadFile = FT_BOOL (*)(FT_HANDLE, void* buffer, FT_DWORD size, FT_DWORD* returned, void* overlapped);
using PFT_W32_WriteFile = FT_BOOL (*)(FT_HANDLE, void* buffer, FT_DWORD size, FT_DWORD* written, void* overlapped);
using PFT_W32_CreateFile = FT_HANDLE (*)(const char* name, FT_DWORD access, FT_DWORD shareMode, void* security,
                                        FT_DWORD create, FT_DWORD attrsAndFlags, void* templateFile);
using PFT_W32_GetCommState = FT_BOOL (*)(FT_HANDLE, FTDCB*);
using PFT_W32_SetCommState = FT_BOOL (*)(FT_HANDLE, FTDCB*);
using PFT_W32_PurgeComm = FT_BOOL (*)(FT_HANDLE, FT_DWORD flags);
using PFT_W32_SetCommTimeouts = FT_BOOL (*)(FT_HANDLE, FTTIMEOUTS*);
using PFT_W32_GetCommTimeouts = FT_BOOL (*)(FT_HANDLE, FTTIMEOUTS*);
using PFT_W32_CloseHandle = FT_BOOL (*)(FT_HANDLE);
using PFT_W32_EscapeCommFunction = FT_BOOL (*)(FT_HANDLE, FT_DWORD function);
using PFT_W32_SetCommBreak = FT_BOOL (*)(FT_HANDLE);
using PFT_W32_ClearCommBreak = FT_BOOL (*)(FT_HANDLE);
using PFT_SetLatencyTimer = FT_STATUS (*)(FT_HANDLE, std::uint8_t latency);
using PFT_SetUSBParameters = FT_STATUS (*)(FT_HANDLE, FT_DWORD inTransferSize, FT_DWORD outTransferSize);
using PFT_W32_GetCommModemStatus = FT_BOOL (*)(FT_HANDLE, FT_DWORD* modemStatus);
using PFT_W32_GetLastError = FT_DWORD (*)(FT_HANDLE);
