#include "services/Application.h"

#include "services/FormatFloat.h"
#include "services/Guarded.h"
#include "platform/DisplayFormat.h"

tApplication::tApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    InstallExceptionDisplay();
    // Grids show numbers by the program's own patterns, which live in this layer.
    SetFloatFormatter(FormatFloat);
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
