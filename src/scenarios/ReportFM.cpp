/*
 * Keeps a report editor ready for use: each time the window is shown or activated it refreshes the
 * insert commands and, if the document is empty, loads the template and fills in its placeholders.
 * Both events lead to FormShow, which may therefore run twice for one showing; the test for an
 * empty document keeps existing text from being replaced. A failed template is remembered until
 * the window is hidden, so that its error is not repeated at each activation.
 */
#include "scenarios/ReportFM.h"

#include "platform/Action.h"
#include "platform/Exception.h"
#include "platform/Guard.h"
#include "platform/RtfReader.h"
#include "scenarios/ReportFR.h"
#include "services/Paths.h"
#include "windows/MainServices.h"
#include "windows/MeasureMDIFM.h"
#include "windows/ProcessWindow.h"

#include <QDate>
#include <QDir>
#include <QEvent>
#include <QLocale>
#include <QMenu>
#include <QScopedValueRollback>
#include <QTextEdit>
#include <QVBoxLayout>
#include <exception>

// The template name is taken relative to the program folder; an absolute path is used as it is.
// The main services may be null, in which case the insert commands stay off and the placeholders
// become empty, except for the date.
TfmReport::TfmReport(IMainServices* mainServices, const QString& templateName, QWidget* owner)
    : QWidget(owner, Qt::Window), FMain(mainServices), FTemplateFile(QDir(ProgramFolder()).filePath(templateName))
{
    setObjectName(QStringLiteral("fmReport"));
    setWindowTitle(QStringLiteral("Отчет"));
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    setFont(font);
    resize(567, 455);
    setWindowState(Qt::WindowMaximized);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    frReport1 = new TfrReport(mainServices, this);
    frReport1->setObjectName(QStringLiteral("frReport1"));
    layout->addWidget(frReport1);
    frReport1->acCopy->OnExecute = [this](QObject*) { frReport1acCopyExecute(); };
}

TfmReport::~TfmReport() = default;

void TfmReport::frReport1acCopyExecute() { frReport1->acCopyExecute(); }

void TfmReport::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Qt does not support exceptions leaving an event handler, so the work runs inside Guard.
    Guard([this] { FormShow(); });
}

void TfmReport::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // A template that failed is tried, and its failure shown, again at the next show.
    FFailedTemplate.clear();
}

void TfmReport::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // This event comes on losing activation as well as on gaining it; only the gain matters.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Guard([this] { FormShow(); });
}

void TfmReport::FormShow()
{
    // Setting the focus or loading can bring another activation while the work is under way; the
    // nested call ends here. The flag is restored on every way out, exceptions included.
    if (FInFormShow)
        return;
    const QScopedValueRollback<bool> inFormShow(FInFormShow, true);

    frReport1->EditorSelectionChange();
    frReport1->Editor->setFocus();
    RefreshInsertCommands();
    // An editor whose text was deleted entirely counts as empty, so the next activation loads the
    // template again.
    if (!frReport1->Editor->document()->isEmpty())
        return;
    FillFromTemplate();
}

void TfmReport::RefreshInsertCommands()
{
    tAction* acData = frReport1->acData;
    QMenu* miProcess = frReport1->miProcess;
    // Both commands start disabled, so each early return below leaves off whatever was not found.
    acData->SetEnabled(false);
    miProcess->menuAction()->setEnabled(false);
    if (!FMain)
        return;
    // Charts of sensor windows only: a dependency window alone does not make the command useful.
    for (TfmMDI* window : FMain->MdiWindows())
        if (qobject_cast<TfmMeasureMDI*>(window))
            acData->SetEnabled(true);

    IProcessWindow* process = FMain->ProcessWindow();
    if (!process)
        return;
    const std::vector<tPageSnapshot> snapshots = process->PageSnapshots();
    miProcess->menuAction()->setEnabled(!snapshots.empty());
    // The old items go later: one of them may be the item being clicked.
    for (QAction* item : miProcess->actions()) {
        // The loop runs over a copy of the action list, so removing items does not disturb it.
        miProcess->removeAction(item);
        item->deleteLater();
    }
    for (int i = 0; i < int(snapshots.size()); ++i) {
        QAction* item = miProcess->addAction(snapshots[size_t(i)].Caption);
        // The Tag is the page's index in the snapshots of this refresh, from 0; it holds only
        // until the menu is rebuilt.
        item->setProperty("Tag", i);
        connect(item, &QAction::triggered, this, GuardedSlot([this, item] { frReport1->miProcessClick(item); }));
    }
}

void TfmReport::FillFromTemplate()
{
    QTextEdit* editor = frReport1->Editor;
    try {
        tRtfReader::LoadFile(*editor->document(), FTemplateFile);
    } catch (const Exception&) {
        // Without this test, closing the error box would activate the window, fail again and open
        // the next box, without end.
        if (FFailedTemplate == FTemplateFile)
            return;
        FFailedTemplate = FTemplateFile;
        // Shown after this activation is over: the box's closing activates the window again.
        const std::exception_ptr error = std::current_exception();
        // The exception pointer keeps the error alive after the catch block ends, and the queued
        // call is dropped if the window is destroyed first.
        QMetaObject::invokeMethod(
            this, [error] { Guard([&error] { std::rethrow_exception(error); }); }, Qt::QueuedConnection);
        return;
    }
    QString experiment;
    if (FMain) {
        const auto& catalogue = FMain->Catalogue();
        // An experiment that is not in the catalogue leaves the name empty; its placeholder is
        // still replaced, so the raw marker does not stay in the report.
        const auto found = catalogue.find(FMain->ExperimentID());
        if (found != catalogue.end())
            experiment = found->second.Name;
    }
    TfrReport::ReplaceText(editor, QStringLiteral("%EXPERIMENT%"), experiment);
    TfrReport::ReplaceText(editor, QStringLiteral("%USER%"), FMain ? FMain->UserName() : QString());
    TfrReport::ReplaceText(editor, QStringLiteral("%DATE%"),
                           QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat));
}
