/*
 * Holds the user's role and the experiment records by id; one look-up inserts a missing record,
 * the other just searches.
 */
#include "main/MainDM.h"

TdmMain* dmMain = nullptr;

TdmMain::TdmMain(QObject* owner) : QObject(owner)
{
    setObjectName(QStringLiteral("dmMain"));
    FRole = 2;
}

TdmMain::~TdmMain() = default;

tMyExperiment& TdmMain::Experiment(int id)
{
    // Map nodes do not move, so the returned reference survives later insertions until its record
    // is erased.
    auto [it, inserted] = FExperiments.try_emplace(id);
    if (inserted)
        it->second.ID = id;  // the record agrees with its key from the start
    return it->second;
}

const tMyExperiment* TdmMain::FindExperiment(int id) const
{
    const auto it = FExperiments.find(id);
    return it == FExperiments.end() ? nullptr : &it->second;
}
