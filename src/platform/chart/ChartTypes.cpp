/*
 * Holds one label formatter and one error handler for the whole process, and runs callbacks so
 * that what they throw goes to the handler or, without one, into a logged warning.
 */
#include "platform/chart/ChartTypes.h"
#include "platform/Exception.h"
#include <QtGlobal>

namespace chart {
namespace {
PatternFormatter& InstalledFormatter()
{
    // Built on first use, so a setter may run even during another file's static initialisation.
    static PatternFormatter formatter;
    return formatter;
}

CallbackErrorHandler& InstalledErrorHandler()
{
    static CallbackErrorHandler handler;
    return handler;
}
} // namespace

void SetPatternFormatter(PatternFormatter formatter)
{
    InstalledFormatter() = std::move(formatter);
}

QString FormatWithPattern(const QString& pattern, double value)
{
    if (InstalledFormatter() && !pattern.isEmpty())
        return InstalledFormatter()(pattern, value);
    // Ten significant digits hide rounding noise: 0.1 + 0.2 reads 0.3.
    return QString::number(value, 'g', 10);
}

void SetCallbackErrorHandler(CallbackErrorHandler handler)
{
    InstalledErrorHandler() = std::move(handler);
}

void InvokeGuarded(const std::function<void()>& body)
{
    if (!body)
        return;
    try {
        body();
    } catch (...) {
        if (InstalledErrorHandler()) {
            InstalledErrorHandler()(std::current_exception());
            return;
        }
        // Throwing the current exception again recovers its type, so each kind is logged with the
        // text it carries.
        try {
            throw;
        } catch (const Exception& e) {
            qWarning("Chart callback failed: %s", qUtf8Printable(e.Message()));
        } catch (const std::exception& e) {
            qWarning("Chart callback failed: %s", e.what());
        } catch (...) {
            qWarning("Chart callback failed with an unknown exception");
        }
    }
}

} // namespace chart
