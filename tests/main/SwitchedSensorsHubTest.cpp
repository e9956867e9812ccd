// The calibrated windows with switches against the simulated hub: every code opens its own
// window from the sensor list with the switches where the sensor stands, a choice reaches the
// sensor and the range is read again, and a run plots.
#include "main/HubMainFixture.h"
#include "platform/WaitUntil.h"
#include "platform/chart/Axis.h"
#include "platform/chart/Plot.h"
#include "platform/chart/Series.h"
#include "sensors/calibrated/G757FM.h"
#include "windows/CalibratedSensorFM.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <algorithm>

namespace {

class SwitchedSensorsHubTest : public tHubMainFixture {
protected:
    // The commands hub `hub` relayed from the first `command` on.
    QList<QByteArray> CommandsFrom(const QByteArray& command, size_t hub = 0) const
    {
        const QList<QByteArray> all = SensorCommands(hub);
        const qsizetype at = all.lastIndexOf(command);
        return at < 0 ? QList<QByteArray>() : all.mid(at);
    }
};

TEST_F(SwitchedSensorsHubTest, EveryCodeOpensItsWindowWithTheSensorsSettingsAndARunPlots)
{
    const struct {
        const char* Code;
        const char* Class;
        const char* Combo; // the switch that follows the sensor, or none
        int Item;
    } sensors[] = {
        {"D757", "TfmD757", "cbMeasure", 0},  {"D957", "TfmD957", "cbSensor", 0},   {"G757", "TfmG757", "cbMeasure", 0},
        {"V657", "TfmV657", "cbMode", 0},     {"V857", "TfmV657", "cbMode", 0},     {"V677", "TfmV6XX", "cbVoltage", 0},
        {"V673", "TfmV6XX", "cbVoltage", 0},  {"V676", "TfmV6XX", "cbVoltage", 0},  {"V678", "TfmV6XX", "cbVoltage", 0},
        {"V637", "TfmV6XX", "cbVoltage", 0},  {"V633", "TfmV6XX", "cbVoltage", 0},  {"V697", "TfmV6XX", "cbVoltage", 0},
        {"V693", "TfmV6XX", "cbVoltage", 0},  {"Q053", "TfmQ053", nullptr, 0},      {"Q057", "TfmQ057", "cbScope", 2},
        {"Q059", "TfmQ057", "cbScope", 2},    {"Y757", "TfmY757", nullptr, 0},      {"Z357", "TfmZ357", nullptr, 0},
        {"R957", "TfmR957", "cbRange", 1},    {"Z353", "TfmZ353", "cbRange", 1},    {"V653", "TfmV653", "cbRange", 0},
    };
    QList<QByteArray> codes;
    for (const auto& sensor : sensors)
        codes << sensor.Code;
    auto main = ConnectTo(FourPortHubs(codes, 20000));
    ShowConnected(*main);

    const std::vector<TfmCalibratedSensor*> windows = WindowsOfRows<TfmCalibratedSensor>(*main, int(codes.size()));
    for (size_t i = 0; i < std::size(sensors); ++i) {
        SCOPED_TRACE(sensors[i].Code);
        TfmCalibratedSensor* w = windows[i];
        ASSERT_NE(w, nullptr);
        EXPECT_STREQ(w->metaObject()->className(), sensors[i].Class);
        if (sensors[i].Combo) {
            auto* combo = w->findChild<QComboBox*>(QLatin1String(sensors[i].Combo));
            ASSERT_NE(combo, nullptr);
            EXPECT_EQ(combo->currentIndex(), sensors[i].Item);
        }
    }
    // R957 lists what the sensor listed.
    auto* r957 = windows[18]->findChild<QComboBox*>(QStringLiteral("cbRange"));
    ASSERT_EQ(r957->count(), 3);
    EXPECT_EQ(r957->itemText(2), QStringLiteral("0..10000"));
    EXPECT_TRUE(Prompts.Records().isEmpty()) << Prompts.MessageTexts().join(u'|').toStdString();

    main->alMain->UpdateAll();
    main->acMeasureStart->Execute();
    EXPECT_TRUE(WaitUntil([&] {
        return std::all_of(windows.begin(), windows.end(), [](TfmCalibratedSensor* w) { return w->Line0->count() >= 5; });
    }, 20000, main.get()));
    main->acMeasureStop->Execute();
    for (size_t i = 0; i < windows.size(); ++i)
        EXPECT_GE(windows[i]->Line0->count(), 5) << sensors[i].Code;
}

// A choice goes to the sensor, and the hub's acknowledgement brings the range: a key setting
// (G757), a bare command (V657) and a listed range (R957).
TEST_F(SwitchedSensorsHubTest, AChoiceReachesTheSensorAndTheRangeIsReadAgain)
{
    auto main = Connect({{"G757", "V657", "R957"}});
    ShowConnected(*main);
    const struct {
        int Port;
        const char* Combo;
        int Item;
        QList<QByteArray> Sent;
    } choices[] = {
        {0, "cbMeasure", 1, {"MEASURE=G", "MIN_VALUE=?", "MAX_VALUE=?"}},
        {1, "cbMode", 1, {"1", "MIN_VALUE=?", "MAX_VALUE=?", "MIN_FREQ=?", "MAX_FREQ=?"}},
        {2, "cbRange", 2, {"RANGE=2", "MIN_VALUE=?", "MAX_VALUE=?"}},
    };
    for (const auto& c : choices) {
        SCOPED_TRACE(c.Combo);
        TfmMeasureMDI* w = main->FindSensorWindow(c.Port);
        ASSERT_NE(w, nullptr);
        auto* combo = w->findChild<QComboBox*>(QLatin1String(c.Combo));
        ASSERT_NE(combo, nullptr);
        combo->setCurrentIndex(c.Item);
        emit combo->activated(c.Item);
        EXPECT_EQ(CommandsFrom(c.Sent[0]), c.Sent);
    }
    // The sensor keeps the setting: asked again it answers grams.
    auto* g757 = qobject_cast<TfmG757*>(main->FindSensorWindow(0));
    g757->cbMeasure->setCurrentIndex(0);
    g757->SendCommand("MEASURE=?", 1);
    EXPECT_EQ(g757->cbMeasure->currentIndex(), 1);
    EXPECT_EQ(g757->Plot0->leftAxis().caption(), QStringLiteral("m, г"));
    EXPECT_TRUE(Prompts.Records().isEmpty()) << Prompts.MessageTexts().join(u'|').toStdString();
}

// Sensors that stay silent to a range past their last one (the hub acknowledges, the answer never
// comes): both range walks end there with the sensor's ranges only, and the hub's other windows
// open without waiting out a walk through every possible range. What the connection may cost is
// measured against the same hub whose sensors refuse that range at once, connected just before on
// the same machine, so that a busy machine slows both alike.
TEST_F(SwitchedSensorsHubTest, RangeWalksEndAtASilentSensorsLastRange)
{
    hubsim::tHubConfig config = hubsim::MakeConfig({"R973", "R957", "V973", "ZZ57"});
    QElapsedTimer clock;
    clock.start();
    ConnectTo({config});
    const qint64 refusingMs = clock.elapsed();
    Hubs.clear();

    for (int port : {0, 1})
        config.Ports[size_t(port)].SilentToUnknown = true;
    clock.restart();
    auto main = ConnectTo({config});
    const qint64 elapsedMs = clock.elapsed();
    ShowConnected(*main);

    const struct {
        int Port;
        QByteArray Walk;
        QStringList Items;
    } walks[] = {
        {0, "MINMAX=", {QStringLiteral("0..2"), QStringLiteral("-10..10"), QStringLiteral("0..100")}},
        {1, "MINMAX ", {QStringLiteral("0..100"), QStringLiteral("0..1000"), QStringLiteral("0..10000")}},
    };
    const QList<QByteArray> commands = SensorCommands();
    for (const auto& walk : walks) {
        SCOPED_TRACE(walk.Walk.constData());
        TfmMeasureMDI* w = main->FindSensorWindow(walk.Port);
        ASSERT_NE(w, nullptr);
        auto* combo = w->findChild<QComboBox*>(QStringLiteral("cbRange"));
        ASSERT_NE(combo, nullptr);
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        EXPECT_EQ(items.join(u'|').toStdString(), walk.Items.join(u'|').toStdString());
        EXPECT_EQ(combo->currentIndex(), 1);
        // The ranges and the one past the last, asked once each.
        EXPECT_EQ(std::count_if(commands.begin(), commands.end(),
                                [&](const QByteArray& c) { return c.startsWith(walk.Walk); }),
                  4);
    }
    for (int port : {2, 3})
        EXPECT_NE(main->FindSensorWindow(port), nullptr) << port;
    // Two waits for a sensor's reply that never comes, and room for a busy machine's pace; a walk
    // through every range would wait dozens of times.
    constexpr qint64 kSilentWaitMs = 600;
    EXPECT_LT(elapsedMs, refusingMs + 2 * kSilentWaitMs + std::max<qint64>(2000, refusingMs / 2))
        << "refusing: " << refusingMs << " ms";
    EXPECT_TRUE(Prompts.Records().isEmpty()) << Prompts.MessageTexts().join(u'|').toStdString();
}

// The hub streams a ramp of 2 per sample, a sample every 20 ms, framed every 5 ms as real hubs
// do: the force window gets each value once, in order, at the middle of its period.
TEST_F(SwitchedSensorsHubTest, AForceWindowPlotsTheHubsStream)
{
    hubsim::tHubConfig config = hubsim::MakeConfig({"G757"});
    config.FramePeriodMs = 5;
    hubsim::tPortConfig& port = config.Ports[0];
    port.Wave = {hubsim::eWave::Ramp, 0, 1000, 10.0};
    port.Period = port.MinPeriod = 20000;
    auto main = ConnectTo({config});
    ShowConnected(*main);
    auto* w = qobject_cast<TfmG757*>(main->FindSensorWindow(0));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Plot0->leftAxis().caption(), QStringLiteral("F, Н"));

    main->alMain->UpdateAll();
    main->acMeasureStart->Execute();
    EXPECT_FALSE(w->cbMeasure->isEnabled());
    EXPECT_TRUE(WaitUntil([&] { return w->Line0->count() >= 30; }, 15000, main.get()));
    main->acMeasureStop->Execute();
    EXPECT_TRUE(w->cbMeasure->isEnabled());
    const int count = w->Line0->count();
    ASSERT_GE(count, 30);
    for (int k = 0; k < count; ++k) {
        ASSERT_NEAR(w->Line0->x(k), (k + 0.5) * 0.02, 1e-9) << k;
        ASSERT_DOUBLE_EQ(w->Line0->y(k), 2.0 * k) << k;
    }
}

} // namespace
