#pragma once
#include "support/FakeMainServices.h"
#include "support/UiFixture.h"
#include "windows/MarkerMessage.h"
#include "windows/WindowMessages.h"
#include "windows/CorrectorFM.h"
#include "windows/MeasureMDIFM.h"
#include <QPointer>
#include <memory>

// A sensor window with its protected state opened up for assertions, counting its clean-up steps.
class tProbeWindow : public TfmMeasureMDI {
public:
    using TfmMeasureMDI::TfmMeasureMDI;
    using TfmMeasureMDI::FCaption;
    using TfmMeasureMDI::FCorrector;
    using TfmMeasureMDI::FFixMinX;
    using TfmMeasureMDI::FFormatX;
    using TfmMeasureMDI::FFreq;
    using TfmMeasureMDI::FMarkedPoints;
    using TfmMeasureMDI::FMaxFreq;
    using TfmMeasureMDI::FMaxX;
    using TfmMeasureMDI::FMinFreq;
    using TfmMeasureMDI::FMinX;
    using TfmMeasureMDI::FModelCode;
    using TfmMeasureMDI::FUnits;
    using TfmMeasureMDI::Handlers;
    using TfmMeasureMDI::RegisterExact;
    using TfmMeasureMDI::RegisterPrefix;

    int Cleanups = 0;
    int Saves = 0;

protected:
    void Cleanup() override { ++Cleanups; }
    void SaveSettings() override
    {
        ++Saves;
        TfmMeasureMDI::SaveSettings();
    }
};

// A sensor that answers the standard connect-time queries well and acknowledges every setting.
inline void AnswerStandard(tFakeRelay& relay, const QByteArray& freq = "1000")
{
    relay.Answer("MIN_FREQ=?", tFakeRelay::Padded("200"))
        .Answer("MAX_FREQ=?", tFakeRelay::Padded("500000"))
        .Answer("FREQ=?", tFakeRelay::Padded(freq))
        .Answer("MIN_VALUE=?", tFakeRelay::Padded("-10"))
        .Answer("MAX_VALUE=?", tFakeRelay::Padded("10"))
        .Answer("CAPTION=?", tFakeRelay::Padded("T"))
        .Answer("UNITS=?", tFakeRelay::Padded("\xB0" "C")) // degree sign in Windows-1251
        .Otherwise([](const QByteArray&, int length) { return length == 0 ? tFakeRelay::Ok() : QByteArray(); });
}

// The widget fixture with a fake main window (whose sensor answers the standard queries) and a
// helper to open a window the factory's way.
class tWindowTest : public tUiFixture {
protected:
    tWindowTest()
    {
        TfmMeasureMDI::ShowAnswerErrors = true;
        AnswerStandard(Main.Relay);
    }
    ~tWindowTest() override
    {
        for (const QPointer<TfmMeasureMDI>& w : FOpened)
            if (w) {
                w->SetPostOnClose(false);
                w->close();
            }
        TfmMeasureMDI::ShowAnswerErrors = true;
    }

    // Constructs a probe window for sensor `index` with model code `code` and runs Start().
    template <class W = tProbeWindow>
    W* Open(int index, const QString& code, const QString& serial = QStringLiteral("001"))
    {
        Main.SetRow(index, code, QStringLiteral("01-02-2020"), serial);
        auto* w = new W(&Main);
        Adopt(w, index);
        w->Start({QString::number(index) + QStringLiteral(" : ") + code, serial, index, false});
        return w;
    }

    // Constructs without starting (for tests of the construction itself).
    template <class W = tProbeWindow>
    W* Make()
    {
        auto* w = new W(&Main);
        FOpened.append(w);
        return w;
    }

    // Lets the fixture close the window of sensor `index` at the end and the fake main window find it.
    void Adopt(TfmMeasureMDI* w, int index)
    {
        Main.Windows[index] = w;
        FOpened.append(w);
    }

    // The markers of the messages `msg` (WM_LINE_MARKER_MOVED, WM_STATIC_MARKER_MOVED) delivered so far.
    QList<tMarkerMoved> Moves(int msg) const
    {
        QList<tMarkerMoved> moves;
        for (const tAppMessage& m : Bus.Messages())
            if (m.Msg == msg)
                moves << m.Value.value<tMarkerMoved>();
        return moves;
    }

    tFakeMainServices Main;

private:
    QList<QPointer<TfmMeasureMDI>> FOpened;
};
