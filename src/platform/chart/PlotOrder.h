#pragma once
#include <QList>

class QWidget;

namespace chart {

class Plot;

// The charts inside `form` in the order they were made. The widget tree's order differs from it
// wherever a chart was moved into a splitter or panel made after it.
QList<Plot*> PlotsInCreationOrder(const QWidget& form);

} // namespace chart
