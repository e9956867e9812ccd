#include "services/Application.h"

#include "services/Guarded.h"

tApplication::tApplication(int& argc, char** argv) : QApplication(argc, argv) { InstallExceptionDisplay(); }

bool tApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        HandleCurrentException();
        return false;
    }
}
