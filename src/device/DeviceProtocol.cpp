// The link protocol of tDevice: the requests above the transport step, in their hub and
// direct-sensor forms.
#include "device/Device.h"

#include "platform/Exception.h"
#include "services/LogFile.h"
#include "services/Numbers.h"

#include <algorithm>

namespace {

constexpr int ANSWER_SIZE = 39;
constexpr int LIST_RECORD = 39;
// The ID request carries its port as one character '0' + port.
constexpr int MAX_ID_PORT = 9;
// A raw request asks for no more than this; a larger count is a caller's fault, not an answer.
constexpr int MAX_REQUEST_REPLY = 1 << 20;

QByteArray Number(int value)
{
    return QByteArray::number(value);
}

} // namespace

QByteArray PadAnswer(QByteArray text)
{
    if (text.size() < ANSWER_SIZE)
        text.append(ANSWER_SIZE - text.size(), ' ');
    return text;
}

QByteArray DirectErrorText(const char* word, int status)
{
    QByteArray text = QByteArray(word) + ": Error #";
    if (status < 0)
        text += "14";
    else
        text += "18(" + QByteArray::number(status).rightJustified(3, '0') + ')';
    return PadAnswer(text);
}

bool tDevice::SendText(const QByteArray& text, int timeoutMs, int readLength, QByteArray& answer)
{
    QByteArray request = text;
    request.append('\0');
    answer = QByteArray(std::max(readLength, 0), '\0');
    return SendRequest(reinterpret_cast<const std::uint8_t*>(request.constData()), static_cast<unsigned>(request.size()),
                       timeoutMs, static_cast<unsigned>(answer.size()), reinterpret_cast<std::uint8_t*>(answer.data()));
}

bool tDevice::Receive(int readLength, int timeoutMs, QByteArray& answer)
{
    answer = QByteArray(std::max(readLength, 0), '\0');
    if (answer.isEmpty())
        return true;
    return SendRequest(nullptr, 0, timeoutMs, static_cast<unsigned>(answer.size()),
                       reinterpret_cast<std::uint8_t*>(answer.data()));
}

int tDevice::SendForStatus(const QByteArray& text, int timeoutMs)
{
    QByteArray status;
    if (!SendText(text, timeoutMs, 1, status))
        return -1;
    return static_cast<unsigned char>(status[0]);
}

bool tDevice::FallsSilent()
{
    QByteArray more;
    return !Receive(1, LINE_QUIET_MS, more);
}

tDevice::tIdentity tDevice::AskIdentity(QByteArray& answer, bool tellNotSent, bool lastAsk)
{
    // A hub answers with its text, a directly attached sensor with a status byte first.
    const int first = FHub ? ANSWER_SIZE : 1;
    if (tellNotSent) {
        if (!SendText(FHub ? "INFO" : "I", 500, 0, answer))
            return tIdentity::NotSent;
        if (!Receive(first, 500, answer))
            return tIdentity::NotAnswered;
    } else if (!SendText(FHub ? "INFO" : "I", 500, first, answer)) {
        return tIdentity::NotAnswered;
    }
    if (!FHub) {
        // A refusal is one status byte and silence; a sensor left streaming sends on, however
        // slowly, and its first byte only looks like one. Before the last asking the sensor is
        // stopped anyway (Identify), so only then is the silence waited for.
        if (answer.at(0) != 0)
            return !lastAsk || FallsSilent() ? tIdentity::Refused : tIdentity::Garbled;
        if (!Receive(ANSWER_SIZE, 1000, answer))
            return tIdentity::NotAnswered;
    }
    if (!IsIdentification(answer))
        return tIdentity::Garbled;
    if (IsUsualIdentification(answer, FHub))
        return tIdentity::Identified;
    // An answer of an unusual form is a device's own when the device falls silent after it.
    return FallsSilent() ? tIdentity::Identified : tIdentity::Garbled;
}

tDevice::tIdentity tDevice::Identify(QByteArray& answer, bool tellNotSent)
{
    const tIdentity first = AskIdentity(answer, tellNotSent, false);
    if (first == tIdentity::Identified || first == tIdentity::NotSent)
        return first;
    // A hub that sends nothing is not streaming. A directly attached sensor may be: one that
    // streams slowly sends a byte every few hundred milliseconds, so its answer to the request may
    // be a stream byte that looks like a refusal, or nothing yet.
    if (first == tIdentity::NotAnswered && FHub)
        return first;
    // A device left streaming (a run whose stop got lost, a program that ended mid-run) answers
    // with its stream and takes no request but the stop: stopped and drained, it is asked again,
    // and that answer counts.
    const char* what = first == tIdentity::Refused       ? "refused"
                       : first == tIdentity::NotAnswered ? "did not answer"
                                                         : "answered no identification";
    LogWrite(QStringLiteral("INFO: %1 %2; sending the stop request and asking again").arg(FId, QLatin1String(what)));
    Stop();
    return AskIdentity(answer, tellNotSent, true);
}

bool tDevice::GetInfo(tDeviceInfo& info)
{
    FName.clear();
    QByteArray answer;
    if (Identify(answer, false) != tIdentity::Identified)
        return false;
    // A directly attached sensor has its one port whatever its answer says.
    ParseInfoAnswer(answer, info, FHub);
    FPortCount = info.PortCount;
    FSpeed = StrToIntDef(info.Speed, 0);
    FName = info.Name;
    return true;
}

bool tDevice::GetList(const tDeviceInfo& info, std::map<unsigned char, tInfo>& list)
{
    if (FHub)
        return GetListHub(info, list);
    tDeviceInfo own;
    if (!GetInfo(own))
        return false;
    static_cast<tInfoFields&>(list[0]) = own;
    return true;
}

bool tDevice::GetListHub(const tDeviceInfo& info, std::map<unsigned char, tInfo>& list)
{
    const int count = info.PortCount;
    // One record per port the device reported, however many that is.
    QByteArray records;
    if (!SendText("LIST", count * 500, count * LIST_RECORD, records))
        return false;
    for (int i = 0; i < count; ++i) {
        tInfo& port = list[static_cast<unsigned char>(i)];
        port.Name = Trim(records.mid(i * LIST_RECORD + 2, LIST_RECORD - 2));
        if (port.Name == "NULL" || port.Name == "ERROR")
            continue;
        if (i > MAX_ID_PORT) {
            LogWrite(QStringLiteral("LIST: port %1 cannot be asked for its ID, marked ERROR").arg(i));
            port.Name = "ERROR";
            continue;
        }
        QByteArray answer;
        if (!SendText("ID " + QByteArray(1, char('0' + i)), 500, ANSWER_SIZE, answer))
            return false;
        ParseInfoAnswer(answer, port);
    }
    return true;
}

bool tDevice::Reset()
{
    if (!FHub)
        return SendForStatus("R", 1000) == 0;
    QByteArray answer;
    return SendText("RESET", 6000, ANSWER_SIZE, answer) && answer.startsWith("RESET: Ok.");
}

bool tDevice::SetFreq(int port, int value)
{
    if (!FHub)
        return SendForStatus("F " + Number(value), 500) == 0;
    QByteArray answer;
    return SendText("FREQ " + Number(port) + ' ' + Number(value), 500, ANSWER_SIZE, answer) &&
           answer.startsWith("FREQ: Ok.");
}

bool tDevice::ReadReply(int replyMode, int timeoutMs, QByteArray& reply)
{
    if (replyMode > 0) {
        QByteArray area;
        if (!Receive(replyMode + 1, timeoutMs, area))
            return false;
        // A length above the room asked for yields the bytes that were read.
        const int length = std::min<int>(static_cast<unsigned char>(area[0]), replyMode);
        reply = area.mid(1, length);
        return true;
    }
    QByteArray length;
    if (!Receive(1, timeoutMs, length))
        return false;
    QByteArray data;
    if (!Receive(static_cast<unsigned char>(length[0]), timeoutMs, data))
        return false;
    reply = data;
    return true;
}

bool tDevice::Connect(int port, const QByteArray& command, QByteArray& reply, int replyMode)
{
    const QByteArray body = Number(static_cast<int>(command.size())) + ' ' + command;
    if (FHub) {
        QByteArray answer;
        if (!SendText("CONNECT " + Number(port) + ' ' + body, 200, ANSWER_SIZE, answer))
            return false;
        reply = answer;
        if (Trim(answer) != "CONNECT: Ok.")
            return false;
        if (replyMode == 0)
            return true;
        return ReadReply(replyMode, 600, reply);
    }
    const int status = SendForStatus("C " + body, 1000);
    if (status < 0) {
        reply = DirectErrorText("CONNECT", -1);
        return false;
    }
    if (status != 0) {
        // The caller sees the failure in the reply's beginning "CONNECT: Error".
        reply = DirectErrorText("CONNECT", status);
        return true;
    }
    reply = PadAnswer("CONNECT: Ok.");
    // Mode 0 still gets a length byte (0 expected); any bytes it announces are read, so the
    // link stays in step.
    return ReadReply(replyMode == 0 ? -1 : replyMode, 1000, reply);
}

tDeviceAnswer tDevice::CheckAnswers()
{
    if (FThread) {
        // The port belongs to the measurement thread.
        LogWrite(QStringLiteral("CheckAnswers: the device is measuring"));
        return tDeviceAnswer::NotSent;
    }
    QByteArray answer;
    // Sent and read as two steps, so that a request that never went out is told apart from one
    // that got no answer.
    switch (Identify(answer, true)) {
    case tIdentity::NotSent:
        return tDeviceAnswer::NotSent;
    case tIdentity::Identified:
    // A refusal is an answer too: the sensor is there.
    case tIdentity::Refused:
        return tDeviceAnswer::Answered;
    default:
        return tDeviceAnswer::NotAnswered;
    }
}

QString tDevice::Test()
{
    if (!FHub)
        throw Exception(QStringLiteral("Тестирование не поддерживается данным устройством."));
    QByteArray answer;
    if (!SendText("TEST", 1000, 256, answer))
        return QStringLiteral("Send \"TEST\" failed.");
    QString report;
    for (int i = 255; i >= 0; --i) {
        const int got = static_cast<unsigned char>(answer[i]);
        if (got != i)
            report += QStringLiteral("Ожидалось: %1 Получено: %2\r\n").arg(i).arg(got);
    }
    return report;
}

bool tDevice::Boot(int address, const QByteArray& data, QByteArray& reply)
{
    const QByteArray args = Number(address) + ' ' + data;
    if (FHub) {
        QByteArray answer;
        if (!SendText("BOOT " + args, 1500, ANSWER_SIZE, answer)) {
            reply = "BOOT Failed.";
            return false;
        }
        reply = answer;
        return Trim(answer) == "BOOT: Ok.";
    }
    const int status = SendForStatus("B " + args, 1500);
    if (status != 0) {
        reply = DirectErrorText("BOOT", status);
        return false;
    }
    reply = PadAnswer("BOOT: Ok.");
    return true;
}

void tDevice::SetSerialNumber(const QByteArray& serial)
{
    QByteArray text = "N 00000000";
    if (serial.size() >= 8)
        text.replace(2, 8, serial.left(8));
    else
        text.replace(text.size() - serial.size(), serial.size(), serial);
    QByteArray answer;
    SendText(text, 500, 1, answer);
}

bool tDevice::Request(const QByteArray& text, int replyLength, int timeoutMs, QByteArray& reply)
{
    if (replyLength < 0 || replyLength > MAX_REQUEST_REPLY) {
        LogWrite(QStringLiteral("Request: reply length %1 refused").arg(replyLength));
        return false;
    }
    QByteArray answer;
    const bool ok = text.isEmpty() ? Receive(replyLength, timeoutMs, answer)
                                   : SendText(text, timeoutMs, replyLength, answer);
    if (ok)
        reply = answer;
    return ok;
}
