// The report lengths a HID report descriptor declares.
#include "platform/HidIo.h"

#include <algorithm>
#include <map>
#include <vector>

namespace {

// Item types and tags of the short-item prefix byte (tag in bits 4-7, type in bits 2-3, data size
// code in bits 0-1).
constexpr int TYPE_MAIN = 0;
constexpr int TYPE_GLOBAL = 1;
constexpr int TAG_INPUT = 0x8;
constexpr int TAG_OUTPUT = 0x9;
constexpr int TAG_REPORT_SIZE = 0x7;
constexpr int TAG_REPORT_ID = 0x8;
constexpr int TAG_REPORT_COUNT = 0x9;
constexpr int TAG_PUSH = 0xA;
constexpr int TAG_POP = 0xB;
constexpr std::uint8_t LONG_ITEM = 0xFE;
// Deeper than any real descriptor nests its globals; a deeper one is garbage.
constexpr std::size_t MAX_PUSH_DEPTH = 16;
constexpr long long MAX_REPORT_BITS = static_cast<long long>(MAX_HID_REPORT_LENGTH) * 8;

struct tGlobals {
    unsigned long ReportSize = 0;
    unsigned long ReportCount = 0;
    unsigned long ReportId = 0;
};

bool Fail(QString* reason, const QString& text)
{
    if (reason)
        *reason = text;
    return false;
}

} // namespace

bool ParseHidReportDescriptor(const std::uint8_t* data, std::size_t size, tHidReportLengths& lengths,
                              QString* reason)
{
    lengths = tHidReportLengths();
    tGlobals globals;
    std::vector<tGlobals> stack;
    // Bits per report id, for the Input and the Output reports.
    std::map<unsigned long, long long> inputBits;
    std::map<unsigned long, long long> outputBits;
    bool numbered = false;
    std::size_t at = 0;
    while (at < size) {
        const std::uint8_t prefix = data[at];
        if (prefix == LONG_ITEM) {
            // A long item: its data size follows, then its tag and the data; no report field.
            if (at + 2 >= size)
                return Fail(reason, QStringLiteral("a long item runs past the end at byte %1").arg(at));
            const std::size_t length = data[at + 1];
            if (at + 3 + length > size)
                return Fail(reason, QStringLiteral("a long item runs past the end at byte %1").arg(at));
            at += 3 + length;
            continue;
        }
        const int sizeCode = prefix & 0x03;
        const std::size_t length = sizeCode == 3 ? 4 : static_cast<std::size_t>(sizeCode);
        const int type = (prefix >> 2) & 0x03;
        const int tag = prefix >> 4;
        if (at + 1 + length > size)
            return Fail(reason, QStringLiteral("an item runs past the end at byte %1").arg(at));
        unsigned long value = 0;
        for (std::size_t i = 0; i < length; ++i)
            value |= static_cast<unsigned long>(data[at + 1 + i]) << (8 * i);
        at += 1 + length;

        if (type == TYPE_GLOBAL) {
            switch (tag) {
            case TAG_REPORT_SIZE:
                globals.ReportSize = value;
                break;
            case TAG_REPORT_COUNT:
                globals.ReportCount = value;
                break;
            case TAG_REPORT_ID:
                if (value == 0 || value > 255)
                    return Fail(reason, QStringLiteral("report id %1 is out of range").arg(value));
                globals.ReportId = value;
                numbered = true;
                break;
            case TAG_PUSH:
                if (stack.size() >= MAX_PUSH_DEPTH)
                    return Fail(reason, QStringLiteral("the global items are pushed too deep"));
                stack.push_back(globals);
                break;
            case TAG_POP:
                if (stack.empty())
                    return Fail(reason, QStringLiteral("a Pop without a Push"));
                globals = stack.back();
                stack.pop_back();
                break;
            default:
                break;
            }
            continue;
        }
        if (type != TYPE_MAIN || (tag != TAG_INPUT && tag != TAG_OUTPUT))
            continue;
        // Each factor may reach 2^32 - 1, so their product need not fit in 64 bits: the count is
        // weighed against what the size leaves before they are multiplied, and the sum as it grows.
        long long& total = (tag == TAG_INPUT ? inputBits : outputBits)[globals.ReportId];
        const auto tooLong = [&] {
            return Fail(reason, QStringLiteral("report %1 is longer than %2 bytes").arg(globals.ReportId).arg(MAX_HID_REPORT_LENGTH));
        };
        if (globals.ReportSize > static_cast<unsigned long long>(MAX_REPORT_BITS) ||
            (globals.ReportSize != 0 &&
             globals.ReportCount > static_cast<unsigned long long>(MAX_REPORT_BITS) / globals.ReportSize))
            return tooLong();
        const long long bits = static_cast<long long>(globals.ReportSize * globals.ReportCount);
        if (total + bits > MAX_REPORT_BITS)
            return tooLong();
        total += bits;
    }
    const auto longest = [](const std::map<unsigned long, long long>& reports) {
        int bytes = 0;
        for (const auto& [id, bits] : reports)
            bytes = std::max(bytes, static_cast<int>((bits + 7) / 8));
        // The report id byte travels in front of every report, numbered or not.
        return reports.empty() ? 0 : bytes + 1;
    };
    lengths.Input = longest(inputBits);
    lengths.Output = longest(outputBits);
    lengths.Numbered = numbered;
    if (lengths.Input == 0 && lengths.Output == 0)
        return Fail(reason, QStringLiteral("no Input or Output report is declared"));
    return true;
}

tHidOpenStatus HidLengthsFromDescriptor(bool readable, const QByteArray& descriptor, tHidReportLengths& lengths)
{
    lengths = tHidReportLengths();
    if (!readable || descriptor.isEmpty())
        return tHidOpenStatus::NoDescriptor;
    tHidReportLengths parsed;
    if (!ParseHidReportDescriptor(reinterpret_cast<const std::uint8_t*>(descriptor.constData()),
                                  static_cast<std::size_t>(descriptor.size()), parsed))
        return tHidOpenStatus::NoReports;
    // The link needs an id, a length and a byte in an Input report, an id and a byte in an Output one.
    if (parsed.Input < 3 || parsed.Output < 2)
        return tHidOpenStatus::NoReports;
    lengths = parsed;
    return tHidOpenStatus::Ok;
}
