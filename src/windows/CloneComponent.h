#pragma once

class QObject;
namespace chart {
class Series;
class LineMarker;
} // namespace chart

// Copying the look and settings of one component into a fresh one of the same class, as windows
// do when they build a further chart page or curve from the first. Components of different
// classes (or series of different kinds) are refused with "Типы клонируемых объектов не
// совместимы." and the target is left as it was.

// Raises the mismatch unless both objects are of exactly the same class.
void CheckCloneClasses(const QObject& source, const QObject& target);
// Every setting of a series but its name, tag and points.
void CloneComponent(const chart::Series& source, chart::Series& target);
// Pen, orientation, role, axis, layer, visibility and position of a line marker; not its name.
void CloneComponent(const chart::LineMarker& source, chart::LineMarker& target);
