#pragma once
#include "platform/chart/LineMarker.h"
#include "platform/chart/Plot.h"
#include "platform/chart/Series.h"
#include "support/HubRelay.h"
#include "support/WindowProbe.h"
#include "windows/SensorWindowRegistry.h"

#include <QLabel>
#include <QPointF>
#include <QStatusBar>
#include <array>
#include <optional>
#include <vector>

// A calibrated sensor's answers on top of the standard ones: its converter constants, linear
// interpolation and the base table.
inline void AnswerCalibrated(tFakeRelay& relay)
{
    relay.Answer("ADC_REF", tFakeRelay::Padded("3.3"))
        .Answer("ADC_DROP", tFakeRelay::Padded("4096"))
        .Answer("MODE=?", "L")
        .Answer("TABLE=?", "B");
}

// A two-channel sensor's answers: "<word>=0" and "<word>=1" acknowledge and select the
// sub-channel (`selected`, which the test owns), and "MIN_VALUE=?" and "MAX_VALUE=?" answer the
// selected sub-channel's limits.
inline void AnswerSubChannels(tFakeRelay& relay, const QByteArray& word, int& selected,
                              std::array<QByteArray, 2> min, std::array<QByteArray, 2> max)
{
    for (int c : {0, 1})
        relay.Answer(word + '=' + QByteArray::number(c), [&selected, c](const QByteArray&, int) {
            selected = c;
            return tFakeRelay::Ok();
        });
    relay.Answer("MIN_VALUE=?", [&selected, min](const QByteArray&, int) { return tFakeRelay::Padded(min[selected ? 1 : 0]); })
        .Answer("MAX_VALUE=?", [&selected, max](const QByteArray&, int) { return tFakeRelay::Padded(max[selected ? 1 : 0]); });
}

// The fixture of a sensor window's tests: a window opened by its class name the way the main
// window opens it (the registered creator, then Start with the row's caption, serial and index),
// answered by the fake relay's script or by the simulated hub, then driven through a run and read
// back as the user sees it. The recorder of posted messages (Bus), the scripted prompts (Prompts)
// and the log (LogText) come from the widget fixture.
//
//   class R756Test : public tSensorWindowHarness {};
//   TEST_F(R756Test, ...) {
//       Main.Relay.Answer("MODE=?", "A");
//       auto* w = OpenClass<TfmR756>("TfmR756", 0, "R756");
//       Run(w, {1, 2, 3});
//       EXPECT_EQ(Points(w), (std::vector<QPointF>{...}));
//   }
class tSensorWindowHarness : public tWindowTest {
protected:
    // The windows close after the hub has gone: nothing they send then reaches it.
    ~tSensorWindowHarness() override { Main.Relay = tFakeRelay(); }

    // Makes the window of class `className` for sensor `index` with model code `code` and runs
    // Start (and with it Init). Null (and a failure) when no creator of that class is registered
    // or the window is not a W.
    template <class W = TfmMeasureMDI>
    W* OpenClass(const QString& className, int index, const QString& code,
                 const QString& date = QStringLiteral("01.09.2020"), const QString& serial = QStringLiteral("00000001"))
    {
        const tSensorWindowCreator creator = FindSensorWindowClass(className);
        if (!creator) {
            ADD_FAILURE() << "No window class " << className.toStdString();
            return nullptr;
        }
        Main.SetRow(index, code, date, serial);
        std::unique_ptr<TfmMeasureMDI> made = creator(&Main);
        W* w = qobject_cast<W*>(made.get());
        if (!w) {
            ADD_FAILURE() << className.toStdString() << " is a " << made->metaObject()->className();
            return nullptr;
        }
        made.release();
        Adopt(w, index);
        w->Start({QString::number(index) + QStringLiteral(" : ") + code, serial, index, date.contains(u'.')});
        return w;
    }

    // From now on every command goes to port `port` of a simulated hub with `config`.
    void UseHub(const hubsim::tHubConfig& config, int port = 0)
    {
        QString error;
        FHub = std::make_unique<tHubRelay>();
        ASSERT_TRUE(FHub->Open(config, error)) << error.toStdString();
        FHub->Port = port;
        FHub->Install(Main.Relay);
    }
    void UseHub(const QList<QByteArray>& models, int port = 0) { UseHub(hubsim::MakeConfig(models), port); }
    hubsim::tPtyHub& Hub() { return FHub->Hub(); }

    // A run as the main window frames it. Show the window first when its layout matters.
    void StartRun(TfmMeasureMDI* w)
    {
        Main.Measuring = true;
        w->OnStart();
    }
    void StopRun(TfmMeasureMDI* w)
    {
        Main.Measuring = false;
        w->OnStop();
        FlushPostedEvents();
    }
    // A whole run of one block of channel-0 values.
    void Run(TfmMeasureMDI* w, std::vector<double> values, int channel = 0)
    {
        StartRun(w);
        w->AddValues(values, channel, 0);
        StopRun(w);
    }
    // A whole run of one block of each of channels 0 and 1 (a two-channel sensor's quantities).
    void RunPairs(TfmMeasureMDI* w, std::vector<double> channel0, std::vector<double> channel1)
    {
        StartRun(w);
        w->AddValues(channel0, 0, 0);
        w->AddValues(channel1, 1, 0);
        StopRun(w);
    }
    // The decoder's way in: the window's bytes of one frame.
    static void FeedBytes(TfmMeasureMDI* w, const QByteArray& bytes)
    {
        std::vector<unsigned char> data(bytes.begin(), bytes.end());
        w->ParseData(data);
    }
    static void FeedValues(TfmMeasureMDI* w, std::vector<double> values, int channel = 0)
    {
        w->AddValues(values, channel, 0);
    }

    // The series `name` of any chart of the window (null, and a failure, when there is none).
    static chart::Series* SeriesOf(const TfmMeasureMDI* w, const QString& name = QStringLiteral("Line0"))
    {
        for (chart::Plot* plot : w->findChildren<chart::Plot*>())
            if (chart::Series* s = plot->series(name))
                return s;
        ADD_FAILURE() << "No series " << name.toStdString();
        return nullptr;
    }
    static std::vector<QPointF> Points(const TfmMeasureMDI* w, const QString& series = QStringLiteral("Line0"))
    {
        std::vector<QPointF> points;
        if (const chart::Series* s = SeriesOf(w, series))
            for (int i = 0; i < s->count(); ++i)
                points.emplace_back(s->x(i), s->y(i));
        return points;
    }
    static chart::LineMarker* MarkerOf(const TfmMeasureMDI* w, const QString& name)
    {
        for (chart::Plot* plot : w->findChildren<chart::Plot*>())
            if (chart::LineMarker* m = plot->marker(name))
                return m;
        ADD_FAILURE() << "No marker " << name.toStdString();
        return nullptr;
    }
    static chart::Plot* PlotOf(const TfmMeasureMDI* w, const QString& name = QStringLiteral("Plot0"))
    {
        return Child<chart::Plot>(w, name);
    }
    // The message of the window's status bar stbData.
    static QString StatusText(const TfmMeasureMDI* w)
    {
        const QStatusBar* bar = Child<QStatusBar>(w, QStringLiteral("stbData"));
        return bar ? bar->currentMessage() : QString();
    }
    static QString LabelText(const TfmMeasureMDI* w, const QString& name = QStringLiteral("lbData"))
    {
        const QLabel* label = Child<QLabel>(w, name);
        return label ? label->text() : QString();
    }

private:
    std::unique_ptr<tHubRelay> FHub;
};
