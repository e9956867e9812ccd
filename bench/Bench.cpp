// Side-by-side cost ratios of the hot paths: decoding, frame splitting, the chart, table loading and
// the firmware reader's passing of padding.
// Absolute times say little on a shared machine; what is reported is how one case costs against
// another measured in the same run, repetitions interleaved at random.
#include "LiveRun.h"
#include "device/Firmware.h"
#include "main/FrameSplit.h"
#include "main/MeasureRun.h"
#include "platform/MemTable.h"
#include "platform/chart/Plot.h"
#include "services/Application.h"
#include "services/FormatFloat.h"
#include "windows/StreamDecoders.h"
#include "windows/TableFM.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// The two raw frame sizes a hub sends: a full one at the fastest rate and a slow one.
constexpr size_t kBigBlock = 38707;
constexpr size_t kSmallBlock = 403;
constexpr double kPeriodS = 0.001; // chart points one millisecond apart
// At one point per millisecond this is an hour of data; the small series, a tenth of it, is six
// minutes.
constexpr int kBigSeries = 3600000;
constexpr int kSmallSeries = 360000;
constexpr int kBlockPoints = 50; // what 50 ms of a 1-kHz sensor adds

// Numbers of the form dd.dd, three bytes each (digit nibbles, point, end), then fillers.
std::vector<uint8_t> DecimalBlock(size_t size)
{
    std::vector<uint8_t> out;
    out.reserve(size);
    // Stepping by 7919, which shares no factor with 10000, goes through all four-digit values
    // before one repeats. For k = 1 the value is 7919 and the bytes are 0x79 0xB1 0x9C, read as
    // 79.19. The loop stops when fewer than three bytes are left, so no number is cut in half.
    for (unsigned k = 0; out.size() + 3 <= size; ++k) {
        const unsigned v = (k * 7919u) % 10000u;
        out.push_back(uint8_t((v / 1000) << 4 | (v / 100 % 10)));
        out.push_back(uint8_t(0xB0 | (v / 10 % 10)));
        out.push_back(uint8_t((v % 10) << 4 | 0x0C));
    }
    // Both block sizes leave a remainder of one after division by three, so one filler ends each:
    // 403 bytes hold 134 numbers and 38707 hold 12902.
    out.resize(size, 0xF4);
    return out;
}

// Data bytes of the bit stream: bits 2 and 3 set, the level and pair bits varying.
std::vector<uint8_t> BitBlock(size_t size)
{
    std::vector<uint8_t> out(size);
    // Bits 11 to 13 of the product land in bits 4 to 6, which spreads the levels without a random
    // generator and gives the same block in each run. The first three bytes are 0x0C, 0x7C and
    // 0x6C; bit 7 stays clear throughout.
    for (size_t i = 0; i < size; ++i)
        out[i] = uint8_t(0x0C | ((i * 2654435761u >> 7) & 0x70));
    return out;
}

// A frame carrying `block` for port 0.
std::vector<uint8_t> Frame(const std::vector<uint8_t>& block)
{
    std::vector<uint8_t> frame;
    // The five extra bytes are the three before the block and the two after it. None of the bytes
    // that DecimalBlock or BitBlock produce equals one of these five, so the block cannot be taken
    // for a frame's edge.
    frame.reserve(block.size() + 5);
    frame.push_back(0xFE);
    frame.push_back(0x01);
    frame.push_back(0xF0);
    frame.insert(frame.end(), block.begin(), block.end());
    frame.push_back(0xF7);
    frame.push_back(0xFF);
    return frame;
}

// All four blocks are built at the first call and live to the end of the process, so callers may
// keep the reference. The benchmarks fetch their block before the timed loop, which keeps the
// building off the clock.
const std::vector<uint8_t>& Block(bool big, bool decimal)
{
    static const std::vector<uint8_t> blocks[2][2] = {{BitBlock(kSmallBlock), DecimalBlock(kSmallBlock)},
                                                      {BitBlock(kBigBlock), DecimalBlock(kBigBlock)}};
    return blocks[big][decimal];
}

// --- Decoders ---------------------------------------------------------------------------------

void Decimal(benchmark::State& state, bool big)
{
    // Registered under two names for the small block: as the small side of the per-byte ratio and
    // as the decode-alone side of the full path, which feeds the same block.
    const std::vector<uint8_t>& block = Block(big, true);
    for (auto _ : state) {
        // Declared inside the loop so that each decode starts from channel 0, whatever the one
        // before it left there.
        int channel = 0;
        tDecodedBlock out = tDecimalStreamDecoder::Decode(block, channel);
        benchmark::DoNotOptimize(out);
    }
}

void Bits(benchmark::State& state, bool big, tBitStreamDecoder::tMode mode)
{
    const std::vector<uint8_t>& block = Block(big, false);
    // The options are set once, ahead of the loop, so the modes differ on the clock only in what
    // Decode does with them.
    tBitStreamDecoder::tOptions options;
    options.Mode = mode;
    options.PeriodUs = 100;
    for (auto _ : state) {
        tDecodedBlock out = tBitStreamDecoder::Decode(block, options);
        benchmark::DoNotOptimize(out);
    }
}

// --- Frames -----------------------------------------------------------------------------------

void Split(benchmark::State& state)
{
    const std::vector<uint8_t> frame = Frame(Block(true, true));
    tSensorBytes split;
    for (auto _ : state) {
        // Port 0 is emptied first, so that each iteration fills an equally empty buffer and the
        // output cannot grow with the iteration count.
        split[0].clear();
        if (FrameIsValid(frame.data(), frame.size()))
            SplitFrame(frame.data(), frame.size(), 0, split);
        benchmark::DoNotOptimize(split);
    }
}

void Copy(benchmark::State& state)
{
    // The same frame as in Split, its five framing bytes included, so the two cases handle equal
    // byte counts.
    const std::vector<uint8_t> frame = Frame(Block(true, true));
    std::vector<uint8_t> target(frame.size());
    for (auto _ : state) {
        std::memcpy(target.data(), frame.data(), frame.size());
        // Nothing reads the copy, so without these two calls the compiler would be free to drop
        // the memcpy and time an empty loop.
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
}

// A measuring device with a queue of frames, refilled for each tick.
struct tBenchDevice {
    // The packets stay here after being handed out; setting Next back to 0 makes the whole queue
    // available again.
    std::vector<tPacket> Frames;
    size_t Next = 0;
    bool IsMeasuring() const { return true; }
    int GetPacketCount() const { return int(Frames.size() - Next); }
    // Copies instead of moving, or the second tick would find an empty frame. There is no bounds
    // check: call it only while GetPacketCount() is above zero.
    void GetPacket(tPacket& packet) { packet = Frames[Next++]; }
    int GetPortCount() const { return 4; }
};

chart::Plot& PathPlot()
{
    // Never deleted, for the same reason as the charts in Chart(): a static object would be
    // destroyed after main has returned and taken the application object with it.
    static auto* plot = new chart::Plot;
    return *plot;
}

// One tick of a run with a decimal sensor: drain, split, decode, add the values to its line.
void FullPath(benchmark::State& state)
{
    tBenchDevice device;
    // One small decimal frame per tick, 134 numbers, the same block that the decode-alone case
    // works on.
    device.Frames.push_back(tPacket{Frame(Block(false, true))});
    std::vector<tBenchDevice*> devices{&device};
    // The library calls this function more than once, for its trial runs and for the repetitions,
    // so an existing series is taken up again and only the first call adds one.
    chart::Series& line = *(PathPlot().series("Path") ? PathPlot().series("Path") : &PathPlot().addSeries("Path"));
    line.clear(); // each repetition starts its time at zero
    tDrainHooks hooks;
    hooks.running = [] { return true; };
    tSensorBytes split;
    int channel = 0;
    double t = 0;
    std::vector<double> xs;
    for (auto _ : state) {
        // Rewinds the device's queue, so that DrainDevices finds the one frame waiting again.
        device.Next = 0;
        split.clear();
        DrainDevices(devices, split, hooks);
        for (auto& [sensor, bytes] : split) {
            tDecodedBlock out = tDecimalStreamDecoder::Decode(bytes, channel);
            const std::vector<double>& ys = out.Values[0];
            xs.resize(ys.size());
            // The time runs on from tick to tick, so the x values keep rising along the line; the
            // first point after a clear lies at 0.001 s.
            for (double& x : xs)
                x = (t += kPeriodS);
            line.setLockInvalidate(true);
            line.addXY(xs, ys);
            line.setLockInvalidate(false);
        }
        // Keeps the line from growing without bound in a long run. The time goes back to zero
        // together with the points, and the clearing is not timed.
        if (line.count() > 1000000) {
            state.PauseTiming();
            line.clear();
            t = 0;
            state.ResumeTiming();
        }
    }
}

// --- Chart ------------------------------------------------------------------------------------

struct tChart {
    std::unique_ptr<chart::Plot> Plot;
    // Points into Plot, which owns the series, so it is good only as long as Plot is. Moving a
    // tChart moves the pointer to the plot and not the plot itself, so Line stays right.
    chart::Series* Line = nullptr;
    // The point count the chart was made with; Append cuts the line back to it.
    int Size = 0;
};

// Fills a series the way a run does, a block at a time.
void Fill(chart::Series& line, int from, int to)
{
    std::vector<double> xs(kBlockPoints), ys(kBlockPoints);
    // The last block may be shorter: from 0 to 120 gives blocks of 50, 50 and 20. Each point's
    // place and value follow from its index alone, so the block borders leave no trace in the
    // curve. Values stay within -10 to 10, inside the -11 to 11 axis that Replot sets.
    for (int i = from; i < to; i += kBlockPoints) {
        const int n = std::min(kBlockPoints, to - i);
        xs.resize(n);
        ys.resize(n);
        for (int k = 0; k < n; ++k) {
            xs[k] = (i + k) * kPeriodS;
            ys[k] = std::sin((i + k) * 0.001) * 10;
        }
        line.addXY(xs, ys);
    }
}

tChart MakeChart(int size)
{
    tChart c;
    c.Plot = std::make_unique<chart::Plot>();
    // The plot is never shown, so it gets its size here; both series lengths are drawn at the same
    // one, which leaves the point count as the difference between them.
    c.Plot->resize(800, 500);
    c.Line = &c.Plot->addSeries(QStringLiteral("Line"));
    // Held over the whole fill, since the large series arrives in 72000 separate addXY calls.
    c.Line->setLockInvalidate(true);
    Fill(*c.Line, 0, size);
    c.Line->setLockInvalidate(false);
    c.Size = size;
    return c;
}

// Set when Chart() builds the large series. While it is NaN, because no benchmark needed that
// chart, the report leaves the heap line out.
double gHeapPerPoint = std::numeric_limits<double>::quiet_NaN();

tChart& Chart(bool big)
{
    // Left to the end of the process: a plot must not outlive the application object.
    static auto* charts = new tChart[2];
    // Each chart is built at its first use and then shared by the append and replot cases. Those
    // call Chart() before their timed loop, so the building is not measured.
    tChart& c = charts[big];
    if (!c.Plot) {
        // Large blocks come from mmap and are not in the arena's count.
        const auto heap = [] {
            const struct mallinfo2 m = mallinfo2();
            return m.uordblks + m.hblkhd;
        };
        // Read right before the build and again right after it, so the difference is what the plot
        // and its points hold. The plot's own part is spread over 3.6 million points and hardly
        // shows.
        const size_t before = heap();
        c = MakeChart(big ? kBigSeries : kSmallSeries);
        if (big)
            gHeapPerPoint = double(heap() - before) / kBigSeries;
    }
    return c;
}

void Append(benchmark::State& state, bool big)
{
    tChart& c = Chart(big);
    std::vector<double> xs(kBlockPoints), ys(kBlockPoints, 1.0);
    int blocks = 0;
    for (auto _ : state) {
        // The new points carry on from the current end: with 360000 points the last lies at
        // 359.999 s and the next block starts at 360.000 s.
        const int n = c.Line->count();
        for (int k = 0; k < kBlockPoints; ++k)
            xs[k] = (n + k) * kPeriodS;
        c.Line->addXY(xs, ys);
        // 2000 blocks are 100000 points, so the small series grows by at most 28 percent between
        // two cuts. The counter starts anew with each call of this function, while points added by
        // an earlier call stay; comparing with Size removes those as well.
        if (++blocks == 2000) {
            // Back to the size under test, the cached range made whole again, off the clock.
            state.PauseTiming();
            c.Line->setLockInvalidate(true);
            while (c.Line->count() > c.Size)
                c.Line->removeLast();
            c.Line->setLockInvalidate(false);
            double low, high;
            c.Line->dataRange(false, low, high);
            blocks = 0;
            state.ResumeTiming();
        }
    }
}

void Replot(benchmark::State& state, bool big, bool tail)
{
    tChart& c = Chart(big);
    // Taken from the present count and not from Size, because the append cases share the chart and
    // may have left points behind.
    const double end = (c.Line->count() - 1) * kPeriodS;
    // The tail view covers 20 s, about 20000 points at either size, so its cost should hardly
    // depend on the length of the series. The full view starts at 0 and has ten times the points
    // to draw in the large chart, which is why its guide is 10.
    c.Plot->bottomAxis().setMinMax(tail ? end - 20 : 0, end);
    c.Plot->leftAxis().setMinMax(-11, 11);
    for (auto _ : state)
        c.Plot->replotNow();
}

// --- Text -------------------------------------------------------------------------------------

void Format(benchmark::State& state, const char* pattern)
{
    const QString p = QString::fromLatin1(pattern);
    double v = 0.000123;
    for (auto _ : state) {
        // An empty pattern takes the QString::number branch, the yardstick that the FormatFloat
        // cases are divided by.
        QString s = p.isEmpty() ? QString::number(v, 'f', 4) : FormatFloat(p, v);
        benchmark::DoNotOptimize(s);
        // Walks through small and large magnitudes so that the digit count varies: 0.000123,
        // 0.5002, 1.1852 and so on, past 1e9 after some 65 steps and then from the start again.
        // Each pattern sees the same sequence.
        v = v * 1.37 + 0.5;
        if (v > 1e9)
            v = 0.000123;
    }
}

QStringList TableLines(int rows)
{
    // The result has one line more than `rows`, for the heading. Row 20 reads 1, 0.1987 and 3,
    // with tabs between.
    QStringList lines{QStringLiteral("t, c\tF, H\tx, м")};
    for (int i = 0; i < rows; ++i)
        lines << QStringLiteral("%1\t%2\t%3").arg(i * 0.05).arg(std::sin(i * 0.01), 0, 'f', 4).arg(i % 17);
    return lines;
}

void LoadTable(benchmark::State& state, int rows)
{
    // The text is made once, off the clock. The table is new in each iteration, so its
    // construction and release count as part of a load.
    const QStringList lines = TableLines(rows);
    for (auto _ : state) {
        tMemTable table;
        TfmTable::LoadLines(table, lines);
        benchmark::DoNotOptimize(table);
    }
}

// --- Firmware ---------------------------------------------------------------------------------

// Two data records, then `padding` repeated to 64 MiB: what a writer that pads its image leaves.
// Made once per kind in a folder that lives as long as the program.
QString PaddedFirmware(const char* kind, const QByteArray& padding)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QString::fromLatin1(kind) + QStringLiteral(".s19"));
    // The folder is private to this process and new in each run, so an existing file is one that
    // an earlier call made.
    if (QFile::exists(path))
        return path;
    QFile file(path);
    // A failure is not reported here: the path is returned all the same, and PlainPass then
    // reports that it cannot open it.
    if (!file.open(QIODevice::WriteOnly))
        return path;
    // The last byte of a record is the complement of the low byte of the sum of those before it.
    // In the first record 0x13 and the data 0 to 15 (0x78) add up to 0x8B, which gives 0x74. A
    // changed digit needs a new checksum.
    file.write("S1130000000102030405060708090A0B0C0D0E0F74\nS1130010101112131415161718191A1B1C1D1E1F64\n");
    // Only whole copies go into the block, so no record is split where two blocks meet. The
    // 17-byte header line fits 61680 times, 16 bytes short of 1 MiB; the blank line fills it
    // exactly.
    const QByteArray block = padding.repeated((qsizetype(1) << 20) / padding.size());
    for (int i = 0; i < 64; ++i)
        file.write(block);
    // The end record stands behind the padding, so a reader gets to it only by passing all 64
    // blocks.
    file.write("S9030000FC\n");
    return path;
}

QString FirmwarePath(bool headers)
{
    return headers ? PaddedFirmware("headers", "S00600004844521B\n") : PaddedFirmware("blank", "\n");
}

void LoadFirmware(benchmark::State& state, bool headers)
{
    // The first call writes the file, before the timed loop starts.
    const QString path = FirmwarePath(headers);
    for (auto _ : state) {
        tBoardMem mem;
        try {
            LoadSRecords(path, mem);
        } catch (...) {
            // The error takes the place of a time: tRatioReporter counts it, leaves the ratio out
            // when no repetition succeeded, and the program ends with status 1. The library
            // requires leaving the loop after this call.
            state.SkipWithError("the padded firmware file did not load");
            break;
        }
        benchmark::DoNotOptimize(mem);
    }
}

// The least a reader of the file must do: read it in pieces and find its line ends.
void PlainPass(benchmark::State& state, bool headers)
{
    const QString path = FirmwarePath(headers);
    // One buffer for all passes, so its allocation is not timed. The file is opened unbuffered,
    // which spares a second copy through QFile's own buffer.
    QByteArray piece(64 * 1024, Qt::Uninitialized);
    for (auto _ : state) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
            state.SkipWithError("the padded firmware file cannot be read");
            break;
        }
        qint64 lineEnds = 0;
        // read gives 0 at the end of the file and a negative number on an error; either ends the
        // pass.
        for (qint64 n; (n = file.read(piece.data(), piece.size())) > 0;)
            lineEnds += QByteArrayView(piece.constData(), n).count('\n');
        benchmark::DoNotOptimize(lineEnds);
    }
}

// --- Ratios -----------------------------------------------------------------------------------

struct tRatio {
    // Numerator and Denominator must match names given in Register letter for letter. A name that
    // matches none has no times, and its ratio is then left out without a message.
    const char* Name;
    const char* Numerator;
    const char* Denominator;
    double Scale;  // multiplies the ratio of medians (per-byte figures)
    double Guide;  // NaN: reported only
};

// Turns a ratio of block times into one of times per byte. The big block is about 96 times the
// small one; a decoder that takes 96 times as long for it gets 96 x 0.0104, or about 1, and one of
// quadratic cost gets about 96.
const double kPerByte = double(kSmallBlock) / double(kBigBlock);
const double kNoGuide = std::numeric_limits<double>::quiet_NaN();

const std::vector<tRatio>& Ratios()
{
    // Where the input is ten times larger and all of it is worked through, a guide of 10 or 12
    // allows linear growth, while quadratic growth would give about 100. Where the added length
    // should not matter, the guide is 1.5.
    static const std::vector<tRatio> ratios = {
        {"decimal decoder, per byte, big / small block", "decimal/big", "decimal/small", kPerByte, 1.5},
        {"bit decoder (pairs), per byte, big / small", "bits/pairs/big", "bits/pairs/small", kPerByte, 1.5},
        {"bit decoder (joint), per byte, big / small", "bits/joint/big", "bits/joint/small", kPerByte, 1.5},
        {"bit decoder (one input), per byte, big / small", "bits/oneinput/big", "bits/oneinput/small", kPerByte, 1.5},
        {"frame check and split / memcpy", "frame/split", "frame/memcpy", 1, kNoGuide},
        {"full path / decode alone", "path/full", "path/decode", 1, 2},
        {"append 50 ms, 3.6 M / 360 k points", "chart/append/3.6M", "chart/append/360k", 1, 1.5},
        {"replot all in view, 3.6 M / 360 k", "chart/replot/all/3.6M", "chart/replot/all/360k", 1, 10},
        {"replot last 20 s, 3.6 M / 360 k", "chart/replot/tail/3.6M", "chart/replot/tail/360k", 1, 1.5},
        {"FormatFloat \"0.0###\" / QString::number", "format/0.0###", "format/number", 1, kNoGuide},
        {"FormatFloat \"0.###\" / QString::number", "format/0.###", "format/number", 1, kNoGuide},
        {"FormatFloat \"###0.##\" / QString::number", "format/###0.##", "format/number", 1, kNoGuide},
        {"LoadLines 10000 / 1000 lines", "table/10000", "table/1000", 1, 12},
        // The tests hold a load to twelve plain passes, which the sanitizers' checks need.
        {"firmware, 64 MiB of blank lines / plain pass", "firmware/blank", "firmware/plain/blank", 1, 12},
        {"firmware, 64 MiB of headers / plain pass", "firmware/headers", "firmware/plain/headers", 1, 12},
    };
    return ratios;
}

void PrintHeader()
{
    // The column widths are those that Line uses; change them together.
    std::printf("%-50s %10s %8s  %s\n", "ratio", "figure", "guide", "");
}

void Line(const char* name, double figure, double guide, int decimals = 2)
{
    // NaN is tested first because every comparison with it is false, which would print as a guide
    // not met. The comparison uses the unrounded figure: 1.504 against 1.5 prints as 1.50 and is
    // still not met. The guide is printed with one decimal fewer, so `decimals` must be at least
    // 1.
    if (std::isnan(guide))
        std::printf("%-50s %10.*f %8s  reported\n", name, decimals, figure, "-");
    else
        std::printf("%-50s %10.*f %8.*f  %s\n", name, decimals, figure, decimals - 1, guide,
                    figure <= guide ? "met" : "NOT MET");
}

// Collects the time per iteration of every repetition and prints the ratios of the medians.
class tRatioReporter : public benchmark::BenchmarkReporter {
public:
    // Returning false would make the library run no benchmark at all.
    bool ReportContext(const Context&) override { return true; }
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            // With repetitions the library also passes its own mean, median and deviation as runs;
            // taken in here they would distort the median.
            if (run.run_type != Run::RT_Iteration)
                continue;
            if (run.error_occurred) {
                ++FErrors;
                std::fprintf(stderr, "%s: %s\n", run.benchmark_name().c_str(), run.error_message.c_str());
                continue;
            }
            // The time is in the benchmark's own unit. Register gives all cases microseconds, so
            // the unit cancels out in a ratio.
            FTimes[run.run_name.function_name].push_back(run.GetAdjustedRealTime());
        }
    }
    void Finalize() override
    {
        // The library calls this once the runs are over, so each list of times is complete.
        PrintHeader();
        for (const tRatio& r : Ratios()) {
            const double num = Median(r.Numerator), den = Median(r.Denominator);
            if (std::isnan(num) || std::isnan(den))
                continue; // filtered out
            Line(r.Name, num / den * r.Scale, r.Guide);
        }
        // An x and a y held as two doubles are 16 bytes; the guide leaves half as much again for
        // spare capacity and bookkeeping.
        if (!std::isnan(gHeapPerPoint))
            Line("heap bytes per point at 3.6 M", gHeapPerPoint, 24);
    }
    int Errors() const { return FErrors; }

private:
    double Median(const std::string& name) const
    {
        const auto it = FTimes.find(name);
        if (it == FTimes.end() || it->second.empty())
            return std::numeric_limits<double>::quiet_NaN();
        // Sorts a copy, which keeps the method const. Nine repetitions give the fifth value; an
        // even count gives the mean of the middle two, so 1, 2, 4, 9 gives 3.
        std::vector<double> v = it->second;
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }
    std::map<std::string, std::vector<double>> FTimes;
    int FErrors = 0;
};

void Register(bool smoke)
{
    using M = tBitStreamDecoder::tMode;
    // A case added here shows up in the table only when an entry in Ratios names it. The library
    // owns the registered benchmarks; the pointers serve only to set them up below.
    std::vector<benchmark::internal::Benchmark*> all = {
        benchmark::RegisterBenchmark("decimal/big", Decimal, true),
        benchmark::RegisterBenchmark("decimal/small", Decimal, false),
        benchmark::RegisterBenchmark("bits/pairs/big", Bits, true, M::Pairs),
        benchmark::RegisterBenchmark("bits/pairs/small", Bits, false, M::Pairs),
        benchmark::RegisterBenchmark("bits/joint/big", Bits, true, M::Joint),
        benchmark::RegisterBenchmark("bits/joint/small", Bits, false, M::Joint),
        benchmark::RegisterBenchmark("bits/oneinput/big", Bits, true, M::OneInput),
        benchmark::RegisterBenchmark("bits/oneinput/small", Bits, false, M::OneInput),
        benchmark::RegisterBenchmark("frame/split", Split),
        benchmark::RegisterBenchmark("frame/memcpy", Copy),
        benchmark::RegisterBenchmark("path/full", FullPath),
        benchmark::RegisterBenchmark("path/decode", Decimal, false),
        benchmark::RegisterBenchmark("chart/append/3.6M", Append, true),
        benchmark::RegisterBenchmark("chart/append/360k", Append, false),
        benchmark::RegisterBenchmark("chart/replot/all/3.6M", Replot, true, false),
        benchmark::RegisterBenchmark("chart/replot/all/360k", Replot, false, false),
        benchmark::RegisterBenchmark("chart/replot/tail/3.6M", Replot, true, true),
        benchmark::RegisterBenchmark("chart/replot/tail/360k", Replot, false, true),
        benchmark::RegisterBenchmark("format/0.0###", Format, "0.0###"),
        benchmark::RegisterBenchmark("format/0.###", Format, "0.###"),
        benchmark::RegisterBenchmark("format/###0.##", Format, "###0.##"),
        benchmark::RegisterBenchmark("format/number", Format, ""),
        benchmark::RegisterBenchmark("table/10000", LoadTable, 10000),
        benchmark::RegisterBenchmark("table/1000", LoadTable, 1000),
        benchmark::RegisterBenchmark("firmware/blank", LoadFirmware, false),
        benchmark::RegisterBenchmark("firmware/plain/blank", PlainPass, false),
        benchmark::RegisterBenchmark("firmware/headers", LoadFirmware, true),
        benchmark::RegisterBenchmark("firmware/plain/headers", PlainPass, true),
    };
    // Nine repetitions of at least 0.05 s let the median shrug off a few disturbed ones. The smoke
    // run does each case once, which shows that it works and says little about its cost.
    for (benchmark::internal::Benchmark* b : all) {
        b->Unit(benchmark::kMicrosecond);
        if (smoke)
            b->Iterations(1)->Repetitions(1);
        else
            b->Repetitions(9)->MinTime(0.05);
    }
}

// The live cases: one line each for the CPU and the replots, or why the case could not run.
bool RunLiveCases(bool smoke, const QString& record, const QString& shots, qsizetype only)
{
    bool ok = true;
    for (qsizetype i = 0; i < LiveCases().size(); ++i) {
        // A negative `only`, the default, lets all cases run.
        if (only >= 0 && i != only)
            continue;
        const tLiveCase& c = LiveCases()[i];
        tLiveOptions options;
        // At one frame per 5 ms and per 100 ms the full run is 2000 and 100 frames long, the smoke
        // run 60 and 3.
        options.HubSeconds = smoke ? 0.3 : 10;
        if (!record.isEmpty())
            options.RecordFile = QStringLiteral("%1-%2.frames").arg(record).arg(i);
        if (!shots.isEmpty())
            options.ShotsDir = QStringLiteral("%1/case%2").arg(shots).arg(i);
        const tLiveResult r = RunLive(c, options);
        const std::string name = std::string("live: ") + c.Name;
        // A failed case is printed and makes the result false, but the cases after it still run.
        if (!r.Ok) {
            std::printf("%-50s failed: %s\n", name.c_str(), qUtf8Printable(r.Error));
            ok = false;
            continue;
        }
        // Three decimals here, so that Line prints the guides, 0.10 and 0.02, with two. The joined
        // string lives until the call has returned, so its c_str() stays valid.
        Line((name + ", CPU s per s").c_str(), r.CpuPerSecond, c.Guide, 3);
        Line((name + ", replots per window per s").c_str(), r.ReplotsPerWindow, kNoGuide);
        Line((name + ", data-timer ticks per s").c_str(), r.TicksPerSecond, kNoGuide);
    }
    return ok;
}

bool ReplayLiveCases(const QString& record, const QString& shots)
{
    bool ok = true;
    for (qsizetype i = 0; i < LiveCases().size(); ++i) {
        QString error;
        // The folder and file names are built as in RunLiveCases, so one prefix serves both
        // recording and replay.
        const QString dir = QStringLiteral("%1/case%2").arg(shots).arg(i);
        if (ReplayLive(LiveCases()[i], QStringLiteral("%1-%2.frames").arg(record).arg(i), dir, error)) {
            std::printf("%s\n", qUtf8Printable(dir));
        } else {
            std::printf("replay of %s failed: %s\n", LiveCases()[i].Name, qUtf8Printable(error));
            ok = false;
        }
    }
    return ok;
}

} // namespace

// Options beside the benchmark library's own:
//   --smoke                 every case once, briefly (the test run)
//   --live-only, --no-live  only the live-run cases, or none of them
//   --live-case N           only the live case N (0 or 1), for a profile of one
//   --live-record PREFIX    keep each live case's frames in PREFIX-<case>.frames
//   --live-shots DIR        pictures of each live case's windows at the end, in DIR/case<n>
//   --replay PREFIX         no benchmark: replay recorded frames into the windows and save their
//                           pictures in the --live-shots folder (before and after a change)
int main(int argc, char** argv)
{
    // Must be set before the application object exists, since Qt picks its platform plugin while
    // that is constructed. A value already in the environment wins, for instance to watch the
    // windows on a real screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    tApplication app(argc, argv);

    bool smoke = false, live = true, ratios = true;
    qsizetype only = -1;
    QString record, shots, replay;
    std::vector<char*> args{argv[0]};
    for (int i = 1; i < argc; ++i) {
        // Takes the next argument as the option's value and moves `i` past it. The path is made
        // absolute, so it no longer depends on the working directory. As the last argument the
        // option leaves `target` empty, as if it had not been given.
        const auto value = [&](QString& target) {
            if (i + 1 < argc)
                target = QDir::current().absoluteFilePath(QString::fromLocal8Bit(argv[++i]));
        };
        // What matches no option here goes to the benchmark library, its own flags such as a
        // filter included. When the ratios run, an argument that the library does not know either
        // ends the program with status 2.
        if (std::strcmp(argv[i], "--smoke") == 0)
            smoke = true;
        else if (std::strcmp(argv[i], "--live-only") == 0)
            ratios = false;
        else if (std::strcmp(argv[i], "--no-live") == 0)
            live = false;
        else if (std::strcmp(argv[i], "--live-case") == 0 && i + 1 < argc)
            only = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--live-record") == 0)
            value(record);
        else if (std::strcmp(argv[i], "--live-shots") == 0)
            value(shots);
        else if (std::strcmp(argv[i], "--replay") == 0)
            value(replay);
        else
            args.push_back(argv[i]);
    }
    if (!replay.isEmpty())
        return ReplayLiveCases(replay, shots.isEmpty() ? QDir::currentPath() : shots) ? 0 : 1;

    int errors = 0;
    if (ratios) {
        // An array and not a literal, because the library takes plain char pointers. It goes in
        // right behind the program name, so the same flag given on the command line comes later
        // and has the last word.
        static char interleave[] = "--benchmark_enable_random_interleaving=true";
        if (!smoke)
            args.insert(args.begin() + 1, interleave);
        // Counted before the null pointer is added, as in a real argv. Initialize takes out the
        // flags it knows and lowers the count, so what remains afterwards is unknown to it.
        int count = int(args.size());
        args.push_back(nullptr);
        benchmark::Initialize(&count, args.data());
        if (benchmark::ReportUnrecognizedArguments(count, args.data()))
            return 2;
        Register(smoke);
        tRatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        benchmark::Shutdown();
        errors = reporter.Errors();
    } else {
        // With the ratios on, Finalize has printed the heading; without them the live lines still
        // need one.
        PrintHeader();
    }
    if (live && !RunLiveCases(smoke, record, shots, only))
        ++errors;
    // Only failures count here. A guide that is not met is printed and leaves the status at 0.
    return errors == 0 ? 0 : 1;
}
