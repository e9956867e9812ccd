#pragma once
#include <QObject>
#include <QPointer>
#include <functional>

// The one way to wait on the GUI thread while events keep flowing (a device answer, a window
// state). Pumps events until `predicate` holds and returns true. Returns false when `timeoutMs`
// has passed, when `guard` was given and its object is gone, or when `guard` is a widget that was
// shown and has been closed (hidden). A wait started while another is pumping is refused at once
// (false), so waits never nest into each other. The predicate is checked first, so a condition
// that already holds returns true without pumping. Exceptions from the predicate reach the caller.
bool WaitUntil(const std::function<bool()>& predicate, int timeoutMs, QPointer<QObject> guard = QPointer<QObject>());

// True while a WaitUntil is pumping events on this thread.
bool IsWaiting();
