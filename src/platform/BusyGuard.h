#pragma once
#include <QList>
#include <QPointer>

class tActionList;

// While alive, every action list of the application is suspended: no command runs or updates.
// The destructor gives each list back the state it had (guards nest); lists made meanwhile are
// left alone. The main window's busy switch holds one in a std::optional:
//   SetBusy(true)  -> FBusy.emplace();
//   SetBusy(false) -> FBusy.reset();
class BusyGuard {
public:
    BusyGuard();
    ~BusyGuard();
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;

private:
    struct tSaved {
        QPointer<tActionList> List;
        bool Suspended;
    };
    QList<tSaved> FSaved;
};
