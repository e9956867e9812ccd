#pragma once
#include "support/FakeRelay.h"

// A sensor with two sub-channels behind the fake relay: its selection word ("<Word>=0", "=1")
// chooses the sub-channel whose range and interpolation mode the queries answer, and
// "<Word>=?" answers the selected one. A selection the sensor refuses keeps the old one.
struct tTwoChannelSensor {
    QByteArray Word = "SRC_CHANNEL";
    int Selected = 0;
    QByteArray Min[2] = {"0", "-15"};
    QByteArray Max[2] = {"100", "15"};
    QByteArray Mode[2] = {"L", "A"};
    bool RefuseSelection = false;

    void Install(tFakeRelay& relay)
    {
        for (int c : {0, 1})
            relay.Answer(Word + '=' + QByteArray::number(c), [this, c](const QByteArray&, int) {
                if (RefuseSelection)
                    return tFakeRelay::Error();
                Selected = c;
                return tFakeRelay::Ok();
            });
        relay.Answer(Word + "=?", [this](const QByteArray&, int) { return QByteArray::number(Selected); })
            .Answer("MIN_VALUE=?", [this](const QByteArray&, int) { return tFakeRelay::Padded(Min[Selected]); })
            .Answer("MAX_VALUE=?", [this](const QByteArray&, int) { return tFakeRelay::Padded(Max[Selected]); })
            .Answer("MODE=?", [this](const QByteArray&, int) { return Mode[Selected]; });
    }
};
