#include "services/Application.h"

#include "services/FormatFloat.h"
#include "services/Guarded.h"
#include "platform/DisplayFormat.h"
#include "platform/Guard.h"
#include "platform/ProcessSignals.h"
#include "platform/chart/ChartTypes.h"

tApplication::tApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    IgnoreFileSizeSignal();
    InstallExceptionDisplay();
    // Grids show numbers by the program's own patterns, which live in this layer.
    const auto formatFloat = static_cast<QString (*)(const QString&, double)>(FormatFloat);
    SetFloatFormatter(formatFloat);
    // Axis tick labels use the same patterns; a chart callback's error reaches the same box as
    // any other handler's.
    chart::SetPatternFormatter(formatFloat);
    chart::SetCallbackErrorHandler([](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (...) {
            HandleCurrentException();
        }
    });
}

bool tApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        HandleCurrentException();
        return false;
    }
}
