#pragma once
#include <QByteArray>
#include <QPointer>
#include <functional>

class QAbstractButton;
class TfmMeasureMDI;

// The integrating mode of the sensors that report either raw samples or a processed level: a
// checkable button ("Интегрирование", down = integrating) that follows the sensor's "LEVEL"
// answers and tells the sensor the user's choice.
//
// Every answer of the key reaches the switch by its prefix "LEVEL" (the query's and the echoes of
// the window's own settings). An answer of exactly one byte names the mode: the byte 0 or the
// character '0' puts the button up, 1 or '1' down, from code (nothing is sent); any other single
// character is reported in the box "Unknown LEVEL response." captioned "Warning" and left
// unhandled, the button as it was. Answers of any other length change nothing and count as
// handled. A handled answer then runs the window's follow-up, when it has one.
//
//   FLevel = std::make_unique<tLevelSwitch>(*this, *sbLevel, [this](auto key, auto handler) {
//       RegisterPrefix(key, [handler](auto&, auto& answer, bool& handled) { handler(answer, handled); });
//   }, [this] { FollowLevel(); });
class tLevelSwitch {
public:
    using tRegister = std::function<void(const QByteArray&, std::function<void(const QByteArray&, bool&)>)>;

    tLevelSwitch(TfmMeasureMDI& Window, QAbstractButton& Button, const tRegister& RegisterPrefix,
                 std::function<void()> FollowUp = {});

    // The button is down: the sensor reports its level.
    bool Integrating() const;
    // The first steps of a press or a release: "LEVEL=" with 1 (down) or 0 (up), no answer, then
    // the period limits and the period read again ("MIN_FREQ=?", "MAX_FREQ=?", "FREQ=?", 39 each),
    // since the sensor's rates differ between the modes. False when the window went meanwhile.
    bool SendMode();

    // The "LEVEL" rule itself, for a window that dispatches the answer in its own way.
    void Answered(const QByteArray& Answer, bool& Handled);

private:
    TfmMeasureMDI& FWindow;
    QPointer<QAbstractButton> FButton;
    std::function<void()> FFollowUp;
};
