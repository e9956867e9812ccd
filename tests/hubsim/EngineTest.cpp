#include "HubTestSupport.h"

#include "hubsim/Encoding.h"
#include "hubsim/HubEngine.h"

#include <gtest/gtest.h>

using namespace hubsim;
using namespace hubsim::test;

namespace {

QByteArray Text39(const QByteArray& text)
{
    return Pad39(text);
}

QByteArray Trim(QByteArray bytes)
{
    while (!bytes.isEmpty() && uint8_t(bytes.back()) <= 0x20)
        bytes.chop(1);
    while (!bytes.isEmpty() && uint8_t(bytes.front()) <= 0x20)
        bytes.remove(0, 1);
    return bytes;
}

} // namespace

TEST(HubEngine, HubRequestsGetTheirAnswers)
{
    struct tCase {
        const char* Request;
        QByteArray Answer;
    };
    QByteArray test(256, '\0');
    for (int i = 0; i < 256; ++i)
        test[i] = char(i);
    const tCase cases[] = {
        {"", Text39("")},
        {"INFO", Text39("R-TanvoHub,1.0,01.09.2020,3,00000001,0")},
        {"ID 0", Text39("Q717,1.0,01.09.2020,1,00000001,0")},
        {"ID 2\r\n", Text39("D357,1.0,01.09.2020,1,00000001,0")},
        {"ID 7", ""},
        {"RESET", Text39("RESET: Ok.")},
        {"FREQ 2 500", Text39("FREQ: Ok.")},
        {"FREQ 5 500", Text39("FREQ: Error.")},
        {"FREQ 0 x", Text39("FREQ: Error.")},
        {"TEST", test},
        {"BOOT 256 0A1B", Text39("BOOT: Ok.")},
        {"BOOT 256 0G", Text39("BOOT: Error.")},
        {"N 00000123", QByteArray(1, '\0')},
        {"HELLO", ""},
        {"CONNECT 1 9 CAPTION=?", Text39("CONNECT: Error.")},        // empty port
        {"CONNECT 0 8 CAPTION=?", Text39("CONNECT: Error.")},        // wrong length
        {"CONNECT 0 9 NOSUCH=?", Text39("CONNECT: Error.")},
        {"CONNECT 0 9 FREQ=2000", Text39("CONNECT: Ok.")},           // a setting: nothing more
    };
    for (const tCase& c : cases) {
        tDriver hub(MakeConfig({"Q717", "NULL", "D357"}));
        EXPECT_EQ(hub.Ask(Req(c.Request)), c.Answer) << c.Request;
    }
}

// A sensor silent to what it does not know: the hub acknowledges the command and nothing
// follows; what the sensor knows is answered as before.
TEST(HubEngine, ASilentSensorLeavesTheHubsAcknowledgementAlone)
{
    tHubConfig cfg;
    QString error;
    ASSERT_TRUE(LoadConfigText("[Hub]\nPorts=2\n[Port0]\nModel=R957\nUnknown=silent\n[Port1]\nModel=R957\n", cfg, error))
        << error.toStdString();
    tDriver hub(cfg);
    EXPECT_EQ(hub.Connect("MINMAX 2").left(39), Text39("CONNECT: Ok."));
    EXPECT_EQ(hub.ConnectValue("MINMAX 2"), "0,10000");
    for (const char* command : {"NOSUCH=?", "MINMAX 3"})
        EXPECT_EQ(hub.Connect(command), Text39("CONNECT: Ok.")) << command;
    // The hub itself still refuses what it cannot relay, and the other port's sensor refuses.
    EXPECT_EQ(hub.Ask(Req("CONNECT 0 9 NOSUCH=?")), Text39("CONNECT: Error."));
    EXPECT_EQ(hub.Connect("NOSUCH=?", 1), Text39("CONNECT: Error."));
    EXPECT_FALSE(LoadConfigText("[Hub]\nPorts=1\n[Port0]\nUnknown=quiet\n", cfg, error));
}

TEST(HubEngine, ListGivesOneRecordPerPortWithTheCodeFromTheThirdCharacter)
{
    tDriver hub(MakeConfig({"Q717", "NULL", "ERROR", "D357"}));
    const QByteArray list = hub.Ask(Req("LIST"));
    ASSERT_EQ(list.size(), 4 * 39);
    const QByteArray names[] = {"Q717", "NULL", "ERROR", "D357"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Trim(list.mid(i * 39 + 2, 37)), names[i]);
}

TEST(HubEngine, EmptyCommandAnswerIsConfigurable)
{
    for (int size : {39, 1, 0}) {
        tHubConfig cfg = MakeConfig({"Q717"});
        cfg.EmptyAnswer = size;
        tDriver hub(cfg);
        EXPECT_EQ(hub.Ask(QByteArray(1, '\0')).size(), size);
    }
}

TEST(HubEngine, FramingAcrossReadsAndRecording)
{
    tDriver hub;
    // One byte per write, as the program sends hub requests.
    QByteArray out;
    for (char c : Req("INFO"))
        out += hub.Ask(QByteArray(1, c), 1);
    EXPECT_EQ(Trim(out), "R-TanvoHub,1.0,01.09.2020,1,00000001,0");
    // Two requests in one read, the empty command first.
    out = hub.Ask(QByteArray(1, '\0') + Req("RESET"));
    EXPECT_EQ(out, Text39("") + Text39("RESET: Ok."));
    // Garbage: 4 KiB without a NUL are dropped, and the link still works after it.
    EXPECT_TRUE(hub.Ask(QByteArray(4096, 'x')).isEmpty());
    EXPECT_EQ(Trim(hub.Ask(Req("RESET"))), "RESET: Ok.");

    const auto& records = hub.Engine.Records();
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records[0].Bytes, Req("INFO"));
    EXPECT_EQ(records[0].TimeMs, 4);   // complete when its NUL arrived
    EXPECT_EQ(records[1].Bytes, QByteArray(1, '\0'));
    EXPECT_EQ(records[2].Text(), "RESET");
    EXPECT_TRUE(records[3].Garbage);
    EXPECT_EQ(records[3].Bytes.size(), 4096);
}

TEST(HubEngine, ConnectRepliesTakeTheirForms)
{
    tHubConfig cfg = MakeConfig({"Q717", "D757", "ZZ57"});
    cfg.Ports[0].Caption = QString::fromUtf8("Температура");
    cfg.Ports[0].Units = QString::fromUtf8("°C");
    cfg.Ports[0].Params = {{"GAIN", "12.5"}};
    cfg.Ports[0].Keys["NOISE"] = tKey{"3"};
    tDriver hub(cfg);
    const auto connect = [&](int port, const QByteArray& command) {
        const QByteArray answer =
            hub.Ask(Req(("CONNECT " + QByteArray::number(port) + ' ' + QByteArray::number(command.size()) +
                         ' ' + command).constData()));
        EXPECT_EQ(Trim(answer.left(39)), "CONNECT: Ok.") << command.constData();
        return answer.mid(39);
    };
    const QByteArray caption = connect(0, "CAPTION=?");
    ASSERT_EQ(caption.size(), 40);
    EXPECT_EQ(caption.mid(1, uint8_t(caption[0])), QByteArray("\xD2\xE5\xEC\xEF\xE5\xF0\xE0\xF2\xF3\xF0\xE0"));
    EXPECT_EQ(connect(0, "UNITS=?").mid(1, 2), QByteArray("\xB0" "C"));
    // A setting changes what the query answers.
    EXPECT_TRUE(connect(0, "FREQ=2000").isEmpty());
    EXPECT_EQ(connect(0, "FREQ=?").mid(1, 4), "2000");
    EXPECT_TRUE(connect(0, "NOISE=7").isEmpty());
    EXPECT_EQ(connect(0, "NOISE=?").mid(1, 1), "7");
    // Enumerated parameters: names 39 bytes, values exact.
    EXPECT_EQ(connect(0, "PARAM_COUNT").mid(1, 1), "1");
    EXPECT_EQ(connect(0, "PARAM=0").mid(1, 4), "GAIN");
    EXPECT_EQ(connect(0, "GAIN=?"), QByteArray("\x04" "12.5"));
    // One-byte answers of a calibrated sensor.
    EXPECT_EQ(connect(1, "MODE=?"), QByteArray("\x01L"));
    EXPECT_EQ(connect(1, "TABLE=?"), QByteArray("\x01" "B"));
    // Multi-sensor keys.
    EXPECT_EQ(connect(2, "HARDWARE_SENSORS_COUNT=?").mid(1, 1), "2");
    EXPECT_EQ(connect(2, "HARDWARE_SENSOR=1").mid(1, 4), "D357");
    EXPECT_TRUE(connect(2, "ACTIVE_HARDWARE_SENSOR=1").isEmpty());
    EXPECT_EQ(connect(2, "ACTIVE_HARDWARE_SENSOR=?").mid(1, 1), "1");
}

TEST(HubEngine, CalibrationTableRoundTrip)
{
    tDriver hub(MakeConfig({"D757"}));
    const auto connect = [&](const QByteArray& command) { return hub.Connect(command); };
    EXPECT_EQ(Trim(connect("LENGTH")), "CONNECT: Error.");   // no table open
    for (const char* c : {"OPEN U", "CLEAR", "MIN_VALUE=-5", "MAX_VALUE=50", "POINT=100,-5", "POINT=4000,50"})
        EXPECT_EQ(Trim(connect(c)), "CONNECT: Ok.") << c;
    EXPECT_EQ(connect("LENGTH").mid(39), QByteArray("\x01\x02"));
    EXPECT_EQ(connect("GET 2").mid(40, 7), "4000,50");
    EXPECT_EQ(connect("MIN_VALUE=?").mid(40, 2), "-5");
    EXPECT_EQ(Trim(connect("GET 3")), "CONNECT: Error.");
    connect("CLOSE");
    EXPECT_EQ(Trim(connect("LENGTH")), "CONNECT: Error.");
}

TEST(HubEngine, DirectSensorAnswersWithStatusBytes)
{
    struct tCase {
        const char* Request;
        QByteArray Answer;
    };
    const QByteArray ok(1, '\0');
    const tCase cases[] = {
        {"I", ok + Text39("Q717,1.0,01.09.2020,1,00000001,38400")},
        {"R", ok},
        {"F 1000", ok},
        {"F x", QByteArray(1, '\1')},
        {"B 0 00FF", ok},
        {"N 00000042", ok},
        {"C 6 FREQ=?", ok + '\x05' + PadTo("35000", 39)},
        {"C 9 FREQ=1000", ok + '\0'},
        {"C 7 WHAT=?", QByteArray(1, '\1')},
        {"C 3 FREQ=?", QByteArray(1, '\1')},
        {"T", ""},
        {"INFO", QByteArray(1, '\1')},
        {"", ""},
    };
    for (const tCase& c : cases) {
        tDriver sensor(MakeConfig({"Q717"}, true));
        EXPECT_EQ(sensor.Ask(Req(c.Request)), c.Answer) << c.Request;
    }
}

TEST(HubEngine, DirectTuningAnswersLaterAndTAborts)
{
    tDriver sensor(MakeConfig({"N687"}, true));
    EXPECT_EQ(sensor.Ask(Req("C 6 TUNING")), QByteArray(2, '\0'));
    EXPECT_TRUE(sensor.Pass(1000).isEmpty());
    EXPECT_EQ(sensor.Pass(1000), QByteArray(1, '\0'));

    EXPECT_EQ(sensor.Ask(Req("C 6 TUNING")), QByteArray(2, '\0'));
    EXPECT_TRUE(sensor.Ask(Req("T"), 5000).isEmpty());
}

TEST(DecimalEncoding, RoundTripsTheDocumentedExamples)
{
    EXPECT_EQ(EncodeDecimal(23.45, 2, 1), QByteArray("\xD1\x23\xB4\x5C"));
    EXPECT_EQ(EncodeDecimal(-12, 2), QByteArray("\xA1\x2C"));
    EXPECT_EQ(EncodeDecimal(120, 2), QByteArray("\x12\x0C"));
    EXPECT_EQ(EncodeDecimal(7, 0), QByteArray("\x7C"));
    EXPECT_EQ(EncodeDecimal(12, 0), QByteArray("\xE1\x2C"));   // odd count: a leading plus

    const QByteArray stream = EncodeDecimal(23.45, 2, 1) + EncodeDecimal(-12, 2) + EncodeDecimal(-3.15, 2) +
                              EncodeDecimal(120, 2);
    const tDecoded decoded = DecodeDecimal(stream);
    const std::vector<std::pair<int, double>> expected = {{1, 23.45}, {1, -12}, {1, -3.15}, {1, 120}};
    ASSERT_EQ(decoded.Values.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(decoded.Values[i].first, expected[i].first);
        EXPECT_DOUBLE_EQ(decoded.Values[i].second, expected[i].second);
    }
}

TEST(DecimalEncoding, EveryNumberEndsAnItemAndNeverLooksLikeAMarker)
{
    for (double v = -1000.0; v <= 1000.0; v += 0.37) {
        const QByteArray bytes = EncodeDecimal(v, 3, 2);
        EXPECT_EQ(uint8_t(bytes.back()) & 0x0F, 0x0C) << v;
        for (qsizetype i = 1; i < bytes.size(); ++i) {
            EXPECT_LT(uint8_t(bytes[i]), 0xF0) << v;
            EXPECT_FALSE(uint8_t(bytes[i]) >= 0xD0 && uint8_t(bytes[i]) <= 0xDF) << v;
            if (i + 1 < bytes.size()) {   // no item end inside a number
                EXPECT_NE(uint8_t(bytes[i]) & 0x0C, 0x0C) << v;
            }
        }
    }
}

TEST(BitEncoding, PacksLevelsAndPair)
{
    EXPECT_EQ(EncodeBits(false, false, 0), 0x0C);
    EXPECT_EQ(EncodeBits(true, false, 0), 0x1C);
    EXPECT_EQ(EncodeBits(false, true, 0), 0x2C);
    EXPECT_EQ(EncodeBits(true, true, 1), 0x7C);
}

TEST(HubEngine, PacketStreamFramesCarryEachStartedPortAndTheCounterWraps)
{
    tHubConfig cfg = MakeConfig({"Q717", "NULL", "D357"});
    cfg.Ports[0].Wave.Wave = eWave::Ramp;
    cfg.Ports[0].Wave.Min = 0;
    cfg.Ports[0].Wave.Max = 100;
    cfg.Ports[0].Period = 100000;
    cfg.Ports[2].Wave.Wave = eWave::Constant;
    cfg.Ports[2].Wave.Min = cfg.Ports[2].Wave.Max = 42.5;
    tDriver hub(cfg);
    EXPECT_EQ(Trim(hub.Ask("START 5\r\n")), "PACKET_SIZE=128");
    EXPECT_TRUE(hub.Engine.IsStreaming());
    EXPECT_TRUE(hub.Pass(99).isEmpty());
    const QByteArray frame = hub.Pass(1);
    ASSERT_EQ(frame.size(), 128);
    EXPECT_EQ(uint8_t(frame[0]), 0xFE);
    EXPECT_EQ(uint8_t(frame[1]), 0);
    EXPECT_EQ(uint8_t(frame[2]), 0xF0);
    EXPECT_EQ(uint8_t(frame[127]), 0xFF);
    EXPECT_EQ(uint8_t(frame[126]), 0xF7);
    const tDecoded port0 = DecodeDecimal(PortData(frame, 0));
    ASSERT_EQ(port0.Values.size(), 2u);   // samples at 0 and 100 ms
    EXPECT_DOUBLE_EQ(port0.Values[0].second, 0.0);
    EXPECT_DOUBLE_EQ(port0.Values[1].second, 10.0);
    EXPECT_TRUE(PortData(frame, 1).isEmpty());
    EXPECT_DOUBLE_EQ(DecodeDecimal(PortData(frame, 2)).Values.at(0).second, 42.5);

    // 0x00 while streaming is ignored; frames go on and the counter wraps after 255.
    EXPECT_EQ(hub.Ask(QByteArray(1, '\0'), 100).size(), 128);
    const QByteArray many = hub.Pass(100 * 255);
    ASSERT_EQ(many.size(), 255 * 128);
    EXPECT_EQ(uint8_t(many[(253) * 128 + 1]), 255);
    EXPECT_EQ(uint8_t(many[(254) * 128 + 1]), 0);

    // The stop byte ends the stream.
    hub.Ask(QByteArray(1, '\xFF'));
    EXPECT_FALSE(hub.Engine.IsStreaming());
    EXPECT_TRUE(hub.Pass(1000).isEmpty());
    EXPECT_EQ(hub.Engine.Records().back().Bytes, QByteArray(1, '\xFF'));
}

TEST(HubEngine, ValuesThatDoNotFitWaitForTheNextFrame)
{
    tHubConfig cfg = MakeConfig({"Q717"});
    cfg.PacketSize = 8;
    cfg.Ports[0].Wave.Wave = eWave::Ramp;
    cfg.Ports[0].Wave.Min = 0;
    cfg.Ports[0].Wave.Max = 1000;
    cfg.Ports[0].Period = 10000;   // ten values per frame, about three bytes each
    tDriver hub(cfg);
    hub.Ask("START 1\r\n");
    const QByteArray frames = hub.Pass(1000);
    ASSERT_EQ(frames.size() % 8, 0);
    std::vector<double> values;
    for (qsizetype f = 0; f < frames.size(); f += 8) {
        const QByteArray frame = frames.mid(f, 8);
        EXPECT_EQ(uint8_t(frame[0]), 0xFE);
        EXPECT_EQ(uint8_t(frame[7]), 0xFF);
        for (const auto& v : DecodeDecimal(PortData(frame, 0)).Values)
            values.push_back(v.second);
    }
    ASSERT_GE(values.size(), 10u);
    for (size_t i = 0; i < values.size(); ++i)   // in order, none lost, none cut
        EXPECT_DOUBLE_EQ(values[i], double(i * 10)) << i;
}

TEST(HubEngine, PortsThatFallBehindShareEachFrame)
{
    // A fast sensor's backlog never fits a frame; the ports after it must still get their turn,
    // and a slow neighbour loses none of its values.
    for (const QList<QByteArray>& models : {QList<QByteArray>{"J853", "J853"}, QList<QByteArray>{"J853", "Q717"},
                                           QList<QByteArray>{"Q717", "J853", "NULL", "J853"}}) {
        tHubConfig cfg = MakeConfig(models);
        int mask = 0;
        for (qsizetype p = 0; p < models.size(); ++p) {
            if (models[p] != "NULL")
                mask |= 1 << p;
        }
        tDriver hub(cfg);
        hub.Ask("START " + QByteArray::number(mask) + "\r\n");
        std::map<int, size_t> values;
        for (int f = 0; f < 10; ++f) {
            const QByteArray frame = hub.Pass(100);
            ASSERT_EQ(frame.size(), 128);
            for (qsizetype p = 0; p < models.size(); ++p) {
                const size_t n = DecodeDecimal(PortData(frame, int(p))).Values.size();
                values[int(p)] += n;
                // Each oscilloscope gets a share of every frame.
                if (models[p] == "J853") {
                    EXPECT_GE(n, 4u) << models.join(' ').constData() << " frame " << f << " port " << p;
                }
            }
        }
        for (qsizetype p = 0; p < models.size(); ++p) {
            if (models[p] == "Q717") {   // a value each 35 ms, none held back
                EXPECT_GE(values[int(p)], 28u) << models.join(' ').constData();
            }
        }
    }
}

TEST(HubEngine, AShortFramePeriodGivesAFrameEachPeriodAndReportsIt)
{
    tHubConfig cfg = MakeConfig({"Q717", "NULL", "D357"});
    cfg.FramePeriodMs = 5;
    cfg.Ports[0].Period = cfg.Ports[2].Period = 1000;
    tDriver hub(cfg);
    std::vector<tSentFrame> sent;
    hub.Engine.SetFrameListener([&](const tSentFrame& frame) { sent.push_back(frame); });
    hub.Ask("START 5\r\n");
    EXPECT_TRUE(hub.Pass(4).isEmpty());
    for (int i = 0; i < 20; ++i) {
        const QByteArray frame = hub.Pass(i == 0 ? 1 : 5);
        ASSERT_EQ(frame.size(), 128) << i;
        ASSERT_EQ(sent.size(), size_t(i + 1));
        EXPECT_EQ(sent.back().Bytes, frame);
        // Five samples a frame on each started port, as the frame itself carries them.
        for (int port : {0, 2}) {
            EXPECT_EQ(sent.back().PortData[port], PortData(frame, port)) << i << ' ' << port;
            EXPECT_EQ(DecodeDecimal(PortData(frame, port)).Values.size(), i == 0 ? 6u : 5u) << i << ' ' << port;
        }
        EXPECT_EQ(sent.back().PortData.count(1), 0u);
    }
}

TEST(HubEngine, AStreamWithAnEndCarriesTheSameSamplesHoweverLateItsFramesAreTaken)
{
    // A busy machine takes the frames late and in lumps; the samples stay the same.
    for (const int64_t step : {int64_t(5), int64_t(130), int64_t(3000)}) {
        tHubConfig cfg = MakeConfig({"Q717", "NULL", "D357"});
        cfg.StreamLimitMs = 250;
        for (int port : {0, 2}) {
            cfg.Ports[port].Wave.Wave = eWave::Ramp;
            cfg.Ports[port].Wave.Min = 0;
            cfg.Ports[port].Wave.Max = 1000;
        }
        cfg.Ports[0].Period = 50000;    // samples at 0..200 ms: five
        cfg.Ports[2].Period = 100000;   // at 0, 100 and 200 ms: three
        tDriver hub(cfg);
        hub.Ask("START 5\r\n");
        EXPECT_FALSE(hub.Engine.StreamEnded());
        std::map<int, std::vector<double>> values;
        for (int64_t passed = 0; passed < 3000; passed += step) {
            const QByteArray frames = hub.Pass(step);
            ASSERT_EQ(frames.size() % 128, 0);
            for (qsizetype f = 0; f < frames.size(); f += 128)
                for (int port : {0, 2})
                    for (const auto& v : DecodeDecimal(PortData(frames.mid(f, 128), port)).Values)
                        values[port].push_back(v.second);
        }
        EXPECT_TRUE(hub.Engine.IsStreaming());
        EXPECT_TRUE(hub.Engine.StreamEnded()) << step;
        ASSERT_EQ(values[0].size(), 5u) << step;
        ASSERT_EQ(values[2].size(), 3u) << step;
        EXPECT_DOUBLE_EQ(values[0][4], 200.0) << step;   // a ramp of 1000 a second
        EXPECT_DOUBLE_EQ(values[2][2], 200.0) << step;
    }
    // A directly attached sensor ends its raw stream the same way.
    tHubConfig cfg = MakeConfig({"Q717"}, true);
    cfg.StreamLimitMs = 250;
    cfg.Ports[0].Wave.Wave = eWave::Ramp;
    cfg.Ports[0].Wave.Min = 0;
    cfg.Ports[0].Wave.Max = 1000;
    cfg.Ports[0].Period = 50000;
    tDriver sensor(cfg);
    EXPECT_EQ(sensor.Ask(Req("S")), QByteArray(1, '\0'));
    const tDecoded values = DecodeDecimal(sensor.Pass(3000));
    EXPECT_TRUE(sensor.Engine.IsStreaming());
    EXPECT_TRUE(sensor.Engine.StreamEnded());
    ASSERT_EQ(values.Values.size(), 5u);
    EXPECT_DOUBLE_EQ(values.Values[4].second, 200.0);
}

TEST(HubEngine, SingleFrameRequestGivesOneFrame)
{
    tDriver hub(MakeConfig({"Q717"}));
    EXPECT_EQ(Trim(hub.Ask("O 1\r\n")), "PACKET_SIZE=128");
    EXPECT_EQ(hub.Pass(100).size(), 128);
    EXPECT_TRUE(hub.Pass(1000).isEmpty());
    EXPECT_FALSE(hub.Engine.IsStreaming());
}

TEST(HubEngine, DirectRawStreamStartsLaterAndStopsOnT)
{
    tHubConfig cfg = MakeConfig({"Q717"}, true);
    cfg.Ports[0].Wave.Wave = eWave::Constant;
    cfg.Ports[0].Wave.Min = cfg.Ports[0].Wave.Max = 21.5;
    cfg.Ports[0].Period = 50000;
    tDriver sensor(cfg);
    EXPECT_EQ(sensor.Ask(Req("S")), QByteArray(1, '\0'));
    EXPECT_TRUE(sensor.Pass(99).isEmpty());   // the program switches its line speed meanwhile
    const QByteArray burst = sensor.Pass(1) + sensor.Pass(100);
    const tDecoded values = DecodeDecimal(burst);
    ASSERT_EQ(values.Values.size(), 5u);   // samples at 0, 50, 100, 150 and 200 ms
    EXPECT_DOUBLE_EQ(values.Values[4].second, 21.5);
    sensor.Ask(QByteArray(1, '\0'));   // ignored while streaming
    sensor.Ask(Req("T"));
    EXPECT_TRUE(sensor.Pass(1000).isEmpty());
    EXPECT_EQ(sensor.Ask(Req("O")), QByteArray(1, '\0'));
    EXPECT_EQ(DecodeDecimal(sensor.Pass(100)).Values.size(), 3u);
    EXPECT_TRUE(sensor.Pass(1000).isEmpty());
}

TEST(HubEngine, BitStreamCarriesLevels)
{
    tHubConfig cfg = MakeConfig({"R057"});
    cfg.Ports[0].Wave.Wave = eWave::Square;
    cfg.Ports[0].Wave.PeriodS = 0.2;
    cfg.Ports[0].Period = 100000;
    tDriver hub(cfg);
    hub.Ask("START 1\r\n");
    const QByteArray data = PortData(hub.Pass(100), 0);
    ASSERT_EQ(data.size(), 2);
    for (char b : data)
        EXPECT_EQ(uint8_t(b) & 0x0C, 0x0C);
    EXPECT_EQ(uint8_t(data[0]) & 0x10, 0x10);   // high half of the square first
    EXPECT_EQ(uint8_t(data[1]) & 0x10, 0x00);
}

// The photogates' encodings over the first 100 ms frame (two samples at a period of 100 ms). The
// slow square wave keeps inputs 0 and 1 high and 2 and 3 low (each input a quarter cycle on).
TEST(HubEngine, PhotogatesPackTheirInputsTheirOwnWay)
{
    struct tCase {
        const char* Name;
        QByteArray Model;
        int PeriodUs;
        const char* Setting; // a sensor setting made before the start
        QByteArray Data;     // the port's bytes of the first frame
    } cases[] = {
        {"four inputs: pairs chosen by bit 7", "R756", 100000, nullptr, QByteArray("\x3C\x8C\x3C\x8C")},
        {"two inputs: one pair", "R753", 100000, nullptr, QByteArray("\x3C\x3C")},
        {"joint mode: input 0 alone in bit 4", "R756", 100000, "COOPERATIVE=A", QByteArray("\x1C\x1C")},
        {"separate inputs again", "R756", 100000, "COOPERATIVE=B", QByteArray("\x3C\x8C\x3C\x8C")},
        {"one input at 500 us: a sample a byte", "R757", 500, nullptr, QByteArray(201, '\x1C')},
        // 1001 samples in the first 100 ms: 333 whole bytes, the 1001st waits for two more.
        {"one input at 100 us: three samples a byte", "R757", 100, nullptr, QByteArray(333, '\x7C')},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.Name);
        tHubConfig cfg = MakeConfig({c.Model});
        cfg.PacketSize = 1024;
        tPortConfig& port = cfg.Ports[0];
        port.Wave.Wave = eWave::Square;
        port.Wave.PeriodS = 10.0; // no level changes within the frame
        port.Period = c.PeriodUs;
        tDriver hub(cfg);
        if (c.Setting) {
            const QByteArray setting(c.Setting);
            hub.Ask("CONNECT 0 " + QByteArray::number(setting.size()) + ' ' + setting + '\0');
        }
        hub.Ask("START 1\r\n");
        EXPECT_EQ(PortData(hub.Pass(100), 0).toHex(), c.Data.toHex());
    }
}

// The pulse wave is a train of short high levels: the first tenth of every cycle.
TEST(HubEngine, PulseWaveIsHighForATenthOfEachCycle)
{
    const tWaveform pulse{eWave::Pulse, 0, 1, 0.01};
    EXPECT_EQ(pulse.Value(0, 0, 0), 1);
    EXPECT_EQ(pulse.Value(0, 999, 0), 1);
    EXPECT_EQ(pulse.Value(0, 1000, 0), 0);
    EXPECT_EQ(pulse.Value(0, 10500, 0), 1);
    EXPECT_EQ(pulse.Value(0, 2500, 1), 0); // the next input's pulse is a quarter cycle early
    EXPECT_EQ(pulse.Value(0, 7600, 1), 1);
    QString name = WaveName(eWave::Pulse);
    eWave parsed = eWave::Sine;
    EXPECT_TRUE(ParseWave(name, parsed));
    EXPECT_EQ(parsed, eWave::Pulse);
}

// The radiation detectors send one input, a sample a byte at 1 ms: a 2 ms pulse at the start
// of every half second, and WaveWidth sets another width.
TEST(HubEngine, DetectorsSendAPulseTrainOfSetWidth)
{
    for (const char* model : {"R057", "R077"}) {
        SCOPED_TRACE(model);
        tHubConfig cfg = MakeConfig({model});
        cfg.PacketSize = 1024;
        EXPECT_EQ(cfg.Ports[0].Wave.Wave, eWave::Pulse);
        tDriver hub(cfg);
        hub.Ask("START 1\r\n");
        QByteArray data;
        for (int i = 0; i < 6; ++i)
            data += PortData(hub.Pass(100), 0);
        ASSERT_GE(data.size(), 503);
        std::vector<int> high;
        for (int i = 0; i < data.size(); ++i)
            if (uint8_t(data[i]) & 0x10)
                high.push_back(i);
        EXPECT_EQ(high, (std::vector<int>{0, 1, 500, 501}));
    }
    tHubConfig cfg;
    QString error;
    ASSERT_TRUE(LoadConfigText("[Hub]\r\nPorts=1\r\n[Port0]\r\nModel=R077\r\nWaveWidth=0.005\r\n", cfg, error)) << error.toStdString();
    EXPECT_EQ(cfg.Ports[0].Wave.WidthS, 0.005);
    EXPECT_EQ(cfg.Ports[0].Wave.Value(0, 4999, 0), 1);
    EXPECT_EQ(cfg.Ports[0].Wave.Value(0, 5000, 0), 0);
}

TEST(HubEngine, MotionSensorsSendTheirSignalLevelOnChannel15AfterTheAxes)
{
    tHubConfig cfg = MakeConfig({"N757", "Q717"});
    EXPECT_EQ(cfg.Ports[0].SignalLevel, 85.9);
    EXPECT_LT(cfg.Ports[1].SignalLevel, 0);
    cfg.Ports[0].Wave.Wave = eWave::Constant;
    cfg.Ports[0].Wave.Min = cfg.Ports[0].Wave.Max = 2;
    cfg.Ports[0].Period = 100000;
    cfg.Ports[0].SignalLevel = 40;
    // A one-channel sensor with a level names its channel too, or the level's would carry on.
    cfg.Ports[1].SignalLevel = 7;
    tDriver hub(cfg);
    hub.Ask("START 3\r\n");
    const QByteArray frame = hub.Pass(100);
    const std::vector<std::pair<int, double>> expected = {{0, 2}, {1, 2}, {2, 2}, {15, 40}, {0, 2}, {1, 2}, {2, 2}, {15, 40}};
    EXPECT_EQ(DecodeDecimal(PortData(frame, 0)).Values, expected);
    const std::vector<std::pair<int, double>> single = DecodeDecimal(PortData(frame, 1)).Values;
    ASSERT_GE(single.size(), 2u);
    EXPECT_EQ(single[0].first, 0);
    EXPECT_EQ(single[1], (std::pair<int, double>(15, 7)));
}

// A two-channel sensor answers for the sub-channel selected last: its range, mode, table and
// table contents; the stream carries each channel in its own range and mode.
TEST(HubEngine, SubChannelsKeepTheirOwnSettings)
{
    tHubConfig cfg = MakeConfig({"FQ57"});
    cfg.Ports[0].Wave.Wave = eWave::Constant;
    tDriver hub(cfg);
    const auto connect = [&](const QByteArray& command) { return hub.Connect(command); };
    const auto value = [&](const QByteArray& command) { return hub.ConnectValue(command); };
    EXPECT_EQ(connect("SRC_CHANNEL=?").mid(39), QByteArray("\x01" "0"));
    EXPECT_EQ(value("MAX_VALUE=?"), "100");
    EXPECT_EQ(Trim(connect("MODE=S")), "CONNECT: Ok.");
    EXPECT_EQ(Trim(connect("SRC_CHANNEL=1")), "CONNECT: Ok.");
    EXPECT_EQ(connect("SRC_CHANNEL=?").mid(39), QByteArray("\x01" "1"));
    EXPECT_EQ(value("MIN_VALUE=?"), "0");
    EXPECT_EQ(value("MAX_VALUE=?"), "15");
    EXPECT_EQ(connect("MODE=?").mid(39), QByteArray("\x01L"));
    EXPECT_EQ(Trim(connect("TABLE=U")), "CONNECT: Ok.");
    // A table written to one sub-channel stays with it.
    for (const char* c : {"OPEN U", "CLEAR", "MIN_VALUE=-1", "MAX_VALUE=1", "CLOSE"})
        EXPECT_EQ(Trim(connect(c)), "CONNECT: Ok.") << c;
    EXPECT_EQ(value("CAPTION=?"), QByteArray("\xCF\xE5\xF0\xE5\xEC\xE5\xF9\xE5\xED\xE8\xE5")); // "Перемещение"
    // No third sub-channel: refused, the selection stays.
    EXPECT_EQ(Trim(connect("SRC_CHANNEL=2")), "CONNECT: Error.");
    EXPECT_EQ(connect("SRC_CHANNEL=?").mid(39), QByteArray("\x01" "1"));
    EXPECT_EQ(Trim(connect("SRC_CHANNEL=0")), "CONNECT: Ok.");
    EXPECT_EQ(connect("MODE=?").mid(39), QByteArray("\x01S"));
    EXPECT_EQ(connect("TABLE=?").mid(39), QByteArray("\x01" "B"));
    connect("OPEN U");
    EXPECT_EQ(connect("LENGTH").mid(39), QByteArray("\x01\x02"));
    connect("CLOSE");

    // Channel 0 in the force range, channel 1 in the displacement range, whichever is selected.
    hub.Ask("START 1\r\n");
    const std::vector<std::pair<int, double>> values = DecodeDecimal(PortData(hub.Pass(100), 0)).Values;
    ASSERT_GE(values.size(), 2u);
    EXPECT_EQ(values[0], (std::pair<int, double>(0, 50)));
    EXPECT_EQ(values[1], (std::pair<int, double>(1, 7.5)));
}

// An electrode sensor keeps quantity, table and tables per channel: "OPEN=<n>,<t>,<e>" and
// "OPEN <t>" (channel 0) open them, channels and quantities it does not have are refused, and
// each stream channel follows its own range.
TEST(HubEngine, ElectrodeChannelsKeepTheirOwnTables)
{
    tHubConfig cfg = MakeConfig({"V957"});
    cfg.Ports[0].Wave.Wave = eWave::Constant;
    tDriver hub(cfg);
    const auto connect = [&](const QByteArray& command) { return hub.Connect(command); };
    const auto value = [&](const QByteArray& command) { return hub.ConnectValue(command); };
    EXPECT_EQ(value("SENSOR1=?"), "0");
    EXPECT_EQ(value("MAX_VALUE1=?"), "1000");
    EXPECT_EQ(value("UNITS1=?"), QByteArray("\xEC\xC2")); // "мВ"
    for (const char* refused : {"SENSOR2=?", "SENSOR1=11", "TABLE0=X", "OPEN=2,U,1", "OPEN=0,X,1", "OPEN=1,U"})
        EXPECT_EQ(Trim(connect(refused)), "CONNECT: Error.") << refused;
    EXPECT_EQ(Trim(connect("SENSOR1=1")), "CONNECT: Ok.");
    EXPECT_EQ(value("CAPTION1=?"), "pX N");
    EXPECT_EQ(value("MAX_VALUE1=?"), "14");
    // Channel 1's user table, written while open, is its range once in use; channel 0's is not.
    for (const char* c : {"OPEN=1,U,3", "CLEAR", "MIN_VALUE=2", "MAX_VALUE=9", "POINT=-50,3", "CLOSE", "TABLE1=U"})
        EXPECT_EQ(Trim(connect(c)), "CONNECT: Ok.") << c;
    EXPECT_EQ(connect("TABLE1=?").mid(39), QByteArray("\x01" "U"));
    EXPECT_EQ(value("MAX_VALUE1=?"), "9");
    EXPECT_EQ(Trim(connect("OPEN U")), "CONNECT: Ok.");
    EXPECT_EQ(connect("LENGTH").mid(39), QByteArray("\x01\x02"));
    EXPECT_EQ(value("MAX_VALUE=?"), "14");
    connect("CLOSE");
    EXPECT_EQ(Trim(connect("LENGTH")), "CONNECT: Error.");

    hub.Ask("START 1\r\n");
    const std::vector<std::pair<int, double>> values = DecodeDecimal(PortData(hub.Pass(100), 0)).Values;
    ASSERT_GE(values.size(), 2u);
    EXPECT_EQ(values[0], (std::pair<int, double>(0, 0)));   // the middle of -1000..1000
    EXPECT_EQ(values[1], (std::pair<int, double>(1, 5.5))); // the middle of 2..9
}

// A sensor that keeps to its limits refuses a period outside MIN_FREQ..MAX_FREQ by every way one
// is set, as it refuses any command it cannot take, and keeps the period it had; the limits
// themselves are taken. Without the option every period is taken. Behind the hub the port is
// silent to unknown commands: the refusal must still come, the sensor knows the command.
TEST(HubEngine, ASensorKeepingToItsLimitsRefusesPeriodsOutsideThem)
{
    enum class eWay { Relayed, HubFreq, DirectF, DirectC };
    const struct {
        eWay Way;
        const char* Name;
    } ways[] = {{eWay::Relayed, "CONNECT FREQ=n"}, {eWay::HubFreq, "FREQ p n"},
                {eWay::DirectF, "F n"},            {eWay::DirectC, "C FREQ=n"}};
    const struct {
        int Us;
        bool Within;
    } periods[] = {{34999, false}, {35000, true}, {100000, true}, {1000000, true}, {1000001, false}};
    const QByteArray ok(1, '\0');
    const QByteArray refused(1, '\1');
    for (const bool refuse : {false, true}) {
        for (const auto& way : ways) {
            for (const auto& period : periods) {
                SCOPED_TRACE(std::string(way.Name) + ' ' + std::to_string(period.Us) + (refuse ? " refusing" : ""));
                const bool direct = way.Way == eWay::DirectF || way.Way == eWay::DirectC;
                tHubConfig cfg = MakeConfig({"Q717"}, direct);   // limits 35000..1000000 µs
                cfg.Ports[0].Period = 500000;
                cfg.Ports[0].RefusePeriodsOutsideLimits = refuse;
                cfg.Ports[0].SilentToUnknown = !direct;
                tDriver device(cfg);
                const bool taken = !refuse || period.Within;
                const QByteArray n = QByteArray::number(period.Us);
                const QByteArray setting = "FREQ=" + n;
                QByteArray answer, expected;
                switch (way.Way) {
                case eWay::Relayed:
                    answer = device.Connect(setting);
                    expected = Text39(taken ? "CONNECT: Ok." : "CONNECT: Error.");
                    break;
                case eWay::HubFreq:
                    answer = device.Ask("FREQ 0 " + n + '\0');
                    expected = Text39(taken ? "FREQ: Ok." : "FREQ: Error.");
                    break;
                case eWay::DirectF:
                    answer = device.Ask("F " + n + '\0');
                    expected = taken ? ok : refused;
                    break;
                case eWay::DirectC:
                    answer = device.Ask("C " + QByteArray::number(setting.size()) + ' ' + setting + '\0');
                    expected = taken ? ok + '\0' : refused;
                    break;
                }
                EXPECT_EQ(answer, expected);
                EXPECT_EQ(device.Engine.Config().Ports[0].Period, taken ? period.Us : 500000);
            }
        }
    }
}

// The limits a period is held to are the ones the sensor reports at the time: an integrating
// sensor's in its present mode, a multi-sensor device's active sensor's.
TEST(HubEngine, APeriodIsHeldToTheLimitsTheSensorReportsNow)
{
    tHubConfig cfg = MakeConfig({"J857", "ZZ57"});
    for (tPortConfig& port : cfg.Ports)
        port.RefusePeriodsOutsideLimits = true;
    tDriver hub(cfg);
    const QByteArray error = Text39("CONNECT: Error.");
    EXPECT_EQ(hub.ConnectValue("MAX_FREQ=?"), "5000");
    EXPECT_EQ(hub.Connect("FREQ=100000"), error);
    EXPECT_EQ(hub.Connect("LEVEL=1"), Text39("CONNECT: Ok."));
    EXPECT_EQ(hub.ConnectValue("MIN_FREQ=?"), "10000");
    EXPECT_EQ(hub.Connect("FREQ=100000"), Text39("CONNECT: Ok."));
    EXPECT_EQ(hub.Connect("FREQ=5000"), error);
    EXPECT_EQ(hub.ConnectValue("FREQ=?"), "100000");

    EXPECT_EQ(hub.Ask(Req("FREQ 1 50000")), Text39("FREQ: Ok."));   // Q717: 35000..1000000
    EXPECT_EQ(hub.Connect("ACTIVE_HARDWARE_SENSOR=1", 1), Text39("CONNECT: Ok."));
    EXPECT_EQ(hub.Ask(Req("FREQ 1 50000")), Text39("FREQ: Error."));   // D357: 100000..1000000
    EXPECT_EQ(hub.Connect("FREQ=50000", 1), error);
    EXPECT_EQ(hub.ConnectValue("FREQ=?", 1), "100000");
}

// A sensor that never answers one command: nothing at all comes for it, however long the
// program waits and however often it asks, while every other command (one beginning alike
// included) and the hub's own requests are answered, and every request is recorded.
TEST(HubEngine, AnUnansweredCommandGetsNothingEveryTime)
{
    const QByteArray ok(1, '\0');
    for (const bool direct : {false, true}) {
        SCOPED_TRACE(direct ? "direct" : "behind a hub");
        tHubConfig cfg = MakeConfig({"Q717", "Q717"}, direct);
        cfg.Ports[0].Unanswered = "FREQ=?";
        tDriver device(cfg);
        const auto ask = [&](const QByteArray& command) {
            const QByteArray request = (direct ? "C " : "CONNECT 0 ") + QByteArray::number(command.size()) + ' ' + command + '\0';
            return device.Ask(request, 5000);
        };
        const QByteArray answered = direct ? ok + PadTo("\x07" "1000000", 40) : Text39("CONNECT: Ok.") + PadTo("\x07" "1000000", 40);
        EXPECT_TRUE(ask("FREQ=?").isEmpty());
        EXPECT_EQ(ask("MAX_FREQ=?"), answered);
        EXPECT_TRUE(ask("FREQ=?").isEmpty());
        EXPECT_EQ(ask("FREQ=50000"), direct ? ok + '\0' : Text39("CONNECT: Ok."));
        ASSERT_EQ(device.Engine.Records().size(), 4u);
        EXPECT_EQ(device.Engine.Records()[2].Text(), direct ? "C 6 FREQ=?" : "CONNECT 0 6 FREQ=?");
    }
    tHubConfig cfg = MakeConfig({"Q717", "Q717"});
    cfg.Ports[0].Unanswered = "FREQ=?";
    tDriver hub(cfg);
    EXPECT_EQ(hub.ConnectValue("FREQ=?", 1), "35000");
    EXPECT_EQ(hub.Ask(Req("FREQ=?")), Text39("10000"));   // the hub's own frequency
}

namespace {

// A sensor command behind the hub ("CONNECT 0 ...") or to a directly attached sensor ("C ..."),
// and its answer.
QByteArray Relay(tDriver& device, bool direct, const QByteArray& command)
{
    if (!direct)
        return device.Connect(command);
    return device.Ask("C " + QByteArray::number(command.size()) + ' ' + command + '\0');
}

// The number a period query answers, or -1 when nothing readable came.
int PeriodAnswer(tDriver& device, bool direct, const QByteArray& query)
{
    const QByteArray answer = Relay(device, direct, query);
    const qsizetype at = direct ? 1 : 39;
    if (answer.size() <= at)
        return -1;
    bool ok = false;
    const int value = Trim(answer.mid(at + 1, uint8_t(answer[at]))).toInt(&ok);
    return ok ? value : -1;
}

struct tPeriodSet {
    int Min;
    int Max;
    int Period;
    bool operator==(const tPeriodSet&) const = default;
};

void PrintTo(const tPeriodSet& set, std::ostream* out)
{
    *out << set.Min << ".." << set.Max << " at " << set.Period;
}

tPeriodSet Reported(tDriver& device, bool direct)
{
    return {PeriodAnswer(device, direct, "MIN_FREQ=?"), PeriodAnswer(device, direct, "MAX_FREQ=?"),
            PeriodAnswer(device, direct, "FREQ=?")};
}

} // namespace

// A setting of the key a port's period follows moves the period and its limits wherever the sensor
// keeps the key (a plain key, its measuring ranges, its calibrated mode, its sub-channel word), behind
// a hub and attached directly: first to ten times each, the lower limit at least twice the period
// it had; a change back brings the first set back with what was set in it, and a second change the
// second set again. A setting of the value the key has, one the sensor refuses, a query of the key
// and a setting of another key move nothing.
TEST(HubEngine, ASettingThePeriodFollowsMovesThePeriodAndItsLimits)
{
    const struct {
        const char* Code;
        bool Direct;
        QByteArray Key;
        QByteArray Same, Other, Refused; // values: the one it has, another, one it refuses (empty: none)
        QByteArray Unrelated;            // a setting of another key
        tPeriodSet Moved;
    } rows[] = {
        // 10000..1000000 at 10000: the lower limit is ten times its own.
        {"N757", false, "RANGE", "0", "1", "", "MODE=A", {100000, 10000000, 100000}},
        {"N757", true, "RANGE", "0", "2", "", "MODE=A", {100000, 10000000, 100000}},
        // 1000..1000000 at 10000: twice the period it had.
        {"R973", false, "RANGE", "1", "2", "7", "MINMAX=2", {20000, 10000000, 100000}},
        // 20000..1000000 at 100000.
        {"Z357", false, "MODE", "L", "A", "Q", "TABLE=U", {200000, 10000000, 1000000}},
        {"FQ57", false, "SRC_CHANNEL", "0", "1", "2", "MODE=S", {200000, 10000000, 1000000}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.Code) + (row.Direct ? " direct " : " ") + row.Key.toStdString());
        tHubConfig cfg = MakeConfig({row.Code}, row.Direct);
        cfg.Ports[0].PeriodMovesOn = row.Key;
        tDriver device(cfg);
        const tPortConfig& port = device.Engine.Config().Ports[0];
        const tPeriodSet first{port.MinPeriod, port.MaxPeriod, port.Period};
        const auto set = [&](const QByteArray& value) { return Relay(device, row.Direct, row.Key + '=' + value); };

        set(row.Same);
        Relay(device, row.Direct, row.Key + "=?");
        Relay(device, row.Direct, row.Unrelated);
        if (!row.Refused.isEmpty()) {
            EXPECT_EQ(set(row.Refused), row.Direct ? QByteArray(1, '\1') : Text39("CONNECT: Error."));
        }
        EXPECT_EQ(Reported(device, row.Direct), first);

        set(row.Other);
        EXPECT_EQ(Reported(device, row.Direct), row.Moved);
        EXPECT_EQ(port.Period, row.Moved.Period) << "the stream's period";
        const int setMoved = row.Moved.Min + 1;
        Relay(device, row.Direct, "FREQ=" + QByteArray::number(setMoved));
        set(row.Same);
        EXPECT_EQ(Reported(device, row.Direct), first);
        set(row.Other);
        EXPECT_EQ(Reported(device, row.Direct), (tPeriodSet{row.Moved.Min, row.Moved.Max, setMoved}));
    }
}

// A moved sensor that keeps to its limits refuses the period it had before, however a period is
// set, and takes one within its new limits; a sensor silent to its period question moves all the
// same.
TEST(HubEngine, AMovedPeriodIsHeldToTheNewLimitsAndMovesWithoutItsQuestion)
{
    for (const bool direct : {false, true}) {
        SCOPED_TRACE(direct ? "direct" : "behind a hub");
        tHubConfig cfg = MakeConfig({"N757"}, direct);   // 10000..1000000 at 10000
        cfg.Ports[0].PeriodMovesOn = "RANGE";
        cfg.Ports[0].RefusePeriodsOutsideLimits = true;
        cfg.Ports[0].Unanswered = "FREQ=?";
        tDriver device(cfg);
        const QByteArray ok = direct ? QByteArray(1, '\0') : Text39("FREQ: Ok.");
        const QByteArray refused = direct ? QByteArray(1, '\1') : Text39("FREQ: Error.");
        const auto portFreq = [&](int period) {
            return device.Ask((direct ? "F " : "FREQ 0 ") + QByteArray::number(period) + '\0');
        };
        const auto relayedFreq = [&](int period) {
            return Relay(device, direct, "FREQ=" + QByteArray::number(period));
        };
        const QByteArray relayedOk = direct ? QByteArray(2, '\0') : Text39("CONNECT: Ok.");
        const QByteArray relayedRefused = direct ? QByteArray(1, '\1') : Text39("CONNECT: Error.");

        Relay(device, direct, "RANGE=3");
        EXPECT_TRUE(Relay(device, direct, "FREQ=?").isEmpty());
        EXPECT_EQ(PeriodAnswer(device, direct, "MIN_FREQ=?"), 100000);
        EXPECT_EQ(relayedFreq(10000), relayedRefused);
        EXPECT_EQ(portFreq(10000), refused);
        EXPECT_EQ(device.Engine.Config().Ports[0].Period, 100000);
        EXPECT_EQ(relayedFreq(200000), relayedOk);
        EXPECT_EQ(portFreq(100000), ok);
        EXPECT_EQ(device.Engine.Config().Ports[0].Period, 100000);

        Relay(device, direct, "RANGE=0");
        EXPECT_EQ(portFreq(100000), ok);
        EXPECT_EQ(portFreq(1000001), refused);
        EXPECT_EQ(device.Engine.Config().Ports[0].Period, 100000);
    }
}
