#include "platform/SerialPort.h"

#include "platform/SystemError.h"

#include <QFile>

// termios2 and BOTHER come from the kernel's headers; glibc's <termios.h> must stay out of this
// unit, its struct termios clashes with the kernel's.
#include <asm/termbits.h>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// A line that passes every byte as it is: no echo, no translation, no flow control, no signals.
// Reads are driven by poll(); a read that finds nothing says so at once.
void MakeRaw(struct termios2& tio)
{
    tio.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | INPCK);
    tio.c_oflag &= ~OPOST;
    tio.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
}

// The errors a port without the asked-for line gives (a pseudo-terminal has no modem lines).
bool NoSuchLine(int error)
{
    return error == ENOTTY || error == EINVAL;
}

} // namespace

tSerialPort::tSerialPort() = default;

tSerialPort::~tSerialPort()
{
    Close();
}

bool tSerialPort::Fail(int error)
{
    FLastError = SystemErrorText(error);
    return false;
}

bool tSerialPort::Open(const QString& path)
{
    Close();
    FName = path;
    if (!FWake.Valid())
        return Fail(EMFILE);
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return Fail(errno);
    struct termios2 tio {};
    if (::ioctl(fd, TCGETS2, &tio) != 0) {
        const int error = errno;
        ::close(fd);
        return Fail(error);
    }
    // Another program (or another device object) holding the port must not share it: the lock
    // covers privileged users too, for whom TIOCEXCL is no barrier.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno == EWOULDBLOCK ? EBUSY : errno;
        ::close(fd);
        return Fail(error);
    }
    ::ioctl(fd, TIOCEXCL);
    // Raw from the start, speed untouched: a device may talk during the settle time before the
    // line is set up, and a terminal's default mode would echo that back to it.
    MakeRaw(tio);
    if (::ioctl(fd, TCSETS2, &tio) != 0) {
        const int error = errno;
        ::ioctl(fd, TIOCNXCL);
        ::close(fd);
        return Fail(error);
    }
    FFd = fd;
    FLastError.clear();
    return true;
}

void tSerialPort::Close() noexcept
{
    if (FFd < 0)
        return;
    // The exclusive flag belongs to the terminal, not to this descriptor: leave it clear so the
    // port can be opened again (a pseudo-terminal's other side may keep the terminal alive).
    ::ioctl(FFd, TIOCNXCL);
    ::close(FFd);
    FFd = -1;
}

bool tSerialPort::ModemLines(unsigned long request, int bits)
{
    if (FFd < 0)
        return Fail(EBADF);
    if (::ioctl(FFd, request, &bits) == 0 || NoSuchLine(errno))
        return true;
    return Fail(errno);
}

bool tSerialPort::SetRts(bool on)
{
    return ModemLines(on ? TIOCMBIS : TIOCMBIC, TIOCM_RTS);
}

bool tSerialPort::SetBreak(bool on)
{
    if (FFd < 0)
        return Fail(EBADF);
    if (::ioctl(FFd, on ? TIOCSBRK : TIOCCBRK) == 0 || NoSuchLine(errno))
        return true;
    return Fail(errno);
}

bool tSerialPort::GetModemStatus(unsigned& status)
{
    status = 0;
    if (FFd < 0)
        return Fail(EBADF);
    int bits = 0;
    if (::ioctl(FFd, TIOCMGET, &bits) != 0)
        return NoSuchLine(errno) ? true : Fail(errno);
    if (bits & TIOCM_CTS)
        status |= MS_CTS_ON;
    if (bits & TIOCM_DSR)
        status |= MS_DSR_ON;
    if (bits & TIOCM_RNG)
        status |= MS_RING_ON;
    if (bits & TIOCM_CAR)
        status |= MS_RLSD_ON;
    return true;
}

bool tSerialPort::SetLine(int baudRate)
{
    if (FFd < 0)
        return Fail(EBADF);
    if (baudRate <= 0)
        return Fail(EINVAL);
    struct termios2 tio {};
    if (::ioctl(FFd, TCGETS2, &tio) != 0)
        return Fail(errno);
    MakeRaw(tio);
    tio.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    tio.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    tio.c_ispeed = static_cast<speed_t>(baudRate);
    tio.c_ospeed = static_cast<speed_t>(baudRate);
    if (::ioctl(FFd, TCSETS2, &tio) != 0)
        return Fail(errno);
    return SetRts(true);
}

bool tSerialPort::GetBaudRate(int& baudRate)
{
    baudRate = 0;
    if (FFd < 0)
        return Fail(EBADF);
    struct termios2 tio {};
    if (::ioctl(FFd, TCGETS2, &tio) != 0)
        return Fail(errno);
    baudRate = static_cast<int>(tio.c_ospeed);
    return true;
}

bool tSerialPort::Purge(bool receive, bool transmit)
{
    if (FFd < 0)
        return Fail(EBADF);
    if (!receive && !transmit)
        return true;
    const int which = receive && transmit ? TCIOFLUSH : receive ? TCIFLUSH : TCOFLUSH;
    if (::ioctl(FFd, TCFLSH, which) != 0)
        return Fail(errno);
    return true;
}

tIoStatus tSerialPort::WaitFor(short events, Clock::time_point deadline)
{
    int error = 0;
    const tIoStatus status = FWake.Wait(FFd, events, deadline, error);
    if (status == tIoStatus::Failed)
        Fail(error);
    return status;
}

tIoResult tSerialPort::Read(std::uint8_t* data, std::size_t count, Clock::time_point deadline)
{
    tIoResult result;
    if (FFd < 0) {
        Fail(EBADF);
        result.Status = tIoStatus::Failed;
        return result;
    }
    while (result.Count < count) {
        if (FWake.Raised()) {
            result.Status = tIoStatus::Interrupted;
            return result;
        }
        const ssize_t n = ::read(FFd, data + result.Count, count - result.Count);
        if (n > 0) {
            result.Count += static_cast<std::size_t>(n);
            continue;
        }
        if (n == 0) {
            // With VMIN 1 and no blocking, only a hung-up terminal reads as end of file.
            Fail(EIO);
            result.Status = tIoStatus::Failed;
            return result;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN) {
            Fail(errno);
            result.Status = tIoStatus::Failed;
            return result;
        }
        const tIoStatus waited = WaitFor(POLLIN, deadline);
        if (waited != tIoStatus::Ok) {
            result.Status = waited;
            return result;
        }
    }
    return result;
}

tIoResult tSerialPort::ReadExact(std::uint8_t* data, std::size_t count, Clock::time_point deadline)
{
    return Read(data, count, deadline);
}

tIoResult tSerialPort::ReadUpTo(std::uint8_t* data, std::size_t count, int timeoutMs)
{
    tIoResult result = Read(data, count, DeadlineAfter(timeoutMs));
    if (result.Status == tIoStatus::Timeout)
        result.Status = tIoStatus::Ok;
    return result;
}

tIoResult tSerialPort::Write(const std::uint8_t* data, std::size_t count, int timeoutMs)
{
    tIoResult result;
    if (FFd < 0) {
        Fail(EBADF);
        result.Status = tIoStatus::Failed;
        return result;
    }
    const auto deadline = DeadlineAfter(timeoutMs);
    while (result.Count < count) {
        if (FWake.Raised()) {
            result.Status = tIoStatus::Interrupted;
            return result;
        }
        const ssize_t n = ::write(FFd, data + result.Count, count - result.Count);
        if (n > 0) {
            result.Count += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN) {
            Fail(errno);
            result.Status = tIoStatus::Failed;
            return result;
        }
        const tIoStatus waited = WaitFor(POLLOUT, deadline);
        if (waited != tIoStatus::Ok) {
            result.Status = waited;
            return result;
        }
    }
    return result;
}

void tSerialPort::Interrupt() noexcept
{
    FWake.Raise();
}

void tSerialPort::ClearInterrupt() noexcept
{
    FWake.Clear();
}
