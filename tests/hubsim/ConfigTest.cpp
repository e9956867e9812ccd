/*
 * Checks how the simulated hub is configured and how its sensors answer. The answer tests build a
 * configuration, give it to a tDriver and send commands through Connect(); the hub keeps its state
 * between them, so in a list of exchanges the earlier settings shape the later replies and the
 * order matters. The configuration tests parse ini text or command-line arguments and compare the
 * resulting fields, and some then question a hub built from them. Ports are numbered from 0, in
 * the order of the model list.
 */
#include "HubTestSupport.h"

#include "hubsim/HubConfig.h"
#include "hubsim/ModelTables.h"

#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <cmath>

using namespace hubsim;
using namespace hubsim::test;

namespace {

// The CONNECT reply after the 39-byte acknowledgement, or "ERROR" when refused.
QByteArray Connect(tDriver& hub, int port, const QByteArray& command)
{
    // The command is framed with its port and length and ends with a NUL: "MEASURE=?" to port 0
    // goes out as "CONNECT 0 9 MEASURE=?" and the NUL.
    const QByteArray answer = hub.Ask(QByteArray("CONNECT ") + QByteArray::number(port) + ' ' +
                                      QByteArray::number(command.size()) + ' ' + command + '\0');
    // Anything but the acknowledgement, an empty answer included, becomes "ERROR".
    if (!answer.startsWith("CONNECT: Ok."))
        return "ERROR";
    // An accepted command that returns no data leaves nothing after the acknowledgement. The
    // result is then empty, which the tests tell apart from "ERROR".
    return answer.mid(39);
}

// A 39-byte answer as CONNECT returns it: the length byte, the text, NULs.
QByteArray Text39(const QByteArray& text)
{
    // 40 bytes in all: "0,2" becomes the byte 3, the three characters and 36 NULs. The text must
    // not be longer than 39 bytes, or the padding length would be negative.
    return QByteArray(1, char(text.size())) + text + QByteArray(39 - text.size(), '\0');
}

// One command to a port and the reply expected (see Connect).
struct tExchange {
    int Port;
    const char* Command;
    // Empty when the command is accepted without data, "ERROR" when it is refused.
    QByteArray Reply;
};

} // namespace

TEST(ModelTables, ModelKeysAnswerInTheirOwnForms)
{
    // The rows below name these by position: port 0 is R357, port 4 is R756.
    tDriver hub(MakeConfig({"R357", "O757", "N757", "J357", "R756"}));
    struct tCase {
        int Port;
        const char* Command;
        QByteArray Reply;
    };
    // Literals such as "\x03" "3.3" are split because a hex escape takes in every hex digit that
    // follows it. Replies built with NULs add up to 40 bytes, for instance 1 + 8 + 31 for
    // "-0.5,0.5"; the short ones have a length byte and one byte of data.
    const tCase cases[] = {
        {0, "MEASURE=?", QByteArray("\x01N")},
        {0, "MEASURE=R", QByteArray("\x01R")},          // this setting answers one byte
        {0, "MEASURE=?", QByteArray("\x01R")},
        {1, "DIRECTION=?", QByteArray("\x01U")},
        {1, "MINMAX 7", QByteArray("\x08-0.5,0.5") + QByteArray(31, '\0')},
        {1, "MINMAX 2", QByteArray("\x05None.") + QByteArray(34, '\0')},
        {1, "ADC_REF", QByteArray("\x03" "3.3") + QByteArray(36, '\0')},
        {2, "ZERO_X=2000", QByteArray("\x04" "2000") + QByteArray(35, '\0')},
        {2, "RANGE=2", ""},
        {2, "RANGE=?", QByteArray("\x01" "2")},
        {3, "READY=?", QByteArray("\x01Y")},
        {3, "INIT", ""},
        {3, "STEP=+", ""},
        {3, "MINMAX 7", "ERROR"},
        {4, "SENSORS=?", QByteArray("\x01\x0F")},              // a mask of the inputs
        {4, "VIEW=P", ""},
        {4, "VIEW=?", QByteArray("\x01P")},
    };
    for (const tCase& c : cases)
        EXPECT_EQ(Connect(hub, c.Port, c.Command), c.Reply) << c.Command;
}

// Three sensors of one model show three cases: port 0 runs through the model's own script, port 1
// has its script replaced by a single entry, and port 2 has its script ended by a setting.
TEST(ModelTables, AScriptedKeyAnswersInOrderRepeatsItsLastAndASettingEndsIt)
{
    tHubConfig cfg = MakeConfig({"N065", "N065", "N065"});
    EXPECT_EQ(cfg.Ports[0].Date, QByteArray("010920")) << "the sensor with the balance procedure";
    // The entry has to be added before the hub is built from cfg.
    ASSERT_TRUE(AddKeyEntry(cfg.Ports[1], "READY", "3"));
    tDriver hub(cfg);
    // Port 0 gives 1, 1, 2 and then 2 again, once the list has run out. Port 2 gives its first 1,
    // and after READY=0 it answers with the value set, not with the rest of the script.
    const tExchange cases[] = {
        {0, "BALANCE", ""},
        {0, "READY=?", QByteArray("\x01" "1")},
        {0, "READY=?", QByteArray("\x01" "1")},
        {0, "READY=?", QByteArray("\x01" "2")},
        {0, "READY=?", QByteArray("\x01" "2")},
        {1, "READY=?", QByteArray("\x01" "3")},
        {1, "READY=?", QByteArray("\x01" "3")},
        {2, "READY=?", QByteArray("\x01" "1")},
        {2, "READY=0", ""},
        {2, "READY=?", QByteArray("\x01" "0")},
        {2, "READY=?", QByteArray("\x01" "0")},
        {0, "MIN_VALUE=?", Text39("0")},
        {0, "MAX_VALUE=?", Text39("200")},
        {0, "UNITS=?", Text39("FNU")},
    };
    for (const tExchange& c : cases)
        EXPECT_EQ(Connect(hub, c.Port, c.Command), c.Reply) << c.Port << ' ' << c.Command;
}

TEST(ModelTables, ARangeSensorDescribesItsRangesAndSwitchesBetweenThem)
{
    tDriver hub(MakeConfig({"R973", "V253", "L357"}));
    // MINMAX=n describes a range without choosing it: after MINMAX=2 the sensor still reports
    // range 1 and a maximum of 10. RANGE=2 does switch, and the maximum becomes 100. The refused
    // RANGE=3 leaves range 2 in force. These range numbers come back as a raw byte, \x02, not as
    // the digit "2".
    const tExchange cases[] = {
        {0, "MINMAX=0", Text39("0,2")},
        {0, "MINMAX=2", Text39("0,100")},
        {0, "MINMAX=3", "ERROR"},      // the end of the list
        {0, "MINMAX=-1", "ERROR"},
        {0, "RANGE=?", QByteArray("\x01\x01")},
        {0, "MAX_VALUE=?", Text39("10")},
        {0, "RANGE=2", ""},
        {0, "RANGE=?", QByteArray("\x01\x02")},
        {0, "MIN_VALUE=?", Text39("0")},
        {0, "MAX_VALUE=?", Text39("100")},
        {0, "RANGE=3", "ERROR"},
        {0, "RANGE=?", QByteArray("\x01\x02")},
        // The other voltage sensor knows the blank form only.
        {1, "MINMAX 0", Text39("-10,10")},
        {1, "MINMAX=0", "ERROR"},
        {2, "CAPTION=?", Text39("\xCC\xE0\xF1\xF1\xE0")},   // "Масса" in Windows-1251
        {2, "MAX_VALUE=?", Text39("200")},
    };
    for (const tExchange& c : cases)
        EXPECT_EQ(Connect(hub, c.Port, c.Command), c.Reply) << c.Port << ' ' << c.Command;
}

// S757's tables cover 0..200 and 0..20 kPa: the chosen table is the sensor's range.
TEST(ModelTables, S757sRangeFollowsItsTable)
{
    tDriver hub(MakeConfig({"S757", "S357"}));
    // Port 0 starts at 200, drops to 20 with TABLE=U and returns to 200 with TABLE=B, so the
    // change is seen in both directions; the minimum stays 0.
    const tExchange cases[] = {
        {0, "MAX_VALUE=?", Text39("200")}, {0, "TABLE=U", ""}, {0, "TABLE=?", "\x01U"},
        {0, "MIN_VALUE=?", Text39("0")},   {0, "MAX_VALUE=?", Text39("20")},
        {0, "TABLE=B", ""},                {0, "MAX_VALUE=?", Text39("200")},
        // The other pressure sensors' tables are alike: the range stays.
        {1, "TABLE=U", ""},                {1, "MAX_VALUE=?", Text39("200")},
    };
    for (const tExchange& c : cases)
        EXPECT_EQ(Connect(hub, c.Port, c.Command), c.Reply) << c.Port << ' ' << c.Command;
}

TEST(Waveform, RelaxSettlesFromMaxTowardsMinWithItsTimeConstant)
{
    // Set to another wave first, so that the checks below can only pass if ParseWave really stored
    // its result.
    eWave wave = eWave::Sine;
    ASSERT_TRUE(ParseWave(QStringLiteral("Relax"), wave));
    // Minimum 100, maximum 150 and a time constant of 0.5 s.
    const tWaveform relax{wave, 100, 150, 0.5};
    EXPECT_DOUBLE_EQ(relax.Value(0, 0, 0), 150);
    // The time is in microseconds, so 500000 is one time constant: the distance of 50 has shrunk
    // to 50/e, about 18.4, and the value is about 118.4.
    EXPECT_NEAR(relax.Value(0, 500000, 0), 100 + 50 / M_E, 1e-12);
    // 20 s are 40 time constants. What is left of the 50 is about 2e-16, well inside the
    // tolerance; a periodic wave would have jumped back up.
    EXPECT_NEAR(relax.Value(0, 20000000, 0), 100, 1e-12); // it does not start again
    // The name was given as "Relax" and comes back in lower case: parsing ignores case and
    // WaveName gives the one standard form.
    EXPECT_EQ(WaveName(wave), QStringLiteral("relax"));
}

TEST(ModelTables, EveryModelAnswersTheGenericQueries)
{
    // X999 is in the list although it is no known model: an unknown code still has to answer the
    // generic queries.
    for (const char* model : {"Q717", "D357", "R757", "V253", "D757", "ZZ57", "X999"}) {
        // A new hub for each model, so no setting carries over from one to the next.
        tDriver hub(MakeConfig({model}));
        for (const char* query : {"MIN_FREQ=?", "MAX_FREQ=?", "FREQ=?", "MIN_VALUE=?", "MAX_VALUE=?",
                                  "CAPTION=?", "UNITS=?", "PARAM_COUNT"})
            EXPECT_EQ(Connect(hub, 0, query).size(), 40) << model << ' ' << query;
        // The QByteArray makes this a comparison of texts; two plain char pointers would be
        // compared by address.
        EXPECT_EQ(IsKnownModel(model), QByteArray(model) != "X999");
    }
}

TEST(HubConfig, IniFileDescribesTheHubAndItsPorts)
{
    // The text also carries a byte order mark, a comment, CR LF line ends and a decimal comma, so
    // the reader has to cope with them as well as with the keys.
    const QByteArray ini = "\xEF\xBB\xBF; a test hub\r\n"
                           "[Hub]\r\nName=R-TanvoHub\r\nSerial=12345678\r\nPorts=2\r\nPacketSize=64\r\n"
                           "EmptyAnswer=1\r\nStreamLimit=6000\r\n"
                           "[Port1]\r\nModel=Q717\r\nWave=ramp\r\nMin=-5\r\nMax=5,5\r\nCaption=Тест\r\n"
                           "Params=GAIN\r\nGAIN=2\r\nCOLOUR:1:1=R\r\n!HELLO:-1=world\r\n";
    tHubConfig cfg;
    QString error;
    ASSERT_TRUE(LoadConfigText(ini, cfg, error)) << error.toStdString();
    EXPECT_FALSE(cfg.Direct);
    EXPECT_EQ(cfg.Serial, "12345678");
    EXPECT_EQ(cfg.PacketSize, 64);
    EXPECT_EQ(cfg.StreamLimitMs, 6000);
    ASSERT_EQ(cfg.Ports.size(), 2u);
    // [Port0] has no section, so it counts as an empty port, while Ports=2 still makes room for
    // it.
    EXPECT_EQ(cfg.Ports[0].Model, "NULL");
    const tPortConfig& port = cfg.Ports[1];
    EXPECT_EQ(port.Model, "Q717");
    EXPECT_EQ(port.Period, 35000);   // from the model table
    EXPECT_EQ(port.Wave.Wave, eWave::Ramp);
    // "5,5" in the file is read as 5.5.
    EXPECT_DOUBLE_EQ(port.Wave.Max, 5.5);

    tDriver hub(cfg);
    // With EmptyAnswer=1 a lone NUL is answered with one byte.
    EXPECT_EQ(hub.Ask(QByteArray(1, '\0')).size(), 1);
    // The caption is UTF-8 in the file, two bytes a letter, and leaves the hub in Windows-1251:
    // the length byte is 4, not 8.
    EXPECT_EQ(Connect(hub, 1, "CAPTION=?").mid(0, 5), QByteArray("\x04\xD2\xE5\xF1\xF2"));
    EXPECT_EQ(Connect(hub, 1, "GAIN=?"), QByteArray("\x01" "2"));
    // For this key the setting itself returns data, where an ordinary accepted setting would give
    // an empty reply.
    EXPECT_EQ(Connect(hub, 1, "COLOUR=G"), QByteArray("\x01G"));
    // A '!' entry is asked for by its bare name, without "=?". Its reply here is the length byte 5
    // and the text, with no padding.
    EXPECT_EQ(Connect(hub, 1, "HELLO"), QByteArray("\x05world"));
}

// The sensor options of a port: the whole rest of the line is the unanswered command, '=' and all.
TEST(HubConfig, IniPortsRefusePeriodsLeaveACommandUnansweredAndMoveTheirPeriod)
{
    // The three ports cover keys given, keys given with neutral or empty values, and keys left
    // out. "refuse" and "Accept" are both understood, so the case of the word does not matter.
    const QByteArray ini = "[Hub]\nPorts=3\n"
                           "[Port0]\nModel=Q717\nPeriodLimits=refuse\nUnanswered=FREQ=?\nPeriodMovesOn=MODE\n"
                           "[Port1]\nModel=Q717\nPeriodLimits=Accept\nUnanswered=MINMAX 2\nPeriodMovesOn=\n"
                           "[Port2]\nModel=Q717\n";
    tHubConfig cfg;
    QString error;
    ASSERT_TRUE(LoadConfigText(ini, cfg, error)) << error.toStdString();
    // Port 1 with Accept and an empty PeriodMovesOn ends up like port 2 in those two fields, so
    // the neutral values equal the defaults.
    const struct {
        bool Refuse;
        QByteArray Unanswered;
        QByteArray MovesOn;
    } expected[] = {{true, "FREQ=?", "MODE"}, {false, "MINMAX 2", ""}, {false, "", ""}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(cfg.Ports[i].RefusePeriodsOutsideLimits, expected[i].Refuse) << i;
        EXPECT_EQ(cfg.Ports[i].Unanswered, expected[i].Unanswered) << i;
        EXPECT_EQ(cfg.Ports[i].PeriodMovesOn, expected[i].MovesOn) << i;
    }
}

TEST(HubConfig, BadConfigurationsAreRefusedWithAMessage)
{
    const char* bad[] = {
        "[Hub]\nPorts=0\n",
        "[Hub]\nPorts=x\n",
        "[Hub]\nPorts=5\n",   // more than the stream's channel markers reach
        "[Hub]\nColour=red\n",
        "[Port3]\nModel=Q717\n",
        "[Port0]\nWave=zigzag\n",
        "[Port0]\nChannels=17\n",
        "[Port0]\nKEY:x=1\n",
        "[Port0]\nPeriodLimits=strict\n",
        "[Port0]\nPeriodMovesOn=RANGE=1\n",
    };
    for (const char* text : bad) {
        // Starts with a known model, so that the last check can show that a refused text leaves
        // the caller's configuration alone.
        tHubConfig cfg = MakeConfig({"Q717"});
        QString error;
        EXPECT_FALSE(LoadConfigText(text, cfg, error)) << text;
        EXPECT_FALSE(error.isEmpty()) << text;
        EXPECT_EQ(cfg.Ports[0].Model, "Q717");   // unchanged
    }
    tHubConfig cfg;
    QString error;
    // A file that cannot be opened is an error, not an empty configuration.
    EXPECT_FALSE(LoadConfigFile("/nonexistent/hub.ini", cfg, error));
}

TEST(HubConfig, CommandLine)
{
    // The same object is used for all the parses here, so the later checks also show that a new
    // command line leaves nothing of the one before.
    tCommandLine line;
    QString error;
    ASSERT_TRUE(ParseCommandLine({"Q717", "NULL", "D357:ramp", "--log", "/tmp/x.log"}, line, error));
    EXPECT_EQ(line.Config.Ports.size(), 3u);
    EXPECT_EQ(line.Config.Ports[2].Wave.Wave, eWave::Ramp);
    EXPECT_EQ(line.LogFile, "/tmp/x.log");
    // No frame period was given, so this is the default.
    EXPECT_EQ(line.Config.FramePeriodMs, 100);

    ASSERT_TRUE(ParseCommandLine({"--frame-period", "5", "Q717"}, line, error));
    EXPECT_EQ(line.Config.FramePeriodMs, 5);

    // A code without a wave keeps its model's own signal; a named wave replaces it.
    ASSERT_TRUE(ParseCommandLine({"J657", "J657:square"}, line, error));
    EXPECT_EQ(line.Config.Ports[0].Wave.Wave, eWave::Beat);
    EXPECT_EQ(line.Config.Ports[1].Wave.Wave, eWave::Square);

    ASSERT_TRUE(ParseCommandLine({"Q717", "NULL", "NULL", "D357"}, line, error));
    EXPECT_EQ(line.Config.Ports.size(), 4u);
    // Help is accepted without any sensor, although an empty command line is refused below.
    ASSERT_TRUE(ParseCommandLine({"--help"}, line, error));
    EXPECT_TRUE(line.Help);

    ASSERT_TRUE(ParseCommandLine({"--direct", "D757:noise"}, line, error));
    EXPECT_TRUE(line.Config.Direct);
    // A directly attached sensor stands in for the hub, and the device takes the sensor's code as
    // its name.
    EXPECT_EQ(line.Config.Name, "D757");
    EXPECT_EQ(line.Config.Ports[0].Wave.Wave, eWave::Noise);

    // The sensor options reach every port with a sensor, whatever else is given with them.
    ASSERT_TRUE(ParseCommandLine({"--unanswered", "FREQ=?", "D357:ramp", "NULL", "--refuse-outside-limits", "N757"}, line,
                                 error)) << error.toStdString();
    ASSERT_EQ(line.Config.Ports.size(), 3u);
    // Ports 0 and 2 have sensors. One option stands before them and one between them, so the
    // position on the command line makes no difference.
    for (size_t i : {0, 2}) {
        EXPECT_TRUE(line.Config.Ports[i].RefusePeriodsOutsideLimits) << i;
        EXPECT_EQ(line.Config.Ports[i].Unanswered, "FREQ=?") << i;
    }
    EXPECT_EQ(line.Config.Ports[0].Wave.Wave, eWave::Ramp);
    // The NULL port in the middle gets none of the options.
    EXPECT_FALSE(line.Config.Ports[1].RefusePeriodsOutsideLimits);
    EXPECT_TRUE(line.Config.Ports[1].Unanswered.isEmpty());
    ASSERT_TRUE(ParseCommandLine({"--direct", "--refuse-outside-limits", "Q717", "--unanswered", "MAX_FREQ=?"}, line, error));
    ASSERT_EQ(line.Config.Ports.size(), 1u);
    EXPECT_TRUE(line.Config.Ports[0].RefusePeriodsOutsideLimits);
    EXPECT_EQ(line.Config.Ports[0].Unanswered, "MAX_FREQ=?");
    ASSERT_TRUE(ParseCommandLine({"N757", "NULL", "--period-moves-on", "RANGE", "D357"}, line, error));
    for (size_t i : {0, 2})
        EXPECT_EQ(line.Config.Ports[i].PeriodMovesOn, "RANGE") << i;
    EXPECT_TRUE(line.Config.Ports[1].PeriodMovesOn.isEmpty());
    // Without them no port refuses, keeps silent or moves its period.
    ASSERT_TRUE(ParseCommandLine({"Q717"}, line, error));
    EXPECT_FALSE(line.Config.Ports[0].RefusePeriodsOutsideLimits);
    EXPECT_TRUE(line.Config.Ports[0].Unanswered.isEmpty());
    EXPECT_TRUE(line.Config.Ports[0].PeriodMovesOn.isEmpty());

    // Refused here: no sensor at all, an unknown option or wave, an option without its value or
    // with an empty one, an option given twice, a key with a value where a bare key is wanted, a
    // frame period of 0, and five ports.
    for (const QStringList& args : {QStringList{}, QStringList{"--bogus", "Q717"}, QStringList{"Q717:zigzag"},
                                    QStringList{"Q717", "--unanswered"}, QStringList{"--unanswered", "", "Q717"},
                                    QStringList{"--unanswered", "FREQ=?", "--unanswered", "MAX_FREQ=?", "Q717"},
                                    QStringList{"Q717", "--period-moves-on"}, QStringList{"--period-moves-on", "MODE=1", "Q717"},
                                    QStringList{"--period-moves-on", "MODE", "--period-moves-on", "RANGE", "Q717"},
                                    QStringList{"--config"}, QStringList{"--frame-period", "0", "Q717"},
                                    QStringList{"Q717", "--frame-period"},
                                    QStringList{"Q717", "Q717", "Q717", "Q717", "Q717"}})
        EXPECT_FALSE(ParseCommandLine(args, line, error)) << args.join(' ').toStdString();
}

// The command line's sensor options come after the file's port keys, as --frame-period comes after
// its FramePeriod; what they do not say, the file does.
TEST(HubConfig, CommandLineSensorOptionsApplyOverTheConfigFile)
{
    QTemporaryFile file;
    // A QTemporaryFile has a name on disk only after open(). The file is removed again when the
    // object goes out of scope.
    ASSERT_TRUE(file.open());
    file.write("[Hub]\nPorts=3\nFramePeriod=50\n[Port0]\nModel=Q717\nPeriodLimits=accept\nUnanswered=MIN_FREQ=?\n"
               "PeriodMovesOn=MODE\n[Port1]\nModel=D357\nPeriodLimits=refuse\n[Port2]\nModel=NULL\n");
    // Closing writes the buffered text out; the parser opens the file by name and would otherwise
    // risk finding it incomplete.
    file.close();
    tCommandLine line;
    QString error;
    ASSERT_TRUE(ParseCommandLine({"--config", file.fileName(), "--unanswered", "FREQ=?"}, line, error))
        << error.toStdString();
    // --frame-period was not given, so the file's 50 stands and not the default of 100.
    EXPECT_EQ(line.Config.FramePeriodMs, 50);
    EXPECT_FALSE(line.Config.Ports[0].RefusePeriodsOutsideLimits);
    EXPECT_TRUE(line.Config.Ports[1].RefusePeriodsOutsideLimits);
    // Port 0 had MIN_FREQ=? from the file and port 1 had nothing; the command line's value
    // replaces the one and fills the other.
    for (size_t i : {0, 1})
        EXPECT_EQ(line.Config.Ports[i].Unanswered, "FREQ=?") << i;
    EXPECT_TRUE(line.Config.Ports[2].Unanswered.isEmpty());
    EXPECT_EQ(line.Config.Ports[0].PeriodMovesOn, "MODE");
    EXPECT_TRUE(line.Config.Ports[1].PeriodMovesOn.isEmpty());

    // --config comes last on purpose: the options still win over the file, so the result does not
    // depend on the order of the arguments.
    ASSERT_TRUE(ParseCommandLine({"--refuse-outside-limits", "--frame-period", "5", "--period-moves-on", "RANGE", "--config",
                                  file.fileName()},
                                 line, error));
    EXPECT_EQ(line.Config.FramePeriodMs, 5);
    // The file says accept for this port; the option overrides it.
    EXPECT_TRUE(line.Config.Ports[0].RefusePeriodsOutsideLimits);
    // This time --unanswered is not given, so the file's own value is back and the FREQ=? of the
    // previous parse is gone.
    EXPECT_EQ(line.Config.Ports[0].Unanswered, "MIN_FREQ=?");
    for (size_t i : {0, 1})
        EXPECT_EQ(line.Config.Ports[i].PeriodMovesOn, "RANGE") << i;
    EXPECT_TRUE(line.Config.Ports[2].PeriodMovesOn.isEmpty());
}

TEST(ModelTables, MultiSensorAnswersAsItsActiveHardwareSensor)
{
    tDriver hub(MakeConfig({"ZZ57"}));
    // mid(1, 5) steps over the length byte and takes the five digits, leaving out the padding.
    EXPECT_EQ(Connect(hub, 0, "FREQ=?").mid(1, 5), "35000");   // Q717 first
    // The sensors are numbered 0 and 1, so 2 is refused. The setting after it is accepted, so the
    // refusal blocks nothing.
    EXPECT_EQ(Connect(hub, 0, "ACTIVE_HARDWARE_SENSOR=2"), "ERROR");
    EXPECT_EQ(Connect(hub, 0, "ACTIVE_HARDWARE_SENSOR=1"), "");
    EXPECT_EQ(Connect(hub, 0, "FREQ=?").mid(1, 6), "100000");  // now D357
    // Nine letters are nine bytes in Windows-1251, which is why nine are taken after the length
    // byte.
    EXPECT_EQ(Connect(hub, 0, "CAPTION=?").mid(1, 9), ToCp1251(QString::fromUtf8("Влажность")));
    // Names the sensor at index 0 although sensor 1 is the active one.
    EXPECT_EQ(Connect(hub, 0, "HARDWARE_SENSOR=0").mid(1, 4), "Q717");
}

TEST(HubConfig, CalibratedPortWithoutModelEntryGetsTheCalibratedDefaults)
{
    const QByteArray ini = "[Hub]\nPorts=2\n[Port0]\nModel=X123\nCalibrated=1\nMin=0\nMax=50\nWave=constant\n"
                           "Caption=Сила\nUnits=Н\n[Port1]\nModel=X124\nCalibrated=1\n!RAW=7\n";
    tHubConfig cfg;
    QString error;
    ASSERT_TRUE(LoadConfigText(ini, cfg, error)) << error.toStdString();
    tDriver hub(cfg);
    // Padding for the replies below. With the length byte and the text each comes to 40 bytes: 1 +
    // 3 + 36, 1 + 4 + 35 and 1 + 1 + 38.
    const QByteArray text = QByteArray(38, '\0');
    EXPECT_EQ(Connect(hub, 0, "ADC_REF"), QByteArray("\x03" "3.3") + text.left(36));
    EXPECT_EQ(Connect(hub, 0, "ADC_DROP"), QByteArray("\x04" "4096") + text.left(35));
    EXPECT_EQ(Connect(hub, 0, "RAW"), QByteArray("\x04" "2048") + text.left(35));
    // The calibrated defaults fill gaps and do not overwrite: port 1 keeps its 7, while port 0,
    // which has no RAW in the file, gets 2048.
    EXPECT_EQ(Connect(hub, 1, "RAW"), QByteArray("\x01" "7") + text.left(38)) << "the port's own entry stays";
    // The texts of the file reach the program in Windows-1251.
    EXPECT_EQ(Connect(hub, 0, "CAPTION=?").mid(1, 4), ToCp1251(QStringLiteral("Сила")));
    EXPECT_EQ(Connect(hub, 0, "UNITS=?").mid(1, 1), QByteArray("\xCD"));
    // Both tables are opened, read and closed in turn, and both hold the same last point.
    for (const char* table : {"OPEN B", "OPEN U"}) {
        EXPECT_EQ(Connect(hub, 0, table), "");
        // The length is a raw byte, \x02, for two points.
        EXPECT_EQ(Connect(hub, 0, "LENGTH"), QByteArray("\x01\x02"));
        // Points are counted from 1, so point 2 is the last one: the top code 4095 stands for the
        // configured maximum of 50.
        EXPECT_EQ(Connect(hub, 0, "GET 2").mid(1, 7), "4095,50");
        EXPECT_EQ(Connect(hub, 0, "CLOSE"), "");
    }

    // In mode A the sensor streams its converter's codes: 25, the middle of 0..50, is code 2048.
    EXPECT_EQ(Connect(hub, 0, "MODE=A"), "");
    hub.Ask("START 1\r\n");
    // One frame period passes, enough for the stream to deliver its first frame.
    const QByteArray frame = hub.Pass(cfg.FramePeriodMs);
    const tDecoded values = DecodeDecimal(PortData(frame, 0));
    // Guards the [0] below when the frame held no values for this port.
    ASSERT_FALSE(values.Values.empty());
    // The wave is constant, so the first value can be compared exactly whatever moment it was
    // sampled at.
    EXPECT_DOUBLE_EQ(values.Values[0].second, 2048);
}
