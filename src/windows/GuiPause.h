#pragma once
#include <QObject>
#include <QPointer>
#include <functional>

// A fixed pause on the GUI thread that a sensor needs after a command (it settles, it zeroes):
// windows repaint and device answers arrive, but the user's keys and clicks wait and no command
// runs. The pause ends early when the guarded window hides or goes.
void GuiPause(int Ms, QPointer<QObject> Guard);

// Tests replace the pause: the hook gets the milliseconds instead of waiting. An empty hook
// restores the real pause.
void SetGuiPauseHook(std::function<void(int)> Hook);
