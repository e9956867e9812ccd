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
//               one), or the question did before the sensor ever told it: the window recovers it
//               once its link answers, and before a run.
//
// A question changes nothing on the sensor: unanswered, it leaves a known period known. A setting
// never makes a lost period known: only the sensor's answer to the period, or its acknowledgement
// of one, does.
class tSensorPeriod {
public:
    enum class eState { Unread, Known, Unconfirmed, Lost };
    // What the window does after an exchange, beside what its handlers did.
    enum class eFollowUp {
        Nothing,
        // Give the period again within the limits the sensor has just reported, as Init does for a
        // sensor that did not tell it: a period question after a setting went unanswered, or was
        // answered with no period.
        GivePeriodAgain,
    };

    eState State() const { return FState; }
    bool IsKnown() const { return FState == eState::Known; }
    bool IsLost() const { return FState == eState::Lost; }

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
    // Request's exchange failed on the link. Recovering: the window itself sent it to learn a
    // period it lost or doubts (its own question, the limits, the period given again); such a
    // failure asks for nothing more, and a lost period stays lost.
    eFollowUp FailedOnLink(const QByteArray& Request, bool Recovering);
    // The link answered Request; Taken tells whether its handlers read the answer without raising.
    eFollowUp Answered(const QByteArray& Request, const QByteArray& Answer, bool Taken, bool Recovering);
    // The period was given again; Acknowledged tells whether the sensor took it. One it did not
    // take leaves the window without a period it can trust.
    void GivenAgain(bool Acknowledged);

    // The main window's device took the period, or could not give it.
    void Told() { MakeKnown(); }
    void Lose() { FState = eState::Lost; }

    // The last period setting the window sent failed on the link, rather than being refused: a
    // sensor that is silent is told apart from one that says no.
    bool PeriodSettingLost() const { return FPeriodSettingLost && FState == eState::Lost; }
    void ForgetPeriodSettingLost() { FPeriodSettingLost = false; }
    // The period the window gives when it gives one again: the one a period setting lost on the
    // link sent, which the user or the window chose last, else the one it had.
    int PeriodToGive(int Had) const { return FState == eState::Lost && FLostPeriod > 0 ? FLostPeriod : Had; }

    // The link answered Request after an exchange other than the period question failed on it, and
    // the period is still lost: the window recovers it now. Once per failure, so a sensor that
    // answers all but that question is not asked after every other answer.
    bool RecoverOnLinkReturn(const QByteArray& Request);
    void LinkFailedElsewhere() { FLinkFailed = true; }

private:
    void MakeKnown()
    {
        FState = eState::Known;
        FLostPeriod = 0;
    }

    eState FState = eState::Unread;
    bool FPeriodSettingLost = false;
    bool FLinkFailed = false;
    int FLostPeriod = 0; // what the last period setting lost on the link sent; 0: none
};
