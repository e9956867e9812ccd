/*
 * Checks the data module's catalogue of experiments, a map from a number to a record. Two look-ups
 * are set against each other: Experiment inserts a record for a number it lacks, while
 * FindExperiment returns null and leaves the map alone. The other tests cover copying a record and
 * the values a new sensor starts with.
 */
#include "main/MainDM.h"

#include <gtest/gtest.h>

TEST(Catalogue, StartsEmptyAndALookUpOfMinusOneLeavesOneRecord)
{
    TdmMain dm;
    EXPECT_EQ(dm.GetRole(), 2);
    EXPECT_TRUE(dm.GetUserName().isEmpty());
    EXPECT_TRUE(dm.Experiments().empty());
    EXPECT_EQ(dm.FindExperiment(-1), nullptr);

    dm.Experiment(-1);
    // The second call has to find the record that the first one inserted, so the size stays at 1.
    dm.Experiment(-1);
    ASSERT_EQ(dm.Experiments().size(), 1u);
    EXPECT_EQ(dm.Experiments().begin()->first, -1);
    const tMyExperiment* found = dm.FindExperiment(-1);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->ID, -1);
    EXPECT_EQ(found->ParentID, -1);
    EXPECT_TRUE(found->Visible);
    EXPECT_TRUE(found->Sensors.empty());
    // The look-up that must not add anything keeps its word.
    EXPECT_EQ(dm.FindExperiment(7), nullptr);
    EXPECT_EQ(dm.Experiments().size(), 1u);
}

TEST(Catalogue, ARecordInsertedByALookUpCarriesItsKey)
{
    TdmMain dm;
    // The name is written through the returned reference into the stored record, where the next
    // look-up reads it.
    dm.Experiment(9).Name = QStringLiteral("Индукция");
    EXPECT_EQ(dm.Experiment(9).ID, 9);
    EXPECT_EQ(dm.Experiment(9).Name, QStringLiteral("Индукция"));
}

TEST(Catalogue, CopiesAreDeep)
{
    tMyExperiment original;
    original.Measure = {QStringLiteral("UsePreProcess=TRUE")};
    original.Process = {QStringLiteral("UseAutoAdd=TRUE")};
    tMySensor sensor;
    sensor.Name = QStringLiteral("Q717");
    sensor.Params = {QStringLiteral("A=1")};
    original.Sensors.push_back(sensor);

    tMyExperiment copy = original;
    copy.Measure.append(QStringLiteral("X=1"));
    copy.Process[0] = QStringLiteral("UseAutoAdd=FALSE");
    copy.TempData.append(QStringLiteral("T=1"));
    // This change goes two levels down, into a list inside a copied sensor, where shared data
    // would show in the original.
    copy.Sensors[0].Params[0] = QStringLiteral("A=2");
    copy.Sensors.push_back(sensor);

    EXPECT_EQ(original.Measure, QStringList{QStringLiteral("UsePreProcess=TRUE")});
    EXPECT_EQ(original.Process, QStringList{QStringLiteral("UseAutoAdd=TRUE")});
    EXPECT_TRUE(original.TempData.isEmpty());
    ASSERT_EQ(original.Sensors.size(), 1u);
    EXPECT_EQ(original.Sensors[0].Params, QStringList{QStringLiteral("A=1")});
}

TEST(Catalogue, SensorDefaults)
{
    const tMySensor sensor;
    EXPECT_EQ(sensor.ID, -1);
    EXPECT_EQ(sensor.Freq, 10000);
    EXPECT_EQ(sensor.FormatY, QStringLiteral("0.###"));
    EXPECT_EQ(sensor.FormatX, QStringLiteral("0.0###"));
    EXPECT_EQ(sensor.MinX, 0.0);
    EXPECT_EQ(sensor.MaxX, 20.0);
    EXPECT_TRUE(sensor.Params.isEmpty());
}
