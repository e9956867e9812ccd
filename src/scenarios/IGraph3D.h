#pragma once
#include "scenarios/Graph3DModel.h"

// What the properties window needs of a surface graph: its settings and the view operations.
// The OpenGL graph implements it; tests use a recording fake.
class IGraph3D {
public:
    virtual ~IGraph3D() = default;

    virtual tGraph3DModel& Model() = 0;
    // Repaints and brings an open properties window up to date.
    virtual void Refresh() = 0;
    // Turns the view by `angle` degrees about (ax, ay, az) in data axes and repaints.
    virtual void Rotate(double angle, double ax, double ay, double az) = 0;
    // Moves the view by (dx, dy, dz) in data axes and repaints.
    virtual void Shift(double dx, double dy, double dz) = 0;
    // Back to the initial view; repaints.
    virtual void Reset() = 0;
};

// Carries out one key of the key table on `graph` (ShowControlPage excepted: the graph opens its
// properties window itself).
void ApplyGraphKey(IGraph3D& graph, const tGraphKey& key);
