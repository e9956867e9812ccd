#pragma once
#include "platform/Guard.h"

#include <QString>
#include <exception>

// The program's exception guard. Guarded(fn) runs fn and keeps every exception inside:
//   EAbort            -> nothing is shown;
//   Exception         -> its message, logged and shown in an error box captioned 20000 ("Ошибка");
//   std::exception    -> what(), likewise;
//   anything else     -> "Non-VCL Exception", likewise.
// Every slot, timer, action and event handler body runs inside it (tAction and tAppBusReceiver
// already do; use GuardedSlot() from platform/Guard.h for connect()). tApplication::notify is the
// last resort, so no exception ever crosses Qt's event loop.
//
// While an error box of the guard is open, further errors are logged but not shown, so a fault
// that repeats on every timer tick does not stack boxes.
template <class F>
bool Guarded(F&& fn) noexcept
{
    return Guard(std::forward<F>(fn));
}

// The text the guard shows for an exception (EAbort, which is never shown, gives its own message).
QString ExceptionText(std::exception_ptr error);

// Called inside a catch block: logs and shows the exception in flight as described above.
// On a thread other than the GUI thread the box is queued to the GUI thread.
void ShowCurrentException();

// Makes Guard() everywhere (also in the platform layer) use ShowCurrentException.
// tApplication does this in its constructor.
void InstallExceptionDisplay();
