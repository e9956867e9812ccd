#pragma once
// Helpers of the simulated-hub tests: a clock-stepping driver for the engine, a small decoder
// of the decimal stream written from its description, and a raw client of a pty.

#include "hubsim/HubEngine.h"

#include <QByteArray>
#include <QString>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <utility>
#include <vector>

namespace hubsim::test {

// Drives an engine on a hand-stepped clock.
struct tDriver {
    tHubEngine Engine;
    int64_t Now = 0;

    explicit tDriver(const tHubConfig& config = MakeConfig({"Q717"})) : Engine(config) {}

    // Writes the request, lets waitMs pass and returns what came out meanwhile.
    QByteArray Ask(const QByteArray& request, int64_t waitMs = 0)
    {
        Engine.Input(request, Now);
        return Pass(waitMs);
    }
    QByteArray Pass(int64_t ms)
    {
        Now += ms;
        return Engine.TakeOutput(Now);
    }
    // Relays `command` to the sensor on `port` and returns the whole answer.
    QByteArray Connect(const QByteArray& command, int port = 0)
    {
        return Ask("CONNECT " + QByteArray::number(port) + ' ' + QByteArray::number(command.size()) + ' ' + command + '\0');
    }
    // The value of a relayed query: the text after the 39-byte status and its length byte.
    QByteArray ConnectValue(const QByteArray& command, int port = 0)
    {
        const QByteArray answer = Connect(command, port);
        QByteArray value = answer.mid(40, answer.size() > 39 ? uint8_t(answer[39]) : 0);
        while (!value.isEmpty() && uint8_t(value.back()) <= 0x20)
            value.chop(1);
        while (!value.isEmpty() && uint8_t(value.front()) <= 0x20)
            value.remove(0, 1);
        return value;
    }
};

inline QByteArray Req(const char* text)
{
    return QByteArray(text) + '\0';
}

// Decimal stream: (channel, value) per number, as the receiving windows read it.
struct tDecoded {
    std::vector<std::pair<int, double>> Values;
    int Unplugged = 0;
};

inline tDecoded DecodeDecimal(const QByteArray& bytes, int channel = 0)
{
    tDecoded out;
    bool negative = false, point = false, any = false;
    long long integer = 0, fraction = 0, scale = 1;
    const auto reset = [&] {
        negative = point = any = false;
        integer = fraction = 0;
        scale = 1;
    };
    const auto symbol = [&](int s) -> bool {   // true: stop reading this byte
        if (s <= 9) {
            if (point) {
                fraction = fraction * 10 + s;
                scale *= 10;
            } else {
                integer = integer * 10 + s;
            }
            any = true;
        } else if (s == 0xA) {
            negative = true;
        } else if (s == 0xE) {
            negative = false;
        } else if (s == 0xB) {
            point = true;
        } else if (s == 0xC) {
            const double v = double(integer) + double(fraction) / double(scale);
            out.Values.emplace_back(channel, negative ? -v : v);
            reset();
            return true;
        }
        return false;
    };
    for (char c : bytes) {
        const uint8_t b = uint8_t(c);
        if (b == 0xF6) {
            ++out.Unplugged;
            continue;
        }
        if (b == 0xF7)
            break;
        if (b >= 0xF0)
            continue;
        if (b >= 0xD0 && b <= 0xDF) {
            channel = b & 0x0F;
            reset();
            continue;
        }
        if (!symbol(b >> 4))
            symbol(b & 0x0F);
    }
    return out;
}

// The data bytes of one port in a packet-mode frame (between its marker and the next marker,
// the fill or the end).
inline QByteArray PortData(const QByteArray& frame, int port)
{
    QByteArray data;
    bool inside = false;
    for (qsizetype i = 2; i + 1 < frame.size(); ++i) {
        const uint8_t b = uint8_t(frame[i]);
        if (b == 0xF7)
            break;
        if (b >= 0xF0 && b <= 0xF3) {
            inside = (b - 0xF0) == port;
            continue;
        }
        if (inside)
            data.append(char(b));
    }
    return data;
}

// A program's side of the pty: opened raw, exact-count reads against a deadline.
class tPtyClient {
public:
    explicit tPtyClient(const QString& path)
    {
        FFd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (FFd >= 0) {
            termios tio{};
            ::tcgetattr(FFd, &tio);
            ::cfmakeraw(&tio);
            ::tcsetattr(FFd, TCSANOW, &tio);
        }
    }
    ~tPtyClient()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    bool IsOpen() const { return FFd >= 0; }
    bool Write(const QByteArray& bytes)
    {
        return ::write(FFd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    }
    void Purge() { ::tcflush(FFd, TCIOFLUSH); }
    QByteArray Read(qsizetype count, int timeoutMs)
    {
        QByteArray out;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (out.size() < count) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now()).count();
            if (left <= 0)
                break;
            pollfd fd{FFd, POLLIN, 0};
            if (::poll(&fd, 1, int(left)) <= 0)
                continue;
            char buffer[4096];
            const ssize_t n = ::read(FFd, buffer, size_t(std::min<qsizetype>(count - out.size(), sizeof buffer)));
            if (n > 0)
                out.append(buffer, n);
        }
        return out;
    }

private:
    int FFd = -1;
};

} // namespace hubsim::test
