/*
 * Answers the program's prompts from a queue that a test fills beforehand, so no box waits for a
 * user. The Answer methods append entries and return the object for chaining. Each prompt method
 * builds a record of what was asked and passes it to Next, which stores the record and takes the
 * front entry if its kind fits. Without a fitting entry the running test fails and the caller gets
 * a cancel-like result. Entries are used strictly in the order they were added, so a test must
 * script its prompts in the order the code raises them.
 */
#include "support/FakePrompts.h"

#include "services/StringTable.h"

#include <QDialog>
#include <QPointer>
#include <gtest/gtest.h>

namespace {
QString Describe(const tPromptRecord& r)
{
    switch (r.Type) {
    case tPromptRecord::tType::Message:
        return QStringLiteral("message box [%1] \"%2\"").arg(r.Caption, r.Text);
    case tPromptRecord::tType::Input:
        return QStringLiteral("input box [%1] \"%2\"").arg(r.Caption, r.Text);
    case tPromptRecord::tType::OpenFile:
        return QStringLiteral("open dialog [%1]").arg(r.File.Title);
    case tPromptRecord::tType::SaveFile:
        return QStringLiteral("save dialog [%1]").arg(r.File.Title);
    case tPromptRecord::tType::Dialog:
        return QStringLiteral("dialog %1").arg(r.DialogName);
    case tPromptRecord::tType::Color:
        return QStringLiteral("colour dialog [%1]").arg(r.Color.name());
    }
    return QString();
}
} // namespace

tFakePrompts& tFakePrompts::AnswerMessage(tMsgButton answer, std::function<void()> whileOpen)
{
    // The braces fill tAnswer by position: Kind, Button, Text, Dialog, WhileOpen, Color, Filter.
    // Reordering its fields means changing every Answer method.
    FScript.push_back({tAnswer::tKind::Message, answer, {}, {}, std::move(whileOpen), {}});
    return *this;
}

tFakePrompts& tFakePrompts::AnswerInput(std::optional<QString> text)
{
    FScript.push_back({tAnswer::tKind::Input, mbNone, std::move(text), {}, {}, {}});
    return *this;
}

tFakePrompts& tFakePrompts::AnswerFile(std::optional<QString> path, int filter)
{
    FScript.push_back({tAnswer::tKind::File, mbNone, std::move(path), {}, {}, {}, filter});
    return *this;
}

tFakePrompts& tFakePrompts::AnswerDialog(tDialogScript script)
{
    FScript.push_back({tAnswer::tKind::Dialog, mbNone, {}, std::move(script), {}, {}});
    return *this;
}

tFakePrompts& tFakePrompts::AnswerDialog(int result)
{
    // The dialog is left untouched; only the code comes back.
    return AnswerDialog([result](QDialog&) { return result; });
}

tFakePrompts& tFakePrompts::AnswerColor(std::optional<QColor> color)
{
    FScript.push_back({tAnswer::tKind::Color, mbNone, {}, {}, {}, std::move(color)});
    return *this;
}

// Boxes that had no scripted answer are listed too, since Next records before it looks at the
// script.
QStringList tFakePrompts::MessageTexts() const
{
    QStringList texts;
    for (const tPromptRecord& r : FRecords) {
        if (r.Type == tPromptRecord::tType::Message)
            texts.append(r.Text);
    }
    return texts;
}

void tFakePrompts::Clear()
{
    FRecords.clear();
    FScript.clear();
    FBeeps = 0;
}

std::optional<tFakePrompts::tAnswer> tFakePrompts::Next(tAnswer::tKind kind, const tPromptRecord& record)
{
    // Recorded first, so a prompt that fails the test still shows up in Records().
    FRecords.append(record);
    if (FScript.empty()) {
        ADD_FAILURE() << "Unscripted " << Describe(record).toStdString();
        return std::nullopt;
    }
    // An entry of the wrong kind stays queued. With Input then Message scripted, an early message
    // box fails, and a following input box still gets its answer.
    if (FScript.front().Kind != kind) {
        ADD_FAILURE() << "The script has another kind of answer next; got " << Describe(record).toStdString();
        return std::nullopt;
    }
    // Taken out and popped before use, so a prompt raised from WhileOpen or a dialog script finds
    // the next entry at the front.
    tAnswer answer = std::move(FScript.front());
    FScript.pop_front();
    return answer;
}

tMsgButton tFakePrompts::Message(tMsgKind kind, int captionId, const QString& text, tMsgButtons buttons,
                                 tMsgButton defaultButton)
{
    return Box(kind, captionId, LoadStr(captionId), text, buttons, defaultButton);
}

tMsgButton tFakePrompts::CaptionMessage(tMsgKind kind, const QString& caption, const QString& text,
                                        tMsgButtons buttons, tMsgButton defaultButton)
{
    return Box(kind, 0, caption, text, buttons, defaultButton);
}

tMsgButton tFakePrompts::Box(tMsgKind kind, int captionId, const QString& caption, const QString& text,
                             tMsgButtons buttons, tMsgButton defaultButton)
{
    tPromptRecord r;
    r.Type = tPromptRecord::tType::Message;
    r.Kind = kind;
    r.CaptionId = captionId;
    r.Caption = caption;
    r.Text = text;
    r.Buttons = buttons;
    r.DefaultButton = defaultButton;
    const auto answer = Next(tAnswer::tKind::Message, r);
    if (!answer) {
        // The safe way out of an unexpected box: cancel, else no, else OK.
        for (tMsgButton b : {mbCancel, mbNo, mbOK}) {
            // For a Yes/No box this yields mbNo, as mbCancel is not among its buttons.
            if (buttons & b)
                return b;
        }
        return mbNone;
    }
    if (answer->WhileOpen)
        answer->WhileOpen();
    // A button the box lacks fails the test but is still returned; mbNone is exempt from the
    // check.
    if (answer->Button != mbNone && !(buttons & answer->Button))
        ADD_FAILURE() << "Scripted button " << answer->Button << " is not on " << Describe(r).toStdString();
    return answer->Button;
}

std::optional<QString> tFakePrompts::InputBox(const QString& caption, const QString& prompt, const QString& initial)
{
    tPromptRecord r;
    r.Type = tPromptRecord::tType::Input;
    r.Caption = caption;
    r.Text = prompt;
    r.Initial = initial;
    const auto answer = Next(tAnswer::tKind::Input, r);
    return answer ? answer->Text : std::nullopt;
}

std::optional<QString> tFakePrompts::File(tPromptRecord::tType type, const tFileDialogOptions& options, int* chosenFilter)
{
    tPromptRecord r;
    r.Type = type;
    r.File = options;
    const auto answer = Next(tAnswer::tKind::File, r);
    // The caller's filter is written only when a path was given, so a cancel leaves it alone. With
    // FilterIndex 2, a scripted 0 reports 2 and a scripted 3 reports 3.
    if (answer && answer->Text && chosenFilter)
        *chosenFilter = answer->Filter > 0 ? answer->Filter : options.FilterIndex;
    return answer ? answer->Text : std::nullopt;
}

std::optional<QString> tFakePrompts::OpenFile(const tFileDialogOptions& options, int* chosenFilter)
{
    return File(tPromptRecord::tType::OpenFile, options, chosenFilter);
}

std::optional<QString> tFakePrompts::SaveFile(const tFileDialogOptions& options)
{
    return File(tPromptRecord::tType::SaveFile, options);
}

int tFakePrompts::ExecDialog(QDialog& dialog)
{
    tPromptRecord r;
    r.Type = tPromptRecord::tType::Dialog;
    r.DialogName = dialog.objectName().isEmpty() ? QString::fromLatin1(dialog.metaObject()->className()) : dialog.objectName();
    const auto answer = Next(tAnswer::tKind::Dialog, r);
    // An empty script function counts as Rejected without failing the test.
    if (!answer || !answer->Dialog)
        return QDialog::Rejected;
    // A dialog may go while it is open (its owner closed meanwhile).
    QPointer<QDialog> open(&dialog);
    // The script is called directly in place of exec(), so this method starts no event loop.
    const int result = answer->Dialog(dialog);
    // Keeps dialog.result() equal to the returned code, even if the script called accept() or
    // reject() itself.
    if (open)
        dialog.setResult(result);
    return result;
}

std::optional<QColor> tFakePrompts::ChooseColor(const QColor& initial)
{
    tPromptRecord r;
    r.Type = tPromptRecord::tType::Color;
    r.Color = initial;
    const auto answer = Next(tAnswer::tKind::Color, r);
    return answer ? answer->Color : std::nullopt;
}
