#pragma once
#include "windows/MarkupRows.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QWidget;

// The four mark-up lists of a picture, in the order the processing window takes them over.
enum class tMarkupKind { Points, Lines, Angles, Circles };

// The processing-table column prefix of a list's rows: "_Camera_Point_", "_Camera_Line_",
// "_Camera_Angle_" or "_Camera_Circle_".
QString MarkupColumnPrefix(tMarkupKind kind);
// The names that follow the prefix, one per list column (the tables of MarkupRows.h).
QStringList MarkupColumnNames(tMarkupKind kind);

// The picture mark-up window as the processing window sees it: a still picture is handed over,
// the user marks shapes on it, and after OK their list rows are read back. The video layer sits
// beside the processing layer, so this interface and a creator the application installs join them.
class IPictureMarkup {
public:
    virtual ~IPictureMarkup() = default;
    // Prepares the window for a picture; a null picture changes nothing. The axis, its turn and
    // its ruler stay; every other shape and every list row goes.
    virtual void LoadPicture(const QImage& picture) = 0;
    // Shows the window modally; true when the user accepted it with OK.
    virtual bool Exec() = 0;
    // The rows of one list as they are shown, with their selected and focused state.
    virtual std::vector<tMarkupRow> Rows(tMarkupKind kind) const = 0;
};

// Makes the mark-up window for `owner` (its parent).
using tPictureMarkupCreator = std::function<std::unique_ptr<IPictureMarkup>(QWidget* owner)>;

// Installs the creator (an empty one removes it).
void SetPictureMarkupCreator(tPictureMarkupCreator creator);
// The installed creator; empty when none is installed.
const tPictureMarkupCreator& FindPictureMarkupCreator();
