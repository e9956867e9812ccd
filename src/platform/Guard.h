#pragma once
#include <type_traits>
#include <utility>

// The exception guard of the widget layer. Exceptions must never cross Qt's event loop, so every
// slot, timer, action and event handler body runs inside Guard(). What happens to a caught
// exception is decided by the layer above: services installs a handler that logs the message and
// shows it in an error box (see services/Guarded.h). Until one is installed the exception is
// written to the Qt warning channel and dropped.

// Called from inside a catch block: hands the exception in flight to the installed handler.
// Never throws.
void HandleCurrentException() noexcept;

// The handler runs inside a catch block and may rethrow with `throw;` to look at the exception.
// Returns the handler that was installed before.
using tExceptionHandler = void (*)();
tExceptionHandler SetExceptionHandler(tExceptionHandler handler);

// Runs fn and keeps any exception from leaving; true when fn returned normally.
template <class F>
bool Guard(F&& fn) noexcept
{
    try {
        std::forward<F>(fn)();
        return true;
    } catch (...) {
        HandleCurrentException();
        return false;
    }
}

// Wraps a callable so that each call runs guarded: for connect() and timer slots. The callable
// gets the signal's arguments when it takes them, else none.
//   connect(&timer, &QTimer::timeout, this, GuardedSlot([this] { OnTick(); }));
namespace detail {
// Calls fn with the arguments when it takes them, else without. A function of its own rather
// than an `if constexpr` inside the lambda below, which clang does not instantiate correctly.
template <class F, class... Args>
void CallWithArgsIfTaken(F& fn, Args&&... args)
{
    if constexpr (std::is_invocable_v<F&, Args&&...>)
        fn(std::forward<Args>(args)...);
    else
        fn();
}
} // namespace detail

template <class F>
auto GuardedSlot(F fn)
{
    return [fn = std::move(fn)](auto&&... args) mutable {
        Guard([&] { detail::CallWithArgsIfTaken(fn, std::forward<decltype(args)>(args)...); });
    };
}
