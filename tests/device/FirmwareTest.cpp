#include "device/Firmware.h"
#include "platform/Exception.h"
#include "support/TestDir.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

// A data record built the way an S-record writer builds it, with its Motorola checksum.
QByteArray Record(char type, uint32_t address, const QByteArray& data)
{
    const int addressBytes = type == '1' ? 2 : type == '2' ? 3 : 4;
    QByteArray body;
    body.append(char(addressBytes + data.size() + 1));
    for (int i = addressBytes - 1; i >= 0; --i)
        body.append(char(address >> (8 * i) & 0xFF));
    body.append(data);
    const int sum = std::accumulate(body.begin(), body.end(), 0, [](int s, char c) { return s + uint8_t(c); });
    body.append(char(~sum & 0xFF));
    return "S" + QByteArray(1, type) + body.toHex().toUpper();
}

QByteArray Bytes(int count, int first = 0)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes.append(char((first + i) & 0xFF));
    return bytes;
}

class FirmwareLoadTest : public ::testing::Test {
protected:
    // Loads the lines (joined with `eol`) as a file; returns the message of a failed load.
    QString Load(const QList<QByteArray>& lines, const QByteArray& eol = "\n")
    {
        const QString path = Dir.Write(QStringLiteral("image.s19"), lines.join(eol) + eol);
        try {
            LoadSRecords(path, Mem);
            return QString();
        } catch (const Exception& e) {
            return e.Message();
        }
    }

    TestDir Dir;
    tBoardMem Mem;
};

TEST_F(FirmwareLoadTest, SixteenBytesAtZeroMakeOneEntry)
{
    // The checksum 74 was worked out by hand: 0x13 + 0x78 = 0x8B, 0xFF - 0x8B = 0x74.
    ASSERT_EQ(Record('1', 0, Bytes(16)), QByteArray("S1130000000102030405060708090A0B0C0D0E0F74"));
    ASSERT_EQ(Load({"S00600004844521B", Record('1', 0, Bytes(16)), "S9030000FC"}), QString());
    ASSERT_EQ(Mem.Image.size(), 1u);
    const QByteArray bytes = Bytes(16);
    EXPECT_EQ(Mem.Image.at(0), std::vector<unsigned char>(bytes.begin(), bytes.end()));
    EXPECT_EQ(Mem.ByteCount, 16);
    EXPECT_EQ(Mem.LowestAddress, 0u);
    EXPECT_EQ(Mem.HighestAddress, 15u);
}

TEST_F(FirmwareLoadTest, AcceptedForms)
{
    // Lower-case digits, CR LF line ends, the three address widths and records kept apart even
    // when contiguous; a later record at the same address replaces the earlier one's bytes but
    // both count.
    const QByteArray lower = Record('2', 0x123456, Bytes(4)).toLower().replace("s2", "S2");
    ASSERT_EQ(Load({Record('1', 0x1000, Bytes(8)), Record('1', 0x1008, Bytes(8, 8)), lower,
                    Record('3', 0x3FFFFFF0, Bytes(2)), Record('1', 0x1000, Bytes(3, 0x40))},
                   "\r\n"),
              QString());
    ASSERT_EQ(Mem.Image.size(), 4u);
    EXPECT_EQ(Mem.Image.at(0x1000), (std::vector<unsigned char>{0x40, 0x41, 0x42}));
    EXPECT_EQ(Mem.Image.at(0x1008).size(), 8u);
    EXPECT_EQ(Mem.Image.at(0x123456), (std::vector<unsigned char>{0, 1, 2, 3}));
    EXPECT_EQ(Mem.ByteCount, 8 + 8 + 4 + 2 + 3);
    EXPECT_EQ(Mem.LowestAddress, 0x1000u);
    EXPECT_EQ(Mem.HighestAddress, 0x3FFFFFF1u);
}

TEST_F(FirmwareLoadTest, EndRecordStopsReading)
{
    for (const QByteArray end : {"S9030000FC", "S804000000FB", "S70500000000FA"}) {
        ASSERT_EQ(Load({Record('1', 0, Bytes(4)), end, Record('1', 0x100, Bytes(4)), "garbage S1XX"}), QString());
        EXPECT_EQ(Mem.Image.size(), 1u) << end.constData();
        EXPECT_EQ(Mem.ByteCount, 4);
    }
}

TEST_F(FirmwareLoadTest, FaultsNameTheirLine)
{
    const QByteArray good = Record('1', 0, Bytes(4));
    QByteArray badSum = Record('1', 0x20, Bytes(4));
    badSum.back() = badSum.back() == '0' ? '1' : '0';
    const QByteArray longLine = "S1" + QByteArray(600, '0');
    struct tCase {
        const char* name;
        QList<QByteArray> lines;
        QString message;
    } cases[] = {
        {"checksum on line 7", {"S0030000FC", good, good, "", "junk", good, badSum, good},
         "S-record checksum error at line 7\n"},
        {"address at the limit", {good, Record('3', 0x40000000, Bytes(2))}, "Address out of range at line 2\n"},
        {"count not hexadecimal", {"S1G30000000102"}, "S-record parse error at line 1\n"},
        {"address cut short", {"S113000"}, "S-record parse error at line 1\n"},
        {"count below its address and checksum", {"S1020000FD"}, "S-record parse error at line 1\n"},
        {"data byte missing", {"S105000001"}, "S-record data parse error at line 1\n"},
        {"odd digit in the data", {"S10500000G02F7"}, "S-record data parse error at line 1\n"},
        {"checksum missing", {good.chopped(2)}, "S-record checksum error at line 1\n"},
        {"checksum half there", {good.chopped(1)}, "S-record checksum error at line 1\n"},
        {"line over 511 characters", {good, longLine}, "S-record parse error at line 2\n"},
        {"only a header", {"S00600004844521B"}, "S-record contains no valid data!\n"},
        {"empty file", {}, "S-record contains no valid data!\n"},
        {"records without data", {"S1030000FC", "S9030000FC"}, "S-record contains no valid data!\n"},
    };
    for (const tCase& c : cases)
        EXPECT_EQ(Load(c.lines), c.message) << c.name;
}

TEST_F(FirmwareLoadTest, MissingFileAndPartialLoad)
{
    const QString missing = Dir.Path(QStringLiteral("none.s19"));
    try {
        LoadSRecords(missing, Mem);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Can't open input file ") + missing + QStringLiteral("\n"));
    }
    // The lines before a fault stay loaded.
    EXPECT_FALSE(Load({Record('1', 0x10, Bytes(4)), "S1FF"}).isEmpty());
    EXPECT_EQ(Mem.Image.count(0x10), 1u);
    EXPECT_EQ(Mem.ByteCount, 4);
}

TEST_F(FirmwareLoadTest, LoadSRecordFileFillsTheProcessImage)
{
    BOARD_MEM.ByteCount = 99;
    const QString path = Dir.Write(QStringLiteral("a.s19"), Record('1', 0x200, Bytes(5)) + "\n");
    EXPECT_EQ(LoadSRecordFile(path), 0);
    EXPECT_EQ(BOARD_MEM.ByteCount, 5);
    EXPECT_EQ(BOARD_MEM.LowestAddress, 0x200u);
}

TEST(FirmwareIncTest, TwelveBytesToALine)
{
    tBoardMem mem;
    mem.LowestAddress = 0x100;
    mem.Image[0x110] = std::vector<unsigned char>(12, 0xAB);
    mem.Image[0x100] = std::vector<unsigned char>(12, 0x01);
    const QString ones = QStringLiteral(" 0x01,").repeated(12);
    const QString abs = QStringLiteral(" 0xAB,").repeated(12);
    // A full last line keeps its comma; only a partly filled one loses it.
    EXPECT_EQ(FirmwareIncLines(mem),
              QStringList({"static DWORD Addr = 0x0100;", "static BYTE Data[] = {", ones, abs, "};"}));

    mem.Image[0x120] = {0x0F};
    const QStringList lines = FirmwareIncLines(mem);
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[4], QStringLiteral(" 0x0F"));

    mem.LowestAddress = 0x123456;
    EXPECT_EQ(FirmwareIncLines(mem).first(), QStringLiteral("static DWORD Addr = 0x123456;"));
}

TEST(FirmwareIncTest, WrittenFileAndUnwritablePlace)
{
    TestDir dir;
    tBoardMem mem;
    mem.LowestAddress = 0;
    mem.Image[0] = {1, 2};
    ASSERT_TRUE(WriteFirmwareInc(mem, dir.Path(QStringLiteral("firmware.inc"))));
    EXPECT_EQ(dir.Read(QStringLiteral("firmware.inc")),
              QByteArray("static DWORD Addr = 0x0000;\r\nstatic BYTE Data[] = {\r\n 0x01, 0x02\r\n};\r\n"));
    // Only logged: the update goes on without it.
    EXPECT_FALSE(WriteFirmwareInc(mem, dir.Path(QStringLiteral("no/such/folder/firmware.inc"))));
}

TEST(FirmwareProgressTest, AddressShownWithAtLeastSixDigits)
{
    EXPECT_EQ(BootProgressText(256, 56), QStringLiteral("Writting at address 0x000100 data size 56"));
    EXPECT_EQ(BootProgressText(0x3FFFFFC8, 44), QStringLiteral("Writting at address 0x3FFFFFC8 data size 44"));
    EXPECT_EQ(BootProgressText(-1, 1), QStringLiteral("Writting at address 0xFFFFFFFF data size 1"));
}

} // namespace
