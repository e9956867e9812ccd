// Report lengths from HID report descriptors written item by item.
#include "platform/HidIo.h"
#include "support/FakeHid.h"

#include <gtest/gtest.h>

namespace {

// Takes ints so that bytes above 127, such as 0xFE, can stand in the braces without a narrowing
// error; each one is cut to its low eight bits on the way in.
QByteArray Bytes(std::initializer_list<int> bytes)
{
    QByteArray out;
    for (int b : bytes)
        out.append(char(b));
    return out;
}

// On a refusal the reason goes to the caller's string if one is given.
bool Parse(const QByteArray& descriptor, tHidReportLengths& lengths, QString* reason = nullptr)
{
    return ParseHidReportDescriptor(reinterpret_cast<const std::uint8_t*>(descriptor.constData()),
                                    static_cast<std::size_t>(descriptor.size()), lengths, reason);
}

// Size and count stay in force until another item replaces them, so this one item can serve
// several fields. With eight bits a field, a count is also a number of bytes.
const QByteArray kReportSize8 = HidItem(0x74, 8);
// An input or output item closes a field: size times count bits are added to the report of that
// kind under the current id.
const QByteArray kInput = HidItem(0x80, 2);
const QByteArray kOutput = HidItem(0x90, 2);
QByteArray Count(unsigned n) { return HidItem(0x94, n); }
// An id item switches the report that the following fields add to, and makes the lengths Numbered.
QByteArray Id(unsigned id) { return HidItem(0x84, id); }

} // namespace

TEST(HidDescriptor, LengthsAreTheLongestReportOfEachKindPlusTheIdByte)
{
    struct Case {
        const char* Name;
        QByteArray Descriptor;
        // Expected bytes, id byte included. For the several ids, id 3 has 30 one-byte inputs, so
        // 30 + 1 = 31, and the output is 20 + 1 = 21. For the fields of one id, 3 + 5 + 1 = 9 bits
        // round up to 2 bytes, and the id byte makes 3.
        int Input;
        int Output;
        // Tells whether the descriptor has report ids. The lengths count the id byte either way: 7
        // one-byte fields without an id still give 8.
        bool Numbered;
    } cases[] = {
        {"vendor 64/64", VendorHidDescriptor(64, 64), 64, 64, true},
        {"unnumbered: the id byte still counts", VendorHidDescriptor(9, 5, 0, 0), 9, 5, false},
        {"several ids: the longest wins",
         kReportSize8 + Id(1) + Count(10) + kInput + Id(3) + Count(30) + kInput + Id(2) + Count(20) + kOutput, 31, 21, true},
        {"fields of one id add up, bits rounded up to bytes",
         Id(1) + HidItem(0x74, 1) + Count(3) + kInput + HidItem(0x74, 5) + Count(1) + kInput + HidItem(0x74, 1) +
             Count(1) + kInput + kReportSize8 + Count(4) + kOutput,
         3, 5, true},
        {"push and pop restore size and count",
         kReportSize8 + Count(7) + HidItem(0xA4, 0) + HidItem(0x74, 16) + Count(100) + HidItem(0xB4, 0) + kInput + kOutput,
         8, 8, false},
        {"a long item is skipped", Bytes({0xFE, 2, 0x10, 0xAA, 0xBB}) + kReportSize8 + Count(3) + kInput + kOutput, 4, 4, false},
        {"a two-byte count", kReportSize8 + Count(1000) + kInput + Count(1) + kOutput, 1001, 2, false},
        {"a four-byte size item", HidItem(0x74, 8) + Bytes({0x97, 16, 0, 0, 0}) + kInput + kOutput, 17, 17, false},
    };
    for (const Case& c : cases) {
        tHidReportLengths lengths;
        QString reason;
        ASSERT_TRUE(Parse(c.Descriptor, lengths, &reason)) << c.Name << ": " << reason.toStdString();
        EXPECT_EQ(lengths.Input, c.Input) << c.Name;
        EXPECT_EQ(lengths.Output, c.Output) << c.Name;
        EXPECT_EQ(lengths.Numbered, c.Numbered) << c.Name;
    }
}

TEST(HidDescriptor, BrokenDescriptorsAreRefusedWithoutReadingPastTheirEnd)
{
    const QByteArray good = VendorHidDescriptor(64, 64);
    struct Case {
        const char* Name;
        // Items cut short are those whose prefix promises more than follows: 0x96 wants two data
        // bytes and gets one, and the long item 0xFE claims 10 and gets 2. The sums have a limit
        // as well: two fields of 4000 bytes in one report make 8000, which is refused, while the
        // 1000 of the test above is accepted.
        QByteArray Descriptor;
    } cases[] = {
        {"empty", QByteArray()},
        {"cut inside an item's data", good.left(good.indexOf(char(0x95)) + 1)},
        {"a two-byte item cut after one", kReportSize8 + Bytes({0x96, 0x10})},
        {"a long item running past the end", Bytes({0xFE, 10, 0x10, 1, 2})},
        {"a long item without its tag", Bytes({0xFE, 0})},
        {"report id 0", kReportSize8 + Id(0) + Count(3) + kInput},
        {"report id above 255", kReportSize8 + HidItem(0x84, 256) + Count(3) + kInput},
        {"an absurd count", kReportSize8 + Bytes({0x97, 0xFF, 0xFF, 0xFF, 0xFF}) + kInput},
        // Their product does not fit in 64 bits.
        {"an absurd size and count",
         Bytes({0x77, 0xFF, 0xFF, 0xFF, 0xFF}) + Bytes({0x97, 0xFF, 0xFF, 0xFF, 0xFF}) + kInput},
        {"an absurd size with no count yet", Bytes({0x77, 0xFF, 0xFF, 0xFF, 0xFF}) + Count(1) + kInput},
        {"fields adding up past the largest report", HidItem(0x74, 8) + Count(4000) + kInput + kInput},
        {"a pop without a push", kReportSize8 + Count(3) + HidItem(0xB4, 0) + kInput},
        {"a collection without any report", HidItem(0xA0, 1) + HidItem(0xC0, 0)},
    };
    for (const Case& c : cases) {
        // Starts from values no refused descriptor may leave behind, so the zero checked below
        // proves that the parser cleared the length and did not merely leave it alone.
        tHidReportLengths lengths{7, 7, true};
        QString reason;
        EXPECT_FALSE(Parse(c.Descriptor, lengths, &reason)) << c.Name;
        EXPECT_FALSE(reason.isEmpty()) << c.Name;
        EXPECT_EQ(lengths.Input, 0) << c.Name;
    }
    // Given the exact bytes (no terminator behind them, as a QByteArray has), a read past the end
    // shows under the address sanitizer.
    const QByteArray cut = good.left(good.size() - 2);
    std::vector<std::uint8_t> exact(cut.begin(), cut.end());
    tHidReportLengths lengths;
    EXPECT_FALSE(ParseHidReportDescriptor(exact.data(), exact.size(), lengths));
}

TEST(HidDescriptor, AnOpenNeedsADescriptorAndReportsTheLinkCanUse)
{
    struct Case {
        const char* Name;
        bool Readable;
        QByteArray Descriptor;
        // NoDescriptor means there was nothing to parse, and an unreadable device gets it even
        // when the bytes are good. NoReports covers both a descriptor that fails to parse and one
        // whose reports are too short: 3 bytes in and 2 out pass, 2 in or 1 out do not.
        tHidOpenStatus Status;
    } cases[] = {
        {"usable", true, VendorHidDescriptor(64, 64), tHidOpenStatus::Ok},
        {"smallest usable", true, VendorHidDescriptor(3, 2), tHidOpenStatus::Ok},
        {"unreadable", false, VendorHidDescriptor(64, 64), tHidOpenStatus::NoDescriptor},
        {"empty", true, QByteArray(), tHidOpenStatus::NoDescriptor},
        {"truncated", true, VendorHidDescriptor(64, 64).left(9), tHidOpenStatus::NoReports},
        {"no output report", true, VendorHidDescriptor(64, 0), tHidOpenStatus::NoReports},
        {"an output report without room for a request byte", true, VendorHidDescriptor(64, 1), tHidOpenStatus::NoReports},
        {"an input report without room for a status byte", true, VendorHidDescriptor(2, 64), tHidOpenStatus::NoReports},
    };
    for (const Case& c : cases) {
        tHidReportLengths lengths;
        EXPECT_EQ(HidLengthsFromDescriptor(c.Readable, c.Descriptor, lengths), c.Status) << c.Name;
        // A refused open must not leave a usable length: with 2 bytes in and 64 out the output
        // parses well, yet it has to come back as 0.
        if (c.Status != tHidOpenStatus::Ok) {
            EXPECT_EQ(lengths.Output, 0) << c.Name;
        }
    }
}
