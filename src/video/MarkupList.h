#pragma once
#include "windows/MarkupRows.h"
#include "windows/PictureMarkup.h"

#include <QStringList>
#include <QTreeWidget>
#include <vector>

class QTabWidget;
class tAxis;
class tGraphicObject;

// One mark-up list (points, segments, angles or circles): a read-only report view with grid
// lines, a single whole-row selection that stays visible without the focus, and one row per
// shape whose texts the shape writes itself.
class tMarkupList : public QTreeWidget {
    Q_OBJECT
public:
    tMarkupList(const QStringList& columns, QWidget* parent);

    // Appends the row of `shape`, measured against `axis` (may be null).
    void AddRow(tGraphicObject* shape, const tAxis* axis);
    // Rewrites every row from its shape's geometry, in one update.
    void Refresh(const tAxis* axis);
    // The shape of a row (null for none).
    static tGraphicObject* Shape(const QTreeWidgetItem* row);
    // The selected row, or null.
    QTreeWidgetItem* SelectedRow() const;
    // Deletes the row (not its shape).
    void RemoveRow(QTreeWidgetItem* row);
    // Every row as shown, with its selected and focused state.
    std::vector<tMarkupRow> Rows() const;

private:
    void Write(QTreeWidgetItem* row, const tAxis* axis);
    // Widens every column whose caption or texts no longer fit; never narrows one the user widened.
    void FitColumns();
};

// The four list pages of a mark-up window ("&Точки", "&Отрезки", "&Углы", "О&кружности"), appended
// to `pages` in the order of tMarkupKind.
struct tMarkupPages {
    tMarkupList* Points = nullptr;
    tMarkupList* Lines = nullptr;
    tMarkupList* Angles = nullptr;
    tMarkupList* Circles = nullptr;

    tMarkupList* Of(tMarkupKind kind) const;
};
tMarkupPages AddMarkupPages(QTabWidget& pages);
