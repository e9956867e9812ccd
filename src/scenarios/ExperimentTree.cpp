/*
 * Turns the id-ordered catalogue into a node list in one pass, with `current` as the insertion
 * point that groups move down and experiments set anew.
 */
#include "scenarios/ExperimentTree.h"

std::vector<tExperimentNode> BuildExperimentTree(const std::map<int, tMyExperiment>& catalogue)
{
    std::vector<tExperimentNode> nodes;
    std::map<int, int> groups; // group id -> node index
    int current = -1;
    for (const auto& [key, experiment] : catalogue) {
        if (!experiment.Visible)
            continue;
        if (current >= 0 && experiment.ParentID != nodes[size_t(current)].Id)
            current = nodes[size_t(current)].Parent;
        const bool group = experiment.Sensors.empty();
        if (!group) {
            const auto found = groups.find(experiment.ParentID);
            // With group 10 at index 0, an experiment naming 10 gets Parent 0; one naming a hidden
            // or later group gets -1.
            current = found == groups.end() ? -1 : found->second;
        }
        nodes.push_back({experiment.ID, experiment.Name, group, current});
        if (group) {
            current = int(nodes.size()) - 1;
            groups[experiment.ID] = current;
        }
    }
    return nodes;
}
