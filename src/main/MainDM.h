#pragma once
#include "windows/MyExperiment.h"

#include <QObject>
#include <QString>
#include <map>

// The data module: who the user is and the experiment catalogue. It is made before the main
// window (which reads the role) and outlives it.
class TdmMain : public QObject {
    Q_OBJECT
public:
    explicit TdmMain(QObject* owner = nullptr);
    ~TdmMain() override;

    int GetRole() const { return FRole; }
    QString GetUserName() const { return FUserName; }

    // The look-up every reader uses: an id that is not stored gets a default record first, so
    // even a look-up of -1 (no experiment chosen) leaves a record behind.
    tMyExperiment& Experiment(int id);
    // The look-up for those that must not add anything: null when the id is not stored.
    const tMyExperiment* FindExperiment(int id) const;
    // The chooser's add, edit and delete operations work on the map itself.
    std::map<int, tMyExperiment>& Experiments() { return FExperiments; }
    const std::map<int, tMyExperiment>& Experiments() const { return FExperiments; }

private:
    int FRole = 0;
    QString FUserName;
    std::map<int, tMyExperiment> FExperiments;
};

// The application's data module; null before the application body made it and after it freed it.
extern TdmMain* dmMain;
