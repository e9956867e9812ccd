/*
 * Runs a dialog in which the user measures a still picture: shapes are drawn in the view and their
 * figures appear in four lists. FController stands between them; tool actions and list clicks go
 * into it, and its callbacks repaint the view, add rows and ask for refreshes. List rows point at
 * shapes, so the lists are emptied before the controller is cleared. LoadPicture starts on a new
 * picture, Exec shows the dialog, and OK leaves one row selected in each list that has rows before
 * it accepts.
 */
#include "video/ImgProcessFM.h"

#include "video/MarkupActions.h"

#include "platform/Action.h"
#include "platform/ActionList.h"
#include "platform/Guard.h"
#include "services/UiPrompts.h"
#include "video/MarkupIcons.h"
#include "video/MarkupList.h"
#include "video/MarkupView.h"
#include "windows/BitmapFile.h"

#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

TfmImgProcess::TfmImgProcess(QWidget* owner) : QDialog(owner), FController(tMarkupPolicy::Picture())
{
    setObjectName(QStringLiteral("fmImgProcess"));
    setWindowTitle(QStringLiteral("Фотография"));
    resize(1000, 640);

    // The axis stands with its middle half an axis line in from the picture's corner.
    auto axis = std::make_unique<tAxis>(0, 0);
    // Both axes are 100 pixels long, so the origin lands on (50, 50). tAxis::Move leaves the ruler
    // where it was built, from (10, 30) to (30, 30).
    axis->Move(axis->FAxisX.GetLength() / 2, axis->FAxisY.GetLength() / 2);
    FController.SetAxis(std::move(axis));

    // Actions come before the layout, since the toolbar takes their pointers; the callbacks below
    // follow both because they use the lists, the view and the timer.
    BuildActions();
    BuildLayout();

    FController.OnRepaint = [this] { pbObjects->update(); };
    FController.OnShapeAdded = [this](tMarkupKind kind, tGraphicObject* shape) { List(kind)->AddRow(shape, FController.Axis()); };
    FController.OnRefreshRows = [this] { RefreshAll(); };
    FController.OnDragStep = [this] {
        // Starting a running QTimer restarts its interval, so steady mouse movement would keep
        // putting the refresh off; an active timer is left to fire.
        if (!tmUpdate->isActive())
            tmUpdate->start();
    };
    FController.OnToolChanged = [this](tMarkupTool) { ShowToolChecks(); };
    ShowToolChecks();
}

// The child lists are deleted later by the base class, after FController is gone, so rows and
// shapes are cleared here while both exist.
TfmImgProcess::~TfmImgProcess() { ClearObjects(); }

void TfmImgProcess::BuildActions()
{
    alProcess = new tActionList(this, QStringLiteral("alProcess"));
    // The assignment fills the inherited tMarkupActions part, so the set-up of the shared actions
    // below must follow it.
    static_cast<tMarkupActions&>(*this) = AddMarkupActions(*alProcess, FController, QStringLiteral("acActionsPin"),
                                                           [this](tMarkupTool tool) { acFiguresExecute(tool); });
    const auto add = [this](const char* name, const QString& caption, const QString& hint) {
        tAction* a = alProcess->Add(QString::fromLatin1(name), caption, hint);
        a->setIcon(MarkupActionIcon(a->objectName()));
        return a;
    };
    acActionsDelete->SetShortCuts({QStringLiteral("Ctrl+Del")});
    acActionsHide->SetVisible(false);
    acCopyToFile = add("acCopyToFile", QStringLiteral("Со&хранить..."), QStringLiteral("Сохранить изображение в файл"));
    acCopyToClipboard = add("acCopyToClipboard", QStringLiteral("&Скопировать..."), QStringLiteral("Скопировать изображение в буфер обмена"));
    acTitleOK = add("acTitleOK", QStringLiteral("ОК"), QString());
    acTitleOK->SetVisible(false);

    acActionsPin->OnUpdate = [](tAction* a) { a->SetEnabled(true); };
    acActionsDelete->OnExecute = [this](QObject*) { acActionsDeleteExecute(); };
    acActionsDelete->OnUpdate = [this](tAction* a) { a->SetEnabled(ActiveList() && ActiveList()->SelectedRow()); };
    acCopyToFile->OnExecute = [this](QObject*) { acCopyToFileExecute(); };
    acCopyToClipboard->OnExecute = [this](QObject*) { acCopyToClipboardExecute(); };
    // Both copies are of the picture: without one there is nothing to copy.
    for (tAction* a : {acCopyToFile, acCopyToClipboard})
        a->OnUpdate = [this](tAction* action) { action->SetEnabled(!Picture().isNull()); };
    acTitleOK->OnExecute = [this](QObject*) { jvcbOKClick(); };
}

void TfmImgProcess::BuildLayout()
{
    tbProcess = new QToolBar(this);
    tbProcess->setObjectName(QStringLiteral("tbProcess"));
    tbProcess->setToolButtonStyle(Qt::ToolButtonIconOnly);
    tbProcess->setIconSize(QSize(20, 20));
    tbProcess->addActions({acActionsMove, acActionsPin});
    tbProcess->addSeparator();
    tbProcess->addActions({acFiguresPoint, acFiguresLine, acFiguresAngle, acFiguresCircle});
    tbProcess->addSeparator();
    tbProcess->addAction(acFiguresAxis);
    tbProcess->addSeparator();
    tbProcess->addAction(acFiguresRuler);
    tbProcess->addSeparator();
    tbProcess->addAction(acActionsDelete);
    tbProcess->addSeparator();
    tbProcess->addActions({acActionsHide, acActionsColor});
    tbProcess->addSeparator();
    tbProcess->addActions({acCopyToFile, acCopyToClipboard});
    tbProcess->addSeparator();
    jvcbOK = new QPushButton(QStringLiteral("OK     "), tbProcess);
    jvcbOK->setObjectName(QStringLiteral("jvcbOK"));
    jvcbOK->setAutoDefault(false);
    tbProcess->addWidget(jvcbOK);
    connect(jvcbOK, &QPushButton::clicked, this, GuardedSlot([this] { jvcbOKClick(); }));

    spSplitter = new QSplitter(Qt::Horizontal, this);
    spSplitter->setObjectName(QStringLiteral("spSplitter"));
    scbImage = new QScrollArea(spSplitter);
    scbImage->setObjectName(QStringLiteral("scbImage"));
    scbImage->setWidgetResizable(false);
    scbImage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    pbObjects = new tMarkupView(FController, scbImage);
    pbObjects->setObjectName(QStringLiteral("pbObjects"));
    scbImage->setWidget(pbObjects);

    pcFile = new QTabWidget(spSplitter);
    pcFile->setObjectName(QStringLiteral("pcFile"));
    const tMarkupPages pages = AddMarkupPages(*pcFile);
    lvPoints = pages.Points;
    lvLines = pages.Lines;
    lvAngles = pages.Angles;
    lvCircle = pages.Circles;
    for (tMarkupList* list : {lvPoints, lvLines, lvAngles, lvCircle})
        connect(list, &QTreeWidget::itemClicked, this, GuardedSlot([this, list] { lvClick(list); }));
    // The policy's value serves directly as a tab index, so its numbers have to match the order in
    // which AddMarkupPages adds the pages.
    pcFile->setCurrentIndex(static_cast<int>(FController.Policy().FirstPage));
    ClearSelectionOnLeave(*pcFile);
    // The picture gets most of the width; the lists show their columns whole.
    spSplitter->setStretchFactor(0, 1);
    spSplitter->setStretchFactor(1, 0);
    spSplitter->setSizes({520, 480});

    tmUpdate = new QTimer(this);
    tmUpdate->setObjectName(QStringLiteral("tmUpdate"));
    // At most about ten refreshes a second during a drag, however often the mouse moves.
    tmUpdate->setInterval(100);
    connect(tmUpdate, &QTimer::timeout, this, GuardedSlot([this] { tmUpdateTimer(); }));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tbProcess);
    layout->addWidget(spSplitter, 1);
}

tMarkupList* TfmImgProcess::List(tMarkupKind kind) const
{
    // The braces fill tMarkupPages by position: the four lists must stay in the order of its
    // fields.
    return tMarkupPages{lvPoints, lvLines, lvAngles, lvCircle}.Of(kind);
}

// Null when the current page is not a tMarkupList or there is no page.
tMarkupList* TfmImgProcess::ActiveList() const { return qobject_cast<tMarkupList*>(pcFile->currentWidget()); }

const QImage& TfmImgProcess::Picture() const { return pbObjects->Picture(); }

void TfmImgProcess::ShowToolChecks() { ShowTool(FController.Tool()); }

void TfmImgProcess::LoadPicture(const QImage& picture)
{
    // A null picture leaves the present picture and its shapes as they are.
    if (picture.isNull())
        return;
    // A refresh left over from a drag is dropped, since the lists are emptied next.
    tmUpdate->stop();
    for (tMarkupKind kind : {tMarkupKind::Points, tMarkupKind::Lines, tMarkupKind::Angles, tMarkupKind::Circles})
        List(kind)->clear();
    FController.Clear(true);
    pbObjects->SetPicture(picture);
}

// True when the dialog was closed through accept, as jvcbOKClick does.
bool TfmImgProcess::Exec() { return Prompts().ExecDialog(*this) == QDialog::Accepted; }

std::vector<tMarkupRow> TfmImgProcess::Rows(tMarkupKind kind) const { return List(kind)->Rows(); }

void TfmImgProcess::ClearObjects()
{
    // The rows point at the shapes: they go first.
    for (tMarkupKind kind : {tMarkupKind::Points, tMarkupKind::Lines, tMarkupKind::Angles, tMarkupKind::Circles})
        List(kind)->clear();
    FController.Clear();
}

void TfmImgProcess::RefreshList(tMarkupList* list) { list->Refresh(FController.Axis()); }

void TfmImgProcess::RefreshAll()
{
    // Moving the axis or the ruler changes cells in several lists at once, so the lists are
    // refreshed together, not just the one on show.
    for (tMarkupKind kind : {tMarkupKind::Points, tMarkupKind::Lines, tMarkupKind::Angles, tMarkupKind::Circles})
        RefreshList(List(kind));
}

void TfmImgProcess::acFiguresExecute(tMarkupTool tool)
{
    FController.ToolChanged(tool);
    ShowToolChecks();
    if (const auto kind = KindOfTool(tool))
        pcFile->setCurrentWidget(List(*kind));
    pbObjects->update();
}

void TfmImgProcess::acFiguresRulerExecute() { AskRulerLength(FController); }

void TfmImgProcess::acActionsDeleteExecute() { DeleteSelectedShape(ActiveList(), FController); }

void TfmImgProcess::acActionsColorExecute()
{
    if (ChooseShapeColor(FController))
        pbObjects->update();
}

void TfmImgProcess::acCopyToClipboardExecute() { QApplication::clipboard()->setImage(Picture()); }

void TfmImgProcess::acCopyToFileExecute()
{
    const std::optional<QString> path = Prompts().SaveFile(BitmapSaveOptions());
    if (path)
        SaveBitmapFile(*path, Picture(), QStringLiteral("Не удалось создать изображение."));
}

void TfmImgProcess::lvClick(tMarkupList* list)
{
    // A click may leave no row selected; this handler then leaves the controller's selection as it
    // was.
    if (QTreeWidgetItem* row = list->SelectedRow())
        FController.SelectFromList(tMarkupList::Shape(row));
}

void TfmImgProcess::tmUpdateTimer()
{
    // Refreshing comes before the test so that one pass runs after the drag ends and shows the
    // final place: with a drag of 250 ms the ticks at about 100, 200 and 300 refresh, and the last
    // one stops the timer.
    RefreshAll();
    if (!FController.Dragging())
        tmUpdate->stop();
}

void TfmImgProcess::jvcbOKClick()
{
    // The processing window's edit mode writes only selected or focused rows: the last row of
    // every list is always among them.
    for (tMarkupKind kind : {tMarkupKind::Points, tMarkupKind::Lines, tMarkupKind::Angles, tMarkupKind::Circles}) {
        tMarkupList* list = List(kind);
        // In an empty list the index below would be -1, for which topLevelItem returns null.
        if (list->topLevelItemCount() == 0)
            continue;
        // What the user had selected is dropped: a list of five rows ends with the row at index 4
        // selected. setSelected does not emit itemClicked, so lvClick does not run.
        list->clearSelection();
        list->topLevelItem(list->topLevelItemCount() - 1)->setSelected(true);
    }
    accept();
}

void TfmImgProcess::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    pbObjects->update();
}
