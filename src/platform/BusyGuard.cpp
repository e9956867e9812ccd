/*
 * Saves each action list's state before suspending it and puts it back at destruction, skipping
 * lists whose QPointer has gone null meanwhile.
 */
#include "platform/BusyGuard.h"

#include "platform/ActionList.h"

BusyGuard::BusyGuard()
{
    for (tActionList* list : tActionList::AllLists()) {
        FSaved.append({list, list->Suspended()});
        list->SetState(tActionList::tState::Suspended);
    }
}

BusyGuard::~BusyGuard()
{
    for (const tSaved& saved : FSaved) {
        if (saved.List)
            saved.List->SetState(saved.Suspended ? tActionList::tState::Suspended : tActionList::tState::Normal);
    }
}
