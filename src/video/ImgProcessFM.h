#pragma once
#include "video/MarkupActions.h"
#include "video/MarkupController.h"
#include "windows/PictureMarkup.h"

#include <QDialog>
#include <QImage>

class QPushButton;
class QScrollArea;
class QSplitter;
class QTabWidget;
class QTimer;
class QToolBar;
class QTreeWidgetItem;
class tAction;
class tActionList;
class tMarkupList;
class tMarkupView;

// "Фотография": shapes marked on one still picture of the processing table, measured against the
// axis and its ruler, in four lists the processing window reads after OK. One picture, no video:
// every shape's frame and time are 0. The window lives as long as the processing window and
// keeps the axis, its ruler and the shapes' colour from one picture to the next.
class TfmImgProcess : public QDialog, public IPictureMarkup, public tMarkupActions {
    Q_OBJECT
public:
    explicit TfmImgProcess(QWidget* owner);
    ~TfmImgProcess() override;

    // IPictureMarkup
    void LoadPicture(const QImage& picture) override;
    bool Exec() override;
    std::vector<tMarkupRow> Rows(tMarkupKind kind) const override;

    // Frees every shape, the axis too, and empties the lists.
    void ClearObjects();
    // Rewrites every row of `list` against the axis.
    void RefreshList(tMarkupList* list);
    tMarkupList* List(tMarkupKind kind) const;
    // The list of the page shown.
    tMarkupList* ActiveList() const;
    const tMarkupController& Controller() const { return FController; }
    const QImage& Picture() const;

    // Handlers.
    void acFiguresExecute(tMarkupTool tool);
    void acFiguresRulerExecute();
    void acActionsDeleteExecute();
    void acActionsColorExecute();
    void acCopyToClipboardExecute();
    void acCopyToFileExecute();
    void lvClick(tMarkupList* list);
    void tmUpdateTimer();
    void jvcbOKClick();

    // The mark-up commands both windows share are members of the tMarkupActions base.
    tActionList* alProcess = nullptr;
    tAction* acCopyToFile = nullptr;
    tAction* acCopyToClipboard = nullptr;
    // The hidden title-bar "ОК".
    tAction* acTitleOK = nullptr;
    QToolBar* tbProcess = nullptr;
    QPushButton* jvcbOK = nullptr;
    QSplitter* spSplitter = nullptr;
    QScrollArea* scbImage = nullptr;
    // The picture and the shapes over it in one widget, which takes the mouse.
    tMarkupView* pbObjects = nullptr;
    QTabWidget* pcFile = nullptr;
    tMarkupList* lvPoints = nullptr;
    tMarkupList* lvLines = nullptr;
    tMarkupList* lvAngles = nullptr;
    tMarkupList* lvCircle = nullptr;
    QTimer* tmUpdate = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildActions();
    void BuildLayout();
    void RefreshAll();
    void ShowToolChecks();

    tMarkupController FController;
};
