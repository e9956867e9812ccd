/*
 * Keeps a button and the sensor's mode in step: answers set the button, and SendMode sends the
 * button's state out. The registered handler captures this object, so it must live as long as
 * answers can arrive.
 */
#include "windows/LevelSwitch.h"
#include "services/UiPrompts.h"
#include "windows/MeasureMDIFM.h"

#include <QAbstractButton>

tLevelSwitch::tLevelSwitch(TfmMeasureMDI& Window, QAbstractButton& Button, const tRegister& RegisterPrefix,
                           std::function<void()> FollowUp)
    : FWindow(Window), FButton(&Button), FFollowUp(std::move(FollowUp))
{
    RegisterPrefix("LEVEL", [this](const QByteArray& Answer, bool& Handled) { Answered(Answer, Handled); });
}

bool tLevelSwitch::Integrating() const
{
    return FButton && FButton->isChecked();
}

bool tLevelSwitch::SendMode()
{
    // The window can go during a SendCommand, so the pointer is tested before each further use of
    // FWindow.
    const QPointer<TfmMeasureMDI> self(&FWindow);
    FWindow.SendCommand(Integrating() ? "LEVEL=1" : "LEVEL=0", 0);
    for (const char* query : {"MIN_FREQ=?", "MAX_FREQ=?", "FREQ=?"}) {
        if (!self)
            return false;
        FWindow.SendCommand(query, 39);
    }
    return bool(self);
}

void tLevelSwitch::Answered(const QByteArray& Answer, bool& Handled)
{
    if (Answer.size() == 1) {
        const char mode = Answer.at(0);
        const bool up = mode == 0 || mode == '0';
        const bool down = mode == 1 || mode == '1';
        if (!up && !down) {
            // A mode this window does not know: the user is told and the button stays.
            Prompts().CaptionMessage(tMsgKind::Warning, QStringLiteral("Warning"),
                                     QStringLiteral("Unknown LEVEL response."));
            return;
        }
        if (FButton)
            FButton->setChecked(down);
    }
    Handled = true;
    // Runs after the button is set, so the follow-up sees the new mode; it also runs for an empty
    // answer.
    if (FFollowUp)
        FFollowUp();
}
