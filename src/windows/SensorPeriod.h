#pragma once
#include <QByteArray>

// What a sensor window knows of its sensor's sampling period, and how each exchange's outcome
// changes it. The window does the exchanges; this decides what they mean, in one place.
//
//   Unread      the sensor has not told it: not asked yet, or its answer was no period;
//   Known       the sensor told it: it answered "FREQ=?", acknowledged a period setting, or the
//               main window's device took the period;
//   Unconfirmed it was known, but a setting went out since that may have moved it (a mode, a range,
//               the channels): the next period question decides, and left unanswered it makes the
//               window give the period again;
//   Lost        an exchange that may have moved it failed on the link (no answer, a cut or a late
//               one), or the question did before the sensor ever told it: the sensor is asked
//               again once its link answers, and before a run.
//
// A question changes nothing on the sensor: unanswered, it leaves a known period known.
class tSensorPeriod {
public:
    enum class eState { Unread, Known, Unconfirmed, Lost };

    eState State() const { return FState; }
    bool IsLost() const { return FState == eState::Lost; }
    // A run may be plotted with the window's period: it was not lost. An unread one is the period
    // the window gave, which no failure has put in doubt.
    bool Usable() const { return FState != eState::Lost; }

    // A request that sets something on the sensor other than its period ("MODE=A", "RANGE=1"):
    // the key, an equals sign and a value that is no question, answered with no data or a one-byte
    // echo (AnswerLength 0 or 1, as SendCommand takes it). Period settings, questions ("KEY=?"),
    // questions by index ("PARAM=2", read as 39-byte texts) and plain commands ("ADC_REF", "ZERO")
    // are none.
    static bool IsSetting(const QByteArray& Request, int AnswerLength);
    static bool IsPeriodQuestion(const QByteArray& Request) { return Request == "FREQ=?"; }
    static bool IsPeriodSetting(const QByteArray& Request)
    {
        return Request.startsWith("FREQ=") && !IsPeriodQuestion(Request);
    }

    // Request goes out to the sensor (before its answer's handlers run, which may ask the period
    // again).
    void Sending(const QByteArray& Request, int AnswerLength);
    // Request's exchange failed on the link. True when the window must now give its period again,
    // as Init does for a sensor that did not tell it: a question it did not ask to recover a lost
    // period (Recovering) went unanswered after a setting.
    bool FailedOnLink(const QByteArray& Request, bool Recovering);
    // The link answered Request; Taken tells whether its handlers read the answer without raising.
    // True when the window must give its period again: a question after a setting whose answer
    // was no period.
    bool Answered(const QByteArray& Request, const QByteArray& Answer, bool Taken, bool Recovering);
    // The period was given again after a question left it unconfirmed; Acknowledged tells whether
    // the sensor took it. One it did not take leaves the window without a period it can trust.
    void GivenAgain(bool Acknowledged);

    // The main window's device took the period, or could not give it.
    void Told() { FState = eState::Known; }
    void Lose() { FState = eState::Lost; }

    // The last period setting the window sent failed on the link, rather than being refused: a
    // sensor that is silent is told apart from one that says no.
    bool SettingLost() const { return FSettingLost && FState == eState::Lost; }
    void ForgetSettingLost() { FSettingLost = false; }
    // The link answered again after an exchange other than the period question failed on it, and
    // the period is still lost: the window asks it now. Once per failure, so a sensor that answers
    // all but that question is not asked after every other answer.
    bool AskOnLinkReturn(const QByteArray& Request);
    void LinkFailedElsewhere() { FLinkFailed = true; }

private:
    eState FState = eState::Unread;
    bool FSettingLost = false;
    bool FLinkFailed = false;
};
