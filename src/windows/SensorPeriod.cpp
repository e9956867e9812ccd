#include "windows/SensorPeriod.h"
#include "windows/DeviceText.h"

bool tSensorPeriod::IsSetting(const QByteArray& Request, int AnswerLength)
{
    const qsizetype eq = Request.indexOf('=');
    if (eq <= 0 || IsPeriodSetting(Request) || (AnswerLength != 0 && AnswerLength != 1))
        return false;
    const QByteArray value = Request.mid(eq + 1).trimmed();
    return !value.isEmpty() && value != "?";
}

void tSensorPeriod::Sending(const QByteArray& Request, int AnswerLength)
{
    if (FState == eState::Known && IsSetting(Request, AnswerLength))
        FState = eState::Unconfirmed;
}

tSensorPeriod::eFollowUp tSensorPeriod::FailedOnLink(const QByteArray& Request, bool Recovering)
{
    if (IsPeriodQuestion(Request)) {
        switch (FState) {
        case eState::Unread:
            FState = eState::Lost;
            break;
        case eState::Unconfirmed:
            if (!Recovering)
                return eFollowUp::GivePeriodAgain;
            FState = eState::Lost;
            break;
        case eState::Known:
        case eState::Lost:
            break;
        }
        return eFollowUp::Nothing;
    }
    // What fails while the window recovers the period is its own attempt: the next Start tries
    // again, rather than every answer that follows.
    if (!Recovering)
        FLinkFailed = true;
    if (IsPeriodSetting(Request)) {
        // The sensor may or may not have taken it; only its answer may have been lost.
        FState = eState::Lost;
        FPeriodSettingLost = true;
        if (const int period = SettingNumber(Request); period > 0)
            FLostPeriod = period;
    } else if (FState == eState::Unconfirmed) {
        // The setting, or a question after it, went astray: the sensor may have taken the setting
        // and moved its period, late or not at all.
        FState = eState::Lost;
    }
    return eFollowUp::Nothing;
}

tSensorPeriod::eFollowUp tSensorPeriod::Answered(const QByteArray& Request, const QByteArray& Answer, bool Taken,
                                                 bool Recovering)
{
    const bool told = Taken && !Answer.startsWith("CONNECT: Error");
    if (IsPeriodSetting(Request)) {
        if (told)
            MakeKnown();
        return eFollowUp::Nothing;
    }
    if (!IsPeriodQuestion(Request))
        return eFollowUp::Nothing;
    if (told) {
        MakeKnown();
        return eFollowUp::Nothing;
    }
    // An answer no handler could read leaves a lost period lost: it may be the late answer of an
    // earlier exchange (a hub going on after a stop answers everything at once).
    return FState == eState::Unconfirmed && !Recovering ? eFollowUp::GivePeriodAgain : eFollowUp::Nothing;
}

void tSensorPeriod::GivenAgain(bool Acknowledged)
{
    if (Acknowledged)
        MakeKnown();
    else
        FState = eState::Lost;
}

bool tSensorPeriod::RecoverOnLinkReturn(const QByteArray& Request)
{
    if (FState != eState::Lost || !FLinkFailed || IsPeriodQuestion(Request))
        return false;
    FLinkFailed = false;
    return true;
}
