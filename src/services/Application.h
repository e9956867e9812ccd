#pragma once
#include <QApplication>

// The application object of the program (and of the tests). Its notify() is the last guard: an
// exception that escapes an event handler is shown as Guarded() shows it and the event loop goes
// on. The constructor installs that display for every Guard() of the program, and FormatFloat as
// the number formatter of the widget layer's grids, and keeps a write past a file-size limit from
// ending the process.
class tApplication : public QApplication {
    Q_OBJECT
public:
    tApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
