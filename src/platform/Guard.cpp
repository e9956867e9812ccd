#include "platform/Guard.h"

#include <QtGlobal>
#include <atomic>
#include <exception>

namespace {
void DefaultHandler()
{
    try {
        throw;
    } catch (const std::exception& e) {
        qWarning("Unhandled exception: %s", e.what());
    } catch (...) {
        qWarning("Unhandled exception of unknown type");
    }
}

std::atomic<tExceptionHandler> gHandler{&DefaultHandler};
} // namespace

void HandleCurrentException() noexcept
{
    try {
        gHandler.load()();
    } catch (...) {
        // A handler that throws itself must not take the program down with it.
        qWarning("Exception handler failed");
    }
}

tExceptionHandler SetExceptionHandler(tExceptionHandler handler)
{
    return gHandler.exchange(handler ? handler : &DefaultHandler);
}
