#include "FuzzTargets.h"
#include "device/DeviceInfo.h"
#include "device/DeviceSettings.h"
#include "device/Firmware.h"
#include "device/StreamFrame.h"
#include "main/FrameSplit.h"
#include "platform/Exception.h"
#include "platform/HidIo.h"
#include "platform/IniFile.h"
#include "platform/MemTable.h"
#include "platform/RtfReader.h"
#include "platform/RtfWriter.h"
#include "platform/TextFile.h"
#include "processing/core/FormulaEvaluator.h"
#include "services/FormatFloat.h"
#include "services/Settings.h"
#include "windows/StreamDecoders.h"
#include "windows/TableFM.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextDocument>
#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <cstring>

namespace {

QByteArray Bytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// The file readers take a path: the input goes to one scratch file of the process.
QString ScratchFile(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("input.ini"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Exception(QStringLiteral("Can't write ") + path);
    file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    return path;
}

// Leading bytes that choose how the rest is read; 0 once the input is used up.
struct tReader {
    const uint8_t* Data;
    size_t Size;
    uint8_t Take()
    {
        if (Size == 0)
            return 0;
        --Size;
        return *Data++;
    }
};

} // namespace

void FuzzSRecords(const uint8_t* data, size_t size)
{
    tBoardMem mem;
    try {
        ParseSRecords(Bytes(data, size), mem);
    } catch (const Exception&) {
    }
    // Whatever was loaded before an error stays, and is what the include file shows.
    FirmwareIncLines(mem);
}

void FuzzIni(const uint8_t* data, size_t size)
{
    tIniFile ini(ScratchFile(data, size));
    const QStringList sections = ini.Sections();
    for (const QString& section : sections.mid(0, 8)) {
        ini.SectionExists(section);
        const QStringList keys = ini.SectionKeys(section);
        ini.SectionPairs(section);
        for (const QString& key : keys.mid(0, 8)) {
            ini.ReadString(section, key);
            ini.ReadInteger(section, key, -1);
            ini.ValueExists(section, key);
        }
    }
    try {
        ini.SetAutoSave(false);
        const QString first = sections.value(0, QStringLiteral("Main"));
        ini.WriteString(first, QStringLiteral("Added"), QStringLiteral("1"));
        ini.WriteInteger(QStringLiteral("New"), QStringLiteral("Count"), 7);
        ini.DeleteKey(first, ini.SectionKeys(first).value(0));
        ini.EraseSection(sections.value(1));
        ini.UpdateFile();
        tIniFile(ini.FileName()).Sections();
    } catch (const Exception&) {
    }
}

void FuzzSettings(const uint8_t* data, size_t size)
{
    const QString path = ScratchFile(data, size);
    tSettings whole(path, false);
    whole.Load();
    ReadDeviceSettings(&whole);
    whole.GetInt(QStringLiteral("Timeout"), 0);
    const QString section = tIniFile(path).Sections().value(0, QStringLiteral("Main"));
    tSettings part(path, section, false);
    part.Load();
    ReadDeviceSettings(&part);
    for (int i = 0; i < std::min(part.GetCount(), 8); ++i)
        part.GetSettingByName(part.GetNameByIndex(i));
}

void FuzzText(const uint8_t* data, size_t size)
{
    SplitLines(DecodeText(Bytes(data, size)));
}

void FuzzDecimalDecoder(const uint8_t* data, size_t size)
{
    tReader in{data, size};
    int channel = in.Take() % tDecimalStreamDecoder::ChannelCount;
    // Two blocks, so that the channel and a cut number cross a block boundary.
    const size_t first = std::min<size_t>(in.Take(), in.Size);
    tDecimalStreamDecoder::Decode(in.Data, first, channel);
    tDecimalStreamDecoder::Decode(in.Data + first, in.Size - first, channel);
}

void FuzzBitDecoder(const uint8_t* data, size_t size)
{
    tReader in{data, size};
    tBitStreamDecoder::tOptions options;
    options.Mode = static_cast<tBitStreamDecoder::tMode>(in.Take() % 3);
    options.PairBit = in.Take() % 8;
    options.PeriodUs = static_cast<int>(in.Take()) * 10;
    tBitStreamDecoder::Decode(in.Data, in.Size, options);
}

void FuzzSplitFrame(const uint8_t* data, size_t size)
{
    tReader in{data, size};
    const int base = in.Take();
    FrameHexDump(in.Data, std::min<size_t>(in.Size, 64));
    if (!FrameIsValid(in.Data, in.Size))
        return;
    tSensorBytes split;
    SplitFrame(in.Data, in.Size, base, split);
    SplitFrame(in.Data, in.Size, base, split); // appends to what is there
}

void FuzzRawFramer(const uint8_t* data, size_t size)
{
    ParsePacketSize(Bytes(data, std::min<size_t>(size, 64)));
    tReader in{data, size};
    // Any frame size the framer accepts.
    const int high = in.Take();
    const int frameSize = MIN_RAW_FRAME_SIZE + ((high << 8) | in.Take());
    if (!RawSizeAcceptable(frameSize))
        return;
    tRawFramer framer(frameSize);
    while (in.Size > 0) {
        const size_t count = std::min({static_cast<size_t>(in.Take()) * 4, in.Size, framer.Room()});
        const tRawFrame frame = framer.Next(in.Data, count);
        if (static_cast<int>(frame.Bytes.size()) != frameSize)
            throw std::logic_error("a raw frame of the wrong size");
        in.Data += count;
        in.Size -= count;
    }
}

void FuzzHidDescriptor(const uint8_t* data, size_t size)
{
    // The bytes exactly as a device gives them, with nothing behind them to read by mistake.
    const std::vector<uint8_t> descriptor(data, data + size);
    tHidReportLengths lengths;
    if (ParseHidReportDescriptor(descriptor.data(), descriptor.size(), lengths) &&
        (lengths.Input < 0 || lengths.Input > MAX_HID_REPORT_LENGTH + 1 || lengths.Output < 0 ||
         lengths.Output > MAX_HID_REPORT_LENGTH + 1))
        throw std::logic_error("a report length beyond the largest report");
}

void FuzzInfoAnswer(const uint8_t* data, size_t size)
{
    tInfoFields info;
    ParseInfoAnswer(Bytes(data, size), info);
}

void FuzzTableText(const uint8_t* data, size_t size)
{
    tMemTable table;
    try {
        TfmTable::LoadLines(table, SplitLines(DecodeText(Bytes(data, size))));
    } catch (const Exception&) {
    }
}

void FuzzFormatFloat(const uint8_t* data, size_t size)
{
    // The value from the first eight bytes, the pattern (a footer format is any text) from the rest.
    double value = 0;
    const size_t head = std::min<size_t>(size, sizeof value);
    std::memcpy(&value, data, head);
    const QString pattern = QString::fromUtf8(reinterpret_cast<const char*>(data + head),
                                              static_cast<qsizetype>(size - head));
    for (double v : {value, 0.0, -1.5, 123456.789, 1e20})
        FormatFloat(pattern, v);
}

void FuzzFormula(const uint8_t* data, size_t size)
{
    // The formula up to the first line feed, the variable text (e.g. "X=1;Y=2;") after it.
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    const size_t cut = all.find('\n');
    const std::string_view formula = all.substr(0, cut);
    const std::string_view vars = cut == std::string_view::npos ? std::string_view() : all.substr(cut + 1);
    const std::optional<double> checked = TryEvaluate(formula, vars);
    std::string copy(formula);
    const double unchecked = EvalExpression(copy, vars);
    // Both ways compute the same thing when the check passes.
    if (checked && !(*checked == unchecked || (std::isnan(*checked) && std::isnan(unchecked))))
        throw std::logic_error("the checked and the plain evaluation differ");
}

void FuzzRtf(const uint8_t* data, size_t size)
{
    QTextDocument document;
    try {
        tRtfReader::Load(document, Bytes(data, size));
    } catch (const Exception&) {
        return;
    }
    // What was read can always be written again.
    tRtfWriter::Write(document);
}

const std::vector<tFuzzTarget>& FuzzTargets()
{
    static const std::vector<tFuzzTarget> targets{
        {"srecords", FuzzSRecords},      {"ini", FuzzIni},
        {"settings", FuzzSettings},      {"text", FuzzText},
        {"decimal", FuzzDecimalDecoder}, {"bitstream", FuzzBitDecoder},
        {"splitframe", FuzzSplitFrame},  {"rawframer", FuzzRawFramer},
        {"info", FuzzInfoAnswer},        {"table", FuzzTableText},
        {"formatfloat", FuzzFormatFloat}, {"formula", FuzzFormula},
        {"rtf", FuzzRtf},                {"hiddescriptor", FuzzHidDescriptor},
    };
    return targets;
}
