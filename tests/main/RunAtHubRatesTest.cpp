// A run against the simulated hub at the rates real hubs send: every frame's bytes reach their
// sensor's window, in order, once.
#include "hubsim/PtyHub.h"
#include "main/HubMainFixture.h"
#include "platform/PanelStatusBar.h"
#include "main/PlainSensorFM.h"
#include "main/SensorFactory.h"
#include "platform/WaitUntil.h"
#include "windows/SensorWindowRegistry.h"

#include <QTimer>
#include <map>
#include <mutex>

namespace {
// A placeholder window that keeps every block the main window hands it.
class tRecordingSensor : public TfmPlainSensor {
public:
    using TfmPlainSensor::TfmPlainSensor;
    void ParseData(std::vector<unsigned char>& Data) override
    {
        Received[Tag()].append(reinterpret_cast<const char*>(Data.data()), qsizetype(Data.size()));
        ++Calls[Tag()];
        TfmPlainSensor::ParseData(Data);
    }
    static inline std::map<int, QByteArray> Received;
    static inline std::map<int, int> Calls;
};

// Makes the given classes recording windows for the length of a test.
class tRecordingClasses {
public:
    explicit tRecordingClasses(const QStringList& classes)
    {
        tRecordingSensor::Received.clear();
        tRecordingSensor::Calls.clear();
        for (const QString& name : classes) {
            FOld.emplace_back(name, FindSensorWindowClass(name));
            RegisterSensorWindowClass(name, [name](IMainServices* main) {
                return std::make_unique<tRecordingSensor>(main, name);
            });
        }
    }
    ~tRecordingClasses()
    {
        for (auto& [name, creator] : FOld)
            RegisterSensorWindowClass(name, creator);
    }

private:
    std::vector<std::pair<QString, tSensorWindowCreator>> FOld;
};

class RunAtHubRatesTest : public tHubMainFixture {};
} // namespace

TEST_F(RunAtHubRatesTest, EveryFrameReachesItsSensorsWindowOnceInOrder)
{
    struct tCase {
        const char* Name;
        int FramePeriodMs;
        int SamplePeriodUs;   // 0: the sensors' own
        int Frames;           // frames to see delivered before the stop
    };
    const tCase cases[] = {
        {"a hub's real rate", 5, 1000, 60},
        {"the demo's rate", 100, 0, 6},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.Name);
        tRecordingClasses recording({QStringLiteral("TfmQ717"), QStringLiteral("TfmD357")});
        // Two sensors on ports that are not next to each other.
        hubsim::tHubConfig config = hubsim::MakeConfig({"Q717", "NULL", "D357"});
        config.FramePeriodMs = c.FramePeriodMs;
        for (size_t port : {0u, 2u}) {
            config.Ports[port].Wave.Wave = hubsim::eWave::Ramp;
            if (c.SamplePeriodUs)
                config.Ports[port].Period = config.Ports[port].MinPeriod = c.SamplePeriodUs;
        }
        Hubs.clear();
        auto window = ConnectTo({config});
        ASSERT_NE(window->FindSensorWindow(0), nullptr);
        ASSERT_NE(window->FindSensorWindow(2), nullptr);

        std::mutex lock;
        std::vector<hubsim::tSentFrame> sent;
        Hubs[0]->SetFrameListener([&](const hubsim::tSentFrame& frame) {
            std::lock_guard guard(lock);
            sent.push_back(frame);
        });
        auto sentFrames = [&] {
            std::lock_guard guard(lock);
            return sent;
        };
        // What the hub sent for a port in its first `count` frames.
        auto portBytes = [](const std::vector<hubsim::tSentFrame>& frames, size_t count, int port) {
            QByteArray bytes;
            for (size_t i = 0; i < count && i < frames.size(); ++i)
                if (const auto found = frames[i].PortData.find(port); found != frames[i].PortData.end())
                    bytes += found->second;
            return bytes;
        };

        window->alMain->UpdateAll();
        window->acMeasureStart->Execute();
        ASSERT_TRUE(window->acMeasureStop->Enabled());
        const QString elapsed = QStringLiteral("00:00.0");
        EXPECT_TRUE(WaitUntil([&] { return window->stbMain->PanelText(window->ElapsedPanel()) != elapsed; }, 3000))
            << "the data timer never fired";
        EXPECT_TRUE(WaitUntil([&] { return sentFrames().size() >= size_t(c.Frames); }, 5000));
        // Everything sent so far reaches the windows before the stop.
        const std::vector<hubsim::tSentFrame> early = sentFrames();
        EXPECT_TRUE(WaitUntil(
            [&] {
                return tRecordingSensor::Received[0].size() >= portBytes(early, early.size(), 0).size()
                       && tRecordingSensor::Received[2].size() >= portBytes(early, early.size(), 2).size();
            },
            3000));
        EXPECT_TRUE(window->acMeasureStop->Enabled());
        window->acMeasureStop->Execute();

        // The windows got the first k frames of the hub, each port's bytes to its own window,
        // for one k no smaller than what had been sent before the wait.
        const std::vector<hubsim::tSentFrame> all = sentFrames();
        EXPECT_FALSE(portBytes(all, all.size(), 0).isEmpty());
        EXPECT_FALSE(portBytes(all, all.size(), 2).isEmpty());
        bool matched = false;
        for (size_t k = early.size(); k <= all.size() && !matched; ++k)
            matched = tRecordingSensor::Received[0] == portBytes(all, k, 0)
                      && tRecordingSensor::Received[2] == portBytes(all, k, 2);
        EXPECT_TRUE(matched) << "port 0 got " << tRecordingSensor::Received[0].size() << " bytes, port 2 got "
                             << tRecordingSensor::Received[2].size() << " of " << all.size() << " frames";
        EXPECT_EQ(tRecordingSensor::Calls.count(1), 0u);
        window.reset();
        Hubs.clear();
    }
}
