// The chooser's tree built from the catalogue, odd placements included.
#include "scenarios/ExperimentTree.h"

#include <gtest/gtest.h>

namespace {

struct tEntry {
    int id;
    bool group;
    int parentId;
    bool visible = true;
};

// The map sorts by id, so the order inside the braces does not matter. What makes an entry an
// experiment here is the one sensor in its list; a group keeps Sensors empty. ParentID is copied
// unchecked, which lets a case name a parent that does not exist.
std::map<int, tMyExperiment> Catalogue(std::initializer_list<tEntry> entries)
{
    std::map<int, tMyExperiment> catalogue;
    for (const tEntry& e : entries) {
        tMyExperiment& x = catalogue[e.id];
        x.ID = e.id;
        x.ParentID = e.parentId;
        x.Name = QStringLiteral("E%1").arg(e.id);
        x.Visible = e.visible;
        if (!e.group)
            x.Sensors.emplace_back();
    }
    return catalogue;
}

// Each shown node as (id, parent id or -1).
std::vector<std::pair<int, int>> Shape(const std::vector<tExperimentNode>& nodes)
{
    std::vector<std::pair<int, int>> shape;
    // Parent is an index into the same list, negative for the top level. It is turned into that
    // node's id so that the expected shapes can be written with the catalogue's own numbers.
    for (const tExperimentNode& n : nodes)
        shape.emplace_back(n.Id, n.Parent < 0 ? -1 : nodes[size_t(n.Parent)].Id);
    return shape;
}

using tShape = std::vector<std::pair<int, int>>;

TEST(ExperimentTree, PlacesEntriesByTheWalkInIdOrder)
{
    struct tCase {
        const char* what;
        std::map<int, tMyExperiment> catalogue;
        tShape shape;
    };
    // In "one step up only" entry 4 asks for the top level (-1), but the walk stands at entry 3
    // below 2 and climbs a single step, so 4 lands under 2. Hidden entries leave no node, and the
    // children of a hidden group appear at the top.
    const tCase cases[] = {
        {"empty", {}, {}},
        {"nested groups",
         Catalogue({{1, true, -1}, {2, true, 1}, {3, false, 2}, {4, true, 1}, {5, false, 4}}),
         {{1, -1}, {2, 1}, {3, 2}, {4, 1}, {5, 4}}},
        {"one step up only",
         Catalogue({{1, true, -1}, {2, true, 1}, {3, true, 2}, {4, true, -1}}),
         {{1, -1}, {2, 1}, {3, 2}, {4, 2}}},
        {"hidden group", Catalogue({{1, true, -1, false}, {2, false, 1}, {3, false, 1}}), {{2, -1}, {3, -1}}},
        {"unknown parent", Catalogue({{1, true, -1}, {2, false, 9}, {3, false, 1}}), {{1, -1}, {2, -1}, {3, 1}}},
        {"hidden experiment", Catalogue({{1, true, -1}, {2, false, 1, false}, {3, false, 1}}), {{1, -1}, {3, 1}}},
        // After an experiment at the top the walk has no current node: the next group is top level.
        {"group after a top experiment", Catalogue({{1, true, -1}, {2, false, -1}, {3, true, 1}}),
         {{1, -1}, {2, -1}, {3, -1}}},
    };
    for (const tCase& c : cases)
        EXPECT_EQ(Shape(BuildExperimentTree(c.catalogue)), c.shape) << c.what;
}

TEST(ExperimentTree, NodesCarryIdNameAndKind)
{
    const auto nodes = BuildExperimentTree(Catalogue({{1, true, -1}, {2, false, 1}}));
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes[0].Name, "E1");
    EXPECT_TRUE(nodes[0].Group);
    EXPECT_EQ(nodes[1].Id, 2);
    EXPECT_FALSE(nodes[1].Group);
}

} // namespace
