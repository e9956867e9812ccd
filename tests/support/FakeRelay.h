#pragma once
#include "windows/MeasureMDIFM.h"
#include <QByteArray>
#include <QList>
#include <QMap>
#include <functional>
#include <ostream>
#include <vector>

// The sensor side of a window's commands, for tests: a script from request text to answer, and a
// transcript of every (request, answer length) in the order the window sent them. No device, no
// thread: Relay answers at once through the window's DeliverAnswer, so handlers that send further
// commands nest exactly as they do against the real relay.
//
//   tFakeRelay relay;
//   relay.Answer("MIN_FREQ=?", tFakeRelay::Padded("200"))
//        .Answer("FREQ=500", tFakeRelay::Ok())
//        .Answer("UNITS=?", [](const QByteArray&, int) { return QByteArray("CONNECT: Error 3"); });
//   ... window.SendCommand("MIN_FREQ=?", 39); ...
//   EXPECT_EQ(relay.Requests(), QList<QByteArray>({"MIN_FREQ=?"}));
class tFakeRelay {
public:
    using tAnswerFn = std::function<QByteArray(const QByteArray& request, int answerLength)>;
    struct tExchange {
        QByteArray Request;
        int AnswerLength = 0;
        bool operator==(const tExchange&) const = default;
        friend void PrintTo(const tExchange& e, std::ostream* os)
        {
            *os << '(' << e.Request.constData() << ", " << e.AnswerLength << ')';
        }
    };

    // A hub's 39-byte text: the text, blanks to 32 bytes, NULs to 39.
    static QByteArray Padded(const QByteArray& text)
    {
        QByteArray out = text.left(39);
        while (out.size() < 32)
            out.append(' ');
        while (out.size() < 39)
            out.append('\0');
        return out;
    }
    // The hub's acknowledgement of a command without data.
    static QByteArray Ok() { return Padded("CONNECT: Ok."); }
    static QByteArray Error() { return QByteArray("CONNECT: Error (status 1)"); }

    tFakeRelay& Answer(const QByteArray& request, const QByteArray& answer)
    {
        FScript[request] = [answer](const QByteArray&, int) { return answer; };
        return *this;
    }
    tFakeRelay& Answer(const QByteArray& request, tAnswerFn fn)
    {
        FScript[request] = std::move(fn);
        return *this;
    }
    // The answer to requests the script does not name; by default an empty text (a directly
    // attached sensor's answer to a setting, or a query answered with nothing). The real relay
    // hands an exchange that failed on the link over as the link's error text, "CONNECT: Error #14".
    tFakeRelay& Otherwise(tAnswerFn fn)
    {
        FDefault = std::move(fn);
        return *this;
    }
    // Without a device the relay reports failure and no answer reaches the window.
    void SetDevice(bool present) { FDevice = present; }

    // What IMainServices::RelayCommand does.
    bool Relay(TfmMeasureMDI* window, const QByteArray& command, int answerLength)
    {
        FTranscript.push_back({command, answerLength});
        if (!FDevice || !window)
            return false;
        const auto it = FScript.find(command);
        const QByteArray answer = it != FScript.end() ? it.value()(command, answerLength)
                                  : FDefault          ? FDefault(command, answerLength)
                                                      : QByteArray();
        window->DeliverAnswer(command, answer);
        return !answer.isEmpty() && !answer.startsWith("CONNECT: Error");
    }

    const std::vector<tExchange>& Transcript() const { return FTranscript; }
    QList<QByteArray> Requests() const
    {
        QList<QByteArray> out;
        for (const tExchange& e : FTranscript)
            out.append(e.Request);
        return out;
    }
    void ClearTranscript() { FTranscript.clear(); }

private:
    QMap<QByteArray, tAnswerFn> FScript;
    tAnswerFn FDefault;
    bool FDevice = true;
    std::vector<tExchange> FTranscript;
};
