/*
 * Runs one device's measurement on its own thread: it makes the start handshake, turns the
 * incoming bytes into frames and hands them over through a locked queue. Execute() picks the
 * transport; the serial and FTDI routes share RunPortLoop(), which goes on to PacketLoop() or
 * RawLoop(), while HID has its own handshake and HidLoop(). FLock guards the frames. FStateLock
 * guards FRunning and pairs with the condition variable that signals a stop or the end of the run.
 * The loops test FTerminated after blocking calls as well, so that a requested stop is not
 * reported as a device error.
 */
#include "device/MeasureThread.h"

#include "device/ByteText.h"
#include "device/Device.h"
#include "device/FTDILibrary.h"
#include "device/StreamFrame.h"
#include "services/AppBus.h"
#include "services/AppParams.h"
#include "services/LogFile.h"
#include "services/Numbers.h"

#include <chrono>
#include <climits>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using Clock = tCommPort::Clock;

// In packet mode the start answer must reach exactly this many bytes within its time-out; a
// shorter one ends the run as a failed start. Raw mode reads a single byte instead.
constexpr int START_ANSWER_SIZE = 39;
constexpr int START_READ_TIMEOUT_MS = 1000;
constexpr int FTDI_RAW_START_READ_TIMEOUT_MS = 100;
constexpr int PACKET_READ_TIMEOUT_MS = 1000;
constexpr int WRITE_TIMEOUT_MS = 500;
// The HID stream: fixed report ids, the start answer's wait, the frame of 100 ms at every speed
// and the longest wait for one report.
constexpr std::uint8_t HID_STREAM_SEND_ID = 2;
constexpr std::uint8_t HID_STREAM_RECV_ID = 1;
constexpr std::uint8_t HID_WHOLE_REPORT = 255;
constexpr int HID_START_READ_TIMEOUT_MS = 500;
constexpr int HID_FRAME_PERIOD_MS = 100;
constexpr int HID_FRAME_WAIT_MS = 10000;
// Raw reads failing this many times in a row are reported, and every further one again.
constexpr int REPORTED_FAILURES = 300;

bool LogEnabled()
{
    // PacketLoop() asks this before it builds the hex text, so a run without an open log does not
    // pay for a dump of each packet.
    return Log && Log->IsOpen();
}

QByteArray Bytes(const std::uint8_t* data, std::size_t count)
{
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(count));
}

long long MsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Like the GUI thread, the acquisition runs on the first processor and above normal priority;
// where the system refuses either, it runs as it is.
void PinAndRaise()
{
    // The processor is chosen from those the thread may already use, since processor 0 can be
    // outside that set. With processors 2 and 3 allowed, the loop passes 0 and 1, pins the thread
    // to 2 and stops.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (pthread_getaffinity_np(pthread_self(), sizeof allowed, &allowed) == 0) {
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (!CPU_ISSET(cpu, &allowed))
                continue;
            cpu_set_t first;
            CPU_ZERO(&first);
            CPU_SET(cpu, &first);
            pthread_setaffinity_np(pthread_self(), sizeof first, &first);
            break;
        }
    }
    // On Linux a thread id given with PRIO_PROCESS changes that one thread, so the rest of the
    // process keeps its priority. A negative nice value normally needs a privilege; the result is
    // ignored because the run works without it.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), -10);
}

} // namespace

QByteArray StartText(unsigned char channelMask)
{
    // The mask is written as a decimal number, not as a raw byte: sensor ports 0 and 2 give mask 5
    // and the text "START 5" with CR LF.
    return "START " + QByteArray::number(channelMask) + "\r\n";
}

tMeasureThread::tMeasureThread(const tMeasureSetup& setup)
    : FSetup(setup), FByBytes(FindCmdLineSwitch(QStringLiteral("START_BY_BYTES"))),
      FLogMeasure(FindCmdLineSwitch(QStringLiteral("LOG_MEASURE")))
{
}

tMeasureThread::~tMeasureThread()
{
    // The order matters: the thread uses the queue, the locks and the port until it ends, and
    // destroying a std::thread that is still joinable terminates the program. The queue is emptied
    // only after the join, when nothing can add to it.
    RequestStop();
    if (FThread.joinable())
        FThread.join();
    ClearQueue();
}

void tMeasureThread::Start()
{
    if (FThread.joinable())
        return;
    {
        // Set before the thread exists. If the thread set it itself, a Finished() or WaitFor()
        // called straight after Start() could see false and take the run as over.
        std::lock_guard lock(FStateLock);
        FRunning = true;
    }
    FThread = std::thread([this] { Execute(); });
}

void tMeasureThread::RequestStop() noexcept
{
    FTerminated = true;
    {
        // The empty locked block closes a gap. PauseUntil() tests FTerminated under this lock and
        // then sleeps; without the lock here, the notification could fall between the test and the
        // sleep and be lost, and the pause would last to its deadline.
        std::lock_guard lock(FStateLock);
    }
    FStateChanged.notify_all();
    // The condition variable wakes only PauseUntil() and WaitFor(). A thread blocked inside a port
    // or HID call has to be woken through that object, so the port and the HID device must outlive
    // this thread.
    if (FSetup.Port)
        FSetup.Port->Interrupt();
    if (FSetup.Hid)
        FSetup.Hid->Interrupt();
}

bool tMeasureThread::WaitFor(int timeoutMs)
{
    {
        std::unique_lock lock(FStateLock);
        // A negative time-out counts as 0 and makes this a plain poll. On false the thread is
        // still running and not joined, so the caller may wait again.
        if (!FStateChanged.wait_for(lock, std::chrono::milliseconds(std::max(timeoutMs, 0)), [this] { return !FRunning; }))
            return false;
    }
    // FRunning is cleared at the very end of Execute(), so this join waits only for the thread's
    // last few steps. The state lock is already released here.
    if (FThread.joinable())
        FThread.join();
    return true;
}

bool tMeasureThread::Finished()
{
    std::lock_guard lock(FStateLock);
    return !FRunning;
}

int tMeasureThread::GetPacketCount()
{
    std::lock_guard lock(FLock);
    return static_cast<int>(FPackets.size());
}

void tMeasureThread::GetPacket(tPacket& packet)
{
    std::lock_guard lock(FLock);
    // The caller's packet is emptied first, so an empty queue cannot leave an older frame in it to
    // be handled twice.
    packet = tPacket();
    if (FPackets.empty())
        return;
    packet = std::move(FPackets.front());
    FPackets.pop_front();
}

void tMeasureThread::ClearQueue()
{
    std::lock_guard lock(FLock);
    FPackets.clear();
}

void tMeasureThread::Deliver(tPacket&& packet)
{
    {
        // The frame is queued before the message goes out, so whoever reacts to the message finds
        // it. Posting outside the lock lets the receiver call GetPacket() without waiting for this
        // thread.
        std::lock_guard lock(FLock);
        FPackets.push_back(std::move(packet));
    }
    Post(WM_MEASURE_PACKET, FSetup.DeviceId);
}

void tMeasureThread::Post(int msg, int wParam)
{
    AppBus::Post(msg, wParam, 0);
}

void tMeasureThread::PauseUntil(Clock::time_point deadline)
{
    std::unique_lock lock(FStateLock);
    // The predicate covers both a stop requested before the wait began and a spurious wake-up,
    // which would otherwise end the pause early.
    FStateChanged.wait_until(lock, deadline, [this] { return FTerminated.load(); });
}

void tMeasureThread::Execute()
{
    // Frames of an earlier run never reach this one.
    ClearQueue();
    // An exception leaving a thread function would terminate the whole program. Catching
    // everything here also makes sure that the steps below run, so WaitFor() learns of the end
    // after a failure too.
    try {
        switch (FSetup.AccessType) {
        case ACCESS_FTDI:
            RunFtdi();
            break;
        case ACCESS_COM:
            RunCom();
            break;
        case ACCESS_HID:
            RunHid();
            break;
        default:
            LogWrite(QStringLiteral("tMeasureThread::Execute: Unknown device type"));
            break;
        }
    } catch (const std::exception& e) {
        LogWrite(QStringLiteral("tMeasureThread::Execute: ") + QString::fromLocal8Bit(e.what()));
    } catch (...) {
        LogWrite(QStringLiteral("tMeasureThread::Execute: unexpected failure"));
    }
    {
        std::lock_guard lock(FStateLock);
        FRunning = false;
    }
    FStateChanged.notify_all();
}

void tMeasureThread::RunCom()
{
    if (!FSetup.Port) {
        LogWrite(QStringLiteral("tMeasureThread::RunCom: the device has no open port"));
        return;
    }
    RunPortLoop(*FSetup.Port);
}

void tMeasureThread::RunFtdi()
{
    if (!GetFTDILibrary()->IsLoaded()) {
        LogWrite(QStringLiteral("??? Thread: Библиотека доступа через интерфейс FTDI не загружена!"));
        return;
    }
    if (!FSetup.Port) {
        LogWrite(QStringLiteral("tMeasureThread::RunFtdi: the device has no open port"));
        return;
    }
    // The FTDI port is the serial loop over the library's calls; its raw start answer is read
    // with the raw frame time-out.
    RunPortLoop(*FSetup.Port, FTDI_RAW_START_READ_TIMEOUT_MS);
}


void SendStreamPreamble(tCommPort& port)
{
    const std::uint8_t empty = 0x00;
    // The answer is awaited only if the byte went out. A silent device therefore delays the start
    // by the read time-out of 1000 ms, on top of the time the write took.
    if (port.Write(&empty, 1, WRITE_TIMEOUT_MS).Count == 1) {
        std::uint8_t scratch = 0;
        port.ReadExact(&scratch, 1, DeadlineAfter(START_READ_TIMEOUT_MS));
    }
}

bool WriteByteByByte(tCommPort& port, const QByteArray& text)
{
    for (const char c : text) {
        const auto byte = static_cast<std::uint8_t>(c);
        // Each byte gets its own write time-out of 500 ms, so the limit for the whole text grows
        // with its length. When a write fails, the bytes before it have already been sent.
        if (port.Write(&byte, 1, WRITE_TIMEOUT_MS).Count != 1)
            return false;
    }
    return true;
}

bool tMeasureThread::WriteStart(tCommPort& port, const QByteArray& text)
{
    if (FByBytes)
        return WriteByteByByte(port, text);
    const auto count = static_cast<std::size_t>(text.size());
    return port.Write(reinterpret_cast<const std::uint8_t*>(text.constData()), count, WRITE_TIMEOUT_MS).Count == count;
}

void tMeasureThread::RunPortLoop(tCommPort& port, int rawStartReadTimeoutMs)
{
    const bool raw = FSetup.Speed != 0;
    // The length is given because the request contains a zero byte; built from the plain C string,
    // the array would end after the 'S'.
    const QByteArray text = raw ? QByteArray("S\0", 2) : StartText(FSetup.ChannelMask);
    PinAndRaise();
    // Time-outs travel with every read here (start answer and packet frames 1000 ms, raw frames
    // d), so no port state needs setting now or putting back after the loop.
    if (!raw)
        SendStreamPreamble(port);
    // Purging comes after the preamble, to drop what is left of its answer, and before the start
    // request. Any later it could throw away the start answer itself.
    port.Purge(true, true);
    if (!WriteStart(port, text)) {
        if (FTerminated)
            return;
        LogWrite(QStringLiteral("SEND: start request not written: ") + port.LastError());
        Post(WM_MEASURE_SEND_ERROR, 0);
        return;
    }

    QByteArray answer(raw ? 1 : START_ANSWER_SIZE, '\0');
    const tIoResult first = port.ReadExact(reinterpret_cast<std::uint8_t*>(answer.data()),
                                           static_cast<std::size_t>(answer.size()),
                                           DeadlineAfter(raw ? rawStartReadTimeoutMs : START_READ_TIMEOUT_MS));
    if (FTerminated)
        return;
    // The raw start answer is one byte and must be 0. The packet-mode answer needs only its full
    // length here; its content is judged below through the size it announces.
    if (!first.Ok() || (raw && answer.at(0) != '\0')) {
        Post(WM_MEASURE_RECV_ERROR, 1);
        LogWrite(QStringLiteral("First read timeout :") + ByteChars(answer.left(static_cast<qsizetype>(first.Count))));
        return;
    }

    long long size = 0;
    int readTimeoutMs = PACKET_READ_TIMEOUT_MS;
    bool acceptable = false;
    if (!raw) {
        LogWrite(QStringLiteral("RECV START: ") + ByteChars(Trim(answer)));
        size = ParsePacketSize(answer);
        acceptable = PacketSizeAcceptable(static_cast<int>(size));
    } else {
        auto start = Clock::now();
        int current = 0;
        port.GetBaudRate(current);
        LogWrite(QStringLiteral("GetCommState: %1").arg(MsSince(start)));
        start = Clock::now();
        // The speed changes only now, because the request and its answer travel at the rate the
        // port was opened with. A refused change is logged and the run goes on with the line as it
        // is.
        if (!port.SetLine(FSetup.Speed))
            LogWrite(QStringLiteral("PORT: ") + port.LastError());
        LogWrite(QStringLiteral("SetCommState: %1").arg(MsSince(start)));
        readTimeoutMs = RawReadTimeoutMs(FSetup.Speed);
        // The raw frame size follows from the speed and the read time-out together, so the
        // time-out must be worked out first and the same value passed on to RawLoop().
        size = RawFrameSize(FSetup.Speed, readTimeoutMs);
        // The limit is compared while the size is still a long long. Only a size that passes is
        // narrowed to int, so a huge value cannot wrap into one that looks valid.
        acceptable = size <= MAX_FRAME_SIZE && RawSizeAcceptable(static_cast<int>(size));
        port.Purge(true, false);
    }
    if (!acceptable) {
        Post(WM_MEASURE_RECV_ERROR, 1);
        LogWrite(QStringLiteral("Invalid first response :") + ByteChars(answer));
        if (size != 0)
            LogWrite(QStringLiteral("Frame size %1 refused").arg(size));
        return;
    }
    if (raw)
        RawLoop(port, static_cast<int>(size), readTimeoutMs);
    else
        PacketLoop(port, static_cast<int>(size));
}

void tMeasureThread::PacketLoop(tCommPort& port, int size)
{
    while (!FTerminated) {
        tPacket packet;
        packet.Data.assign(static_cast<std::size_t>(size), 0);
        // One deadline covers the whole packet, however many pieces it arrives in. It is taken
        // before the read so that the pause after a fault can use up what is left of it.
        const auto deadline = DeadlineAfter(PACKET_READ_TIMEOUT_MS);
        const tIoResult r = port.ReadExact(packet.Data.data(), packet.Data.size(), deadline);
        if (r.Ok()) {
            if (LogEnabled()) {
                LogWrite(QStringLiteral("RECV PACKET :size=%1\r\n").arg(size) +
                         QString::fromLatin1(HexPairs(packet.Data.data(), packet.Data.size(), "", ' ')));
                LogWrite(QStringLiteral("\r\n"));
            }
            Deliver(std::move(packet));
            continue;
        }
        if (r.Status == tIoStatus::Interrupted && FTerminated) {
            // A stop is no read fault: the part-read frame goes unreported.
            LogWrite(QStringLiteral("Terminating..."));
            break;
        }
        LogWrite(QStringLiteral("RECV PACKET: ReadTimeout"));
        LogWrite(QStringLiteral("Invalid data recv :") + ByteChars(Bytes(packet.Data.data(), r.Count)));
        // Unlike raw mode, which tolerates a series of misses, packet mode reports each incomplete
        // packet at once. The part that did arrive is logged but not queued.
        Post(WM_MEASURE_RECV_ERROR, 2);
        if (r.Status != tIoStatus::Timeout) {
            LogWrite(QStringLiteral("PORT: ") + port.LastError());
            // A time-out has already used its full second. A read that fails after 20 ms pauses
            // for about 980 ms more, so a dead port gives roughly one error message a second and
            // not a flood.
            if (FSetup.WaitOutFailedReads)
                PauseUntil(deadline);
        }
    }
}

void tMeasureThread::RawLoop(tCommPort& port, int size, int readTimeoutMs)
{
    tRawFramer framer(size);
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(size));
    int failures = 0;
    while (!FTerminated) {
        // Copied before Next() is called, so the log can show the bytes kept from the previous
        // read in front of the new ones, as they stood when this read was made.
        const std::vector<std::uint8_t> carried = framer.Carry();
        const auto deadline = DeadlineAfter(readTimeoutMs);
        const tIoResult r = port.ReadUpTo(buffer.data(), framer.Room(), readTimeoutMs);
        // A stop cuts the read short; what had arrived is still a frame of the run.
        const bool stopping = r.Status == tIoStatus::Interrupted && FTerminated;
        const bool ok = r.Ok() || stopping;
        if (ok)
            LogRawRead(carried, buffer.data(), r.Count, size);
        else
            LogWrite(QStringLiteral("ReadTimeout"));
        tRawFrame frame = framer.Next(buffer.data(), r.Count);
        // Failed reads pass through the framer and end up here too, because the failure count and
        // the log of the partial data depend on it.
        FinishRawFrame(frame, ok, failures);
        if (ok)
            continue;
        if (FSetup.WaitOutFailedReads && r.Status != tIoStatus::Timeout) {
            LogWrite(QStringLiteral("PORT: ") + port.LastError());
            PauseUntil(deadline);
        }
    }
}

void tMeasureThread::LogRawRead(const std::vector<std::uint8_t>& carried, const std::uint8_t* data, std::size_t count,
                                int size)
{
    if (!FLogMeasure)
        return;
    const QByteArray bytes = Bytes(carried.data(), carried.size()) + Bytes(data, count);
    LogWrite(QStringLiteral("\r\ntransfer_size=%1\r\nfooter_size=%2\r\nsize=%3\r\n").arg(count).arg(carried.size()).arg(size) +
             QString::fromLatin1(HexPairs(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                          static_cast<std::size_t>(bytes.size()), "0x", ' ')) +
             QStringLiteral("\r\n"));
}

void tMeasureThread::FinishRawFrame(tRawFrame& frame, bool ok, int& failures)
{
    if (FLogMeasure && !frame.Carry.empty())
        LogWrite(QStringLiteral("_footer_size=%1\r\n").arg(frame.Carry.size()) +
                 QString::fromLatin1(HexPairs(frame.Carry.data(), frame.Carry.size(), "0x", '\0')) +
                 QStringLiteral("\r\n"));
    if (frame.Dropped > 0)
        LogWrite(QStringLiteral("Carry over: %1 bytes without an item end dropped").arg(frame.Dropped));
    if (ok) {
        // One good frame clears the count, so only an unbroken series is reported: 299 failures, a
        // good frame and 299 more post nothing, while the 300th failure in a row does.
        failures = 0;
        Deliver(tPacket{std::move(frame.Bytes)});
        return;
    }
    LogWrite(QStringLiteral("Invalid data recv :") +
             ByteChars(Bytes(frame.Bytes.data(), static_cast<std::size_t>(frame.DataCount))));
    // The count stops at INT_MAX, since overflowing a signed int is undefined behaviour. It stays
    // above the threshold there, so reporting goes on.
    if (failures < INT_MAX)
        ++failures;
    if (failures >= REPORTED_FAILURES)
        Post(WM_MEASURE_RECV_ERROR, 2);
}

void tMeasureThread::RunHid()
{
    PinAndRaise();
    tHidIo* hid = FSetup.Hid;
    if (!hid || !hid->IsOpen()) {
        LogWrite(QStringLiteral("MEASURE: Unable to get HID preparsed data."));
        Post(WM_MEASURE_RECV_ERROR, 1);
        return;
    }
    const int inputLength = hid->InputReportLength();
    const int outputLength = hid->OutputReportLength();
    // The start answer needs an id, a length and a status byte; the start request an id and 'S'.
    if (inputLength < 3 || outputLength < 2 || inputLength > MAX_HID_REPORT_LENGTH || outputLength > MAX_HID_REPORT_LENGTH) {
        LogWrite(QStringLiteral("Unable to get HID Device Capabilities"));
        Post(WM_MEASURE_RECV_ERROR, 1);
        return;
    }
    // The whole output report is sent, with zeros after the two bytes in use; a shorter write is
    // treated as a failure below.
    std::vector<std::uint8_t> output(static_cast<std::size_t>(outputLength), 0);
    std::vector<std::uint8_t> input(static_cast<std::size_t>(inputLength), 0);
    // The stream's report ids are fixed: 2 out, 1 in, whatever the settings say for requests.
    output[0] = HID_STREAM_SEND_ID;
    output[1] = 'S';
    LogWrite(QStringLiteral("SEND: start report "));
    const tIoResult written = hid->WriteReport(output.data(), output.size(), WRITE_TIMEOUT_MS);
    if (FTerminated && written.Status == tIoStatus::Interrupted)
        return;
    if (!written.Ok() || written.Count != output.size()) {
        LogWrite(IoErrorText("Write", written, hid->LastError()));
        Post(WM_MEASURE_SEND_ERROR, 0);
        return;
    }
    LogWrite(QStringLiteral("SEND: start report written."));

    const tIoResult first = hid->ReadReport(input.data(), input.size(), HID_START_READ_TIMEOUT_MS);
    if (FTerminated && first.Status == tIoStatus::Interrupted)
        return;
    if (!first.Ok())
        LogWrite(IoErrorText("Read", first, hid->LastError()));
    // After a failed read the count is taken as 0, so the test below rejects the start. A valid
    // answer fills the whole report and begins with 1, 1, 0: the report id, the length and the
    // status.
    const std::size_t received = first.Ok() ? first.Count : 0;
    if (received != input.size() || input[0] != HID_STREAM_RECV_ID || input[1] != 1 || input[2] != 0) {
        Post(WM_MEASURE_RECV_ERROR, 1);
        LogWrite(QStringLiteral("First read timeout :") + ByteChars(Bytes(input.data(), received)));
        LogWrite(QStringLiteral("ERR Tranferred: %1").arg(received));
        // Reading three bytes is within bounds even if nothing arrived, as the input length was
        // checked to be at least 3 and the buffer starts out zeroed.
        for (int i = 0; i < 3; ++i)
            LogWrite(QStringLiteral("ERR in[%1]: %2").arg(i).arg(input[static_cast<std::size_t>(i)]));
        return;
    }

    // The frame of 100 ms at every speed.
    const long long size = FSetup.Speed == 0 ? 0 : RawFrameSize(FSetup.Speed, HID_FRAME_PERIOD_MS);
    if (size > MAX_FRAME_SIZE || !RawSizeAcceptable(static_cast<int>(size))) {
        Post(WM_MEASURE_RECV_ERROR, 1);
        LogWrite(QStringLiteral("Invalid first response : Speed %1 gives frame size %2").arg(FSetup.Speed).arg(size));
        return;
    }
    HidLoop(*hid, static_cast<int>(size));
}

void tMeasureThread::HidLoop(tHidIo& hid, int size)
{
    tRawFramer framer(size);
    const std::size_t reportLength = static_cast<std::size_t>(hid.InputReportLength());
    // Two bytes go to the report id and the length byte. RunHid() has refused reports shorter than
    // 3 bytes, so this unsigned subtraction cannot wrap.
    const std::size_t maxPayload = reportLength - 2;
    std::vector<std::uint8_t> report(reportLength);
    int failures = 0;
    while (!FTerminated) {
        // A report that did not come must not leave the last one's bytes to be taken again.
        std::fill(report.begin(), report.end(), 0);
        // Taken before the read, so a pause fills up the frame period and does not add to it: a
        // failure after 5 ms waits about 95 ms more.
        const auto paced = DeadlineAfter(HID_FRAME_PERIOD_MS);
        const tIoResult r = hid.ReadReport(report.data(), report.size(), HID_FRAME_WAIT_MS);
        if (r.Status == tIoStatus::Interrupted) {
            // A stop: the frame is not made and the counter stays.
            LogWrite(QStringLiteral("Terminating..."));
            if (!FTerminated)
                PauseUntil(paced);
            continue;
        }
        if (!r.Ok())
            LogWrite(IoErrorText("Read", r, hid.LastError()));
        std::size_t length = 0;
        bool accepted = false;
        if (report[0] != HID_STREAM_RECV_ID) {
            LogWrite(QStringLiteral("First byte in report is 0x") +
                     QString::fromLatin1(HexPairs(report.data(), 1, "", '\0')));
        } else {
            // With 64-byte reports up to 62 bytes are payload. A length byte of 255 stands for all
            // 62, 10 means ten bytes and needs at least 12 received, and 63 is refused because the
            // report cannot hold it.
            length = report[1] == HID_WHOLE_REPORT ? maxPayload : report[1];
            if (length > maxPayload || 2 + length > r.Count)
                LogWrite(QStringLiteral("Report refused: length %1 beyond the report's %2 bytes").arg(length).arg(r.Count));
            else if (length > framer.Room())
                LogWrite(QStringLiteral("Too Many Data"));
            else
                accepted = r.Ok();
        }
        // A refused report gives the framer no bytes, but still counts as a failed frame. Accepted
        // data starts after the id and length bytes.
        const std::uint8_t* data = accepted ? report.data() + 2 : nullptr;
        const std::size_t count = accepted ? length : 0;
        const std::vector<std::uint8_t> carried = framer.Carry();
        if (accepted)
            LogRawRead(carried, data, count, size);
        else
            LogWrite(QStringLiteral("ReadTimeout"));
        tRawFrame frame = framer.Next(data, count);
        FinishRawFrame(frame, accepted, failures);
        // A device that fails at once (unplugged) is asked again only a frame period later.
        if (!accepted && r.Status == tIoStatus::Failed && FSetup.WaitOutFailedReads)
            PauseUntil(paced);
    }
}
