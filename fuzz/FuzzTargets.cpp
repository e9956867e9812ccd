#include "FuzzTargets.h"
#include "device/DeviceInfo.h"
#include "device/DeviceSettings.h"
#include "device/Firmware.h"
#include "device/StreamFrame.h"
#include "main/FrameSplit.h"
#include "platform/Exception.h"
#include "platform/HidIo.h"
#include "platform/IniFile.h"
#include "platform/JpegCodec.h"
#include "platform/MemTable.h"
#include "platform/RtfReader.h"
#include "platform/RtfWriter.h"
#include "platform/TextFile.h"
#include "processing/ProcessFM.h"
#include "processing/ProcessSetupFM.h"
#include "processing/core/FormulaEvaluator.h"
#include "scenarios/ExperimentTree.h"
#include "scenarios/ScenarioFiles.h"
#include "services/Numbers.h"
#include "services/FormatFloat.h"
#include "services/Settings.h"
#include "services/UiPrompts.h"
#include "video/AviReader.h"
#include "windows/BitmapFile.h"
#include "windows/Calibration.h"
#include "windows/CalibrationSession.h"
#include "windows/StreamDecoders.h"
#include "windows/TableFM.h"
#include "platform/ValueListEditor.h"

#include <QColor>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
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

// The scratch folder of the process.
const QTemporaryDir& ScratchDir()
{
    static QTemporaryDir dir;
    return dir;
}

// The file readers take a path: the input goes to one scratch file of the process.
QString ScratchFile(const uint8_t* data, size_t size, const QString& name = QStringLiteral("input.ini"))
{
    const QString path = ScratchDir().filePath(name);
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

// A user who answers every box with its safe choice (no, cancel, nothing): a window set up from a
// file may ask or warn, and no box may wait for a person here.
class tSilentPrompts : public UiPrompts {
public:
    tMsgButton Message(tMsgKind, int, const QString&, tMsgButtons, tMsgButton) override { return mbCancel; }
    tMsgButton CaptionMessage(tMsgKind, const QString&, const QString&, tMsgButtons, tMsgButton) override
    {
        return mbCancel;
    }
    std::optional<QString> InputBox(const QString&, const QString&, const QString&) override { return std::nullopt; }
    std::optional<QString> OpenFile(const tFileDialogOptions&, int*) override { return std::nullopt; }
    std::optional<QString> SaveFile(const tFileDialogOptions&) override { return std::nullopt; }
    int ExecDialog(QDialog&) override { return QDialog::Rejected; }
    std::optional<QColor> ChooseColor(const QColor&) override { return std::nullopt; }
    void Beep() override {}
};

UiPrompts& SilentPrompts()
{
    static tSilentPrompts prompts;
    return prompts;
}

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
    const QByteArray answer = Bytes(data, size);
    tInfoFields info;
    ParseInfoAnswer(answer, info);
    // What passes for a device's identification names the device, and the usual form is one.
    if (IsIdentification(answer) && info.Name.isEmpty())
        throw std::logic_error("an identification without a name");
    for (const bool hub : {true, false})
        if (IsUsualIdentification(answer, hub) && !IsIdentification(answer))
            throw std::logic_error("an identification of the usual form refused");
    tInfoFields direct;
    ParseInfoAnswer(answer, direct, false);
    if (direct.PortCount != 1 || direct.Name != info.Name)
        throw std::logic_error("a direct sensor's answer read otherwise than a hub's");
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

void FuzzAvi(const uint8_t* data, size_t size)
{
    try {
        tAviReader reader(Bytes(data, size), QStringLiteral("input.avi"));
        const int64_t count = reader.FrameCount();
        // Steps forward, a jump back, one to the end and back to the start: decoding on, seeking
        // by the index and starting again all run, and the slots of empty and reordered frames.
        for (int64_t n : {int64_t(0), int64_t(1), int64_t(2), count / 2, int64_t(1), count - 1, int64_t(0), count}) {
            try {
                if (reader.Frame(n).isNull())
                    throw std::logic_error("a frame handed out without a picture");
            } catch (const Exception&) {
            }
        }
    } catch (const Exception&) {
    }
}

void FuzzPicture(const uint8_t* data, size_t size)
{
    // The camera window opens JPEG files by their name, and bitmaps as the mark-up window does
    // with a picture cell: the same bytes go to both.
    const QByteArray bytes = Bytes(data, size);
    try {
        const QImage jpeg = tJpegCodec::Decode(bytes);
        if (jpeg.isNull() || jpeg.format() != QImage::Format_RGB888)
            throw std::logic_error("a decoded JPEG picture that is not RGB");
    } catch (const Exception&) {
    }
    QImage bitmap;
    if (!BitmapPixelsComplete(bytes) || !bitmap.loadFromData(bytes, "BMP"))
        return;
    // A picture read can be stored in a cell and read back from there.
    QImage again;
    if (!again.loadFromData(BitmapFileBytes(bitmap), "BMP") || again.size() != bitmap.size())
        throw std::logic_error("a bitmap read does not survive its own bitmap file");
}

void FuzzCalibration(const uint8_t* data, size_t size)
{
    const tScopedPrompts silent(SilentPrompts());
    const QString path = ScratchFile(data, size, QStringLiteral("table.txt"));
    QWidget window;
    int points = 0;
    tCalibrationSession session(window, [&](const QByteArray& command, int) {
        if (command.startsWith("POINT="))
            ++points;
    });
    TfmCalibrate* dialog = session.Begin('U', false);
    try {
        dialog->LoadFromFile(path);
    } catch (const Exception&) {
        session.End();
        return;
    }
    // The rows as the sensor gets them when OK is pressed, and as a table read back from it.
    const auto number = [](const QString& text, double otherwise) {
        double value = otherwise;
        TryStrToFloatEx(Trim(text), value);
        return value;
    };
    tCalibrationTable table;
    for (int row = 0; row < dialog->RowCount(); ++row)
        table.emplace(RoundValue(number(dialog->vleData->Key(row), 0)), number(dialog->vleData->Value(row), 0));
    const double min = number(dialog->lbeMin->text(), 0);
    const double max = number(dialog->lbeMax->text(), 100);
    for (double raw : {-1e9, 0.0, 511.5, 1e9})
        Calibrate(table, raw, min, max);
    const int rows = dialog->RowCount();
    session.StartUpload();
    session.Upload();
    session.End();
    if (points != rows)
        throw std::logic_error("a table row not sent to the sensor");
}

namespace {
// Other records of the catalogue the scenario is read into: a group and an experiment in it.
std::map<int, tMyExperiment> CatalogueWith(tMyExperiment experiment)
{
    std::map<int, tMyExperiment> catalogue;
    catalogue[1].ID = 1;
    catalogue[1].Name = QStringLiteral("Механика");
    catalogue[2].ID = 2;
    catalogue[2].ParentID = 1;
    catalogue[2].Sensors.resize(1);
    catalogue[experiment.ID] = std::move(experiment);
    return catalogue;
}
// The input as scenario file 3; none when the file cannot be read.
std::optional<tMyExperiment> ReadScratchScenario(const uint8_t* data, size_t size)
{
    try {
        return ReadScenario(3, ScratchFile(data, size, QStringLiteral("003scn.ini")));
    } catch (const Exception&) {
        return std::nullopt;
    }
}
} // namespace

void FuzzTemplate(const uint8_t* data, size_t size)
{
    // The processing template is a scenario file's processing sections; the processing window
    // and the set-up editor both set themselves up from it.
    const tScopedPrompts silent(SilentPrompts());
    const std::optional<tMyExperiment> read = ReadScratchScenario(data, size);
    if (!read)
        return;
    const tMyExperiment& experiment = *read;
    try {
        IProcessWindow* process = CreateProcessWindow(nullptr, nullptr, experiment);
        const std::unique_ptr<QWidget> window(process->Form());
        process->Table().RecordCount();
    } catch (const Exception&) {
    }
    try {
        TfmProcessSetup editor(nullptr, nullptr);
        editor.InitExperiment(experiment);
    } catch (const Exception&) {
    }
}

void FuzzScenario(const uint8_t* data, size_t size)
{
    const std::optional<tMyExperiment> experiment = ReadScratchScenario(data, size);
    if (!experiment)
        return;
    const std::map<int, tMyExperiment> catalogue = CatalogueWith(*experiment);
    const std::vector<tExperimentNode> nodes = BuildExperimentTree(catalogue);
    for (size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].Parent >= static_cast<int>(i))
            throw std::logic_error("a node of the chooser's tree before its parent");
}

void FuzzExperiments(const uint8_t* data, size_t size)
{
    // The index sits in the program's folder, here the scratch folder.
    const QByteArray home = qgetenv("VELTRANA_HOME");
    qputenv("VELTRANA_HOME", ScratchDir().path().toLocal8Bit());
    struct tRestore {
        QByteArray Home;
        ~tRestore()
        {
            if (Home.isNull())
                qunsetenv("VELTRANA_HOME");
            else
                qputenv("VELTRANA_HOME", Home);
        }
    } restore{home};
    ScratchFile(data, size, QStringLiteral("experiments.txt"));
    QStringList index;
    try {
        index = ReadExperimentIndex();
    } catch (const Exception&) {
        return;
    }
    for (const QString& line : index)
        if (IndexLineId(line))
            ResolveScenarioPath(SettingValue(line));
    try {
        const int id = NewExperimentId(CatalogueWith(tMyExperiment{}), index);
        ScenarioPathText(id);
        // The chooser's add writes the index back with one more line; it reads back the same.
        index.append(QString::number(id) + u'=' + ScenarioPathText(id));
        WriteExperimentIndex(index);
        if (ReadExperimentIndex() != index)
            throw std::logic_error("the index does not read back as written");
    } catch (const Exception&) {
    }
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
        {"avi", FuzzAvi},                {"picture", FuzzPicture},
        {"calibration", FuzzCalibration}, {"template", FuzzTemplate},
        {"scenario", FuzzScenario},      {"experiments", FuzzExperiments},
    };
    return targets;
}
