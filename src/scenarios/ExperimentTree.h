#pragma once
#include "windows/MyExperiment.h"

#include <QString>
#include <map>
#include <vector>

// One node of the experiment chooser's tree.
struct tExperimentNode {
    int Id = -1;       // the experiment's id, the node's data
    QString Name;
    bool Group = false; // an entry without sensors: a group (image 0), else an experiment (image 1)
    int Parent = -1;    // index of the parent node in the list, -1 at the top level
};

// The chooser's tree of the catalogue, parents always before their children. The catalogue is
// walked in id order, hidden entries left out. A group goes under the node reached last, or under
// that node's parent when its ParentID does not name that node (one step up only, so a group can
// land below a group it does not name); an experiment goes under the group its ParentID names
// when that group is shown, else at the top level, and the walk continues from there.
std::vector<tExperimentNode> BuildExperimentTree(const std::map<int, tMyExperiment>& catalogue);
