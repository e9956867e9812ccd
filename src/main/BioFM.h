#pragma once
#include "platform/MemTable.h"
#include "services/UiPrompts.h"

#include <QWidget>
#include <vector>

class QToolBar;
class tAction;
class tActionList;
class tDataGrid;

// The periodic-measurement table: one row per tick of the main window's periodic timer, with
// its number, its time and one reading per sensor. An ordinary window over the main window (not
// an MDI child); the main window builds its columns and fills its rows.
class TfmBio : public QWidget {
    Q_OBJECT
public:
    explicit TfmBio(QWidget* owner);
    ~TfmBio() override;

    int Tag() const { return FTag; }
    void SetTag(int tag) { FTag = tag; }
    // Shows the window, centred over its owner the first time.
    void ShowCentred();

    // The sensor-list row each reading column was made for, in column order from the third
    // field on (the table's fields carry no such mark themselves).
    std::vector<int> FieldRows;

    QToolBar* tlbTable = nullptr;
    tDataGrid* dbgeTable = nullptr;
    tMemTable jvmdTable;
    tActionList* alMain = nullptr;
    tAction* acTableDropRecord = nullptr;
    tAction* acTableClearTable = nullptr;
    tAction* acTableExportTable = nullptr;
    tAction* acTableExportPicture = nullptr;
    tFileDialogOptions sdData;
    tFileDialogOptions sdPicture;

    // After the fields changed: the grid makes its columns afresh.
    void FieldsChanged();

    void acTableDropRecordExecute(QObject* sender);
    void acTableClearTableExecute(QObject* sender);
    void acTableExportTableExecute(QObject* sender);
    void acTableExportPictureExecute(QObject* sender);
    void acTableDropRecordUpdate(tAction* action);

private:
    int FTag = 0;
    bool FCentred = false;
};
