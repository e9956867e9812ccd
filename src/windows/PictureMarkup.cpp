/*
 * Keeps the one installed creator of the mark-up window and maps each mark-up kind to its column
 * prefix and column names.
 */
#include "windows/PictureMarkup.h"

namespace {

tPictureMarkupCreator& Creator()
{
    // Built on first use, so a creator can be installed even during static initialisation. The
    // getter returns a reference to this same object, so a later installation shows through a
    // reference taken earlier.
    static tPictureMarkupCreator creator;
    return creator;
}

} // namespace

void SetPictureMarkupCreator(tPictureMarkupCreator creator) { Creator() = std::move(creator); }

const tPictureMarkupCreator& FindPictureMarkupCreator() { return Creator(); }

namespace {

template <size_t N>
QStringList Names(const std::array<const char*, N>& names)
{
    QStringList list;
    for (const char* name : names)
        list << QString::fromLatin1(name);
    return list;
}

} // namespace

QString MarkupColumnPrefix(tMarkupKind kind)
{
    switch (kind) {
    case tMarkupKind::Points:
        return QStringLiteral("_Camera_Point_");
    case tMarkupKind::Lines:
        return QStringLiteral("_Camera_Line_");
    case tMarkupKind::Angles:
        return QStringLiteral("_Camera_Angle_");
    case tMarkupKind::Circles:
        return QStringLiteral("_Camera_Circle_");
    }
    // Reached only by a value outside the enumeration, which gets an empty prefix.
    return QString();
}

QStringList MarkupColumnNames(tMarkupKind kind)
{
    switch (kind) {
    case tMarkupKind::Points:
        return Names(kMarkupPointColumns);
    case tMarkupKind::Lines:
        return Names(kMarkupLineColumns);
    case tMarkupKind::Angles:
        return Names(kMarkupAngleColumns);
    case tMarkupKind::Circles:
        return Names(kMarkupCircleColumns);
    }
    return {};
}
