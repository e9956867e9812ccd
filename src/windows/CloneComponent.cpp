/*
 * Copies settings between two chart components, or checks that two objects share a class. Each
 * check comes before the first change, so a refusal leaves the target untouched.
 */
#include "windows/CloneComponent.h"

#include "platform/Exception.h"
#include "platform/chart/LineMarker.h"
#include "platform/chart/Series.h"

#include <QObject>

namespace {
[[noreturn]] void RaiseMismatch()
{
    throw Exception(QStringLiteral("Типы клонируемых объектов не совместимы."));
}
} // namespace

void CheckCloneClasses(const QObject& source, const QObject& target)
{
    // Compares for identity, so a derived class with its own meta-object does not match its base
    // in either direction.
    if (source.metaObject() != target.metaObject())
        RaiseMismatch();
}

void CloneComponent(const chart::Series& source, chart::Series& target)
{
    if (source.kind() != target.kind())
        RaiseMismatch();
    // The kinds are equal from here on, as RaiseMismatch never returns.
    target.copyStyleFrom(source);
}

void CloneComponent(const chart::LineMarker& source, chart::LineMarker& target)
{
    target.setOrientation(source.orientation());
    target.setAxis(source.axisId());
    target.setRole(source.role());
    target.setPen(source.pen());
    target.setDrawnAfterSeries(source.drawnAfterSeries());
    target.setPosition(source.position());
    target.setVisible(source.visible());
    target.setAttached(source.attached());
}
