/*
 * Stands in for a drawn graph: each command is appended to Calls as text in the order it arrives,
 * while Model hands out a real model that no command changes.
 */
#pragma once
#include "scenarios/IGraph3D.h"

#include <QString>
#include <QStringList>

// A graph that records what the properties window asks of it.
class tFakeGraph3D : public IGraph3D {
public:
    tGraph3DModel& Model() override { return FModel; }
    void Refresh() override { Calls << QStringLiteral("Refresh"); }
    void Rotate(double angle, double ax, double ay, double az) override
    {
        // Whole doubles print without decimals, so 10.0 reads 10.
        Calls << QStringLiteral("Rotate %1 (%2 %3 %4)").arg(angle).arg(ax).arg(ay).arg(az);
    }
    void Shift(double dx, double dy, double dz) override
    {
        Calls << QStringLiteral("Shift (%1 %2 %3)").arg(dx).arg(dy).arg(dz);
    }
    void Reset() override { Calls << QStringLiteral("Reset"); }

    QStringList Calls;

private:
    tGraph3DModel FModel;
};
