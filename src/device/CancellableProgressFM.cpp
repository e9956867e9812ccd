/*
 * Puts a confirmation between the user's attempt to close the progress window and the cancel mark
 * in Tag that the running operation polls.
 */
#include "device/CancellableProgressFM.h"

#include "platform/Guard.h"
#include "services/StringTable.h"
#include "services/UiPrompts.h"

#include <QCloseEvent>

TfmCancellableProgress::TfmCancellableProgress(QWidget* owner)
    : TfmProgress(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("fmCancellableProgress"));
    setWindowTitle(QStringLiteral("Подождите..."));
}

bool TfmCancellableProgress::FormCloseQuery()
{
    if (Prompts().Message(tMsgKind::Confirmation, 20003, LoadStr(5009), mbYes | mbNo) != mbYes)
        return false;
    SetTag(1);
    return true;
}

void TfmCancellableProgress::closeEvent(QCloseEvent* event)
{
    // Stays false if the question throws inside Guard, so a failed prompt keeps the window open
    // and Tag untouched.
    bool canClose = false;
    Guard([&] { canClose = FormCloseQuery(); });
    if (canClose)
        event->accept();
    else
        event->ignore();
}
