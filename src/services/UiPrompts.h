#pragma once
#include <QColor>
#include <QString>
#include <optional>

class QDialog;

// Every message box, input box, file dialog and modal dialog of the program goes through the
// installed UiPrompts. The program uses the real one (tQtPrompts, installed by default); tests
// install a scripted fake so that no test ever blocks on a modal box.
//
//   if (Prompts().Message(tMsgKind::Confirmation, 20004, LoadStr(5003), mbYes | mbNo, mbNo) == mbYes) ...
//   Prompts().Warning(LoadStr(10003));                     // captioned 20001
//   tFileDialogOptions options;
//   options.Filter = "Текст|*.txt|Все файлы|*.*";  options.DefaultExt = "txt";  options.OverwritePrompt = true;
//   if (auto path = Prompts().SaveFile(options)) Save(*path);

// The icon of a message box.
enum class tMsgKind { Error, Warning, Information, Confirmation };

// Buttons of a message box ("OK", "Отмена", "Да", "Нет"); combine with |. mbNone as an answer
// means the box was closed without a button.
enum tMsgButton : int { mbNone = 0, mbOK = 1, mbCancel = 2, mbYes = 4, mbNo = 8 };
using tMsgButtons = int;

// A file dialog. Filter is in the form library's form: "Name|*.ext|Name2|*.a;*.b" (a lone
// pattern such as "*.txt" is accepted too). DefaultExt (without the dot) is appended to a name
// typed without extension - the selected filter's extension when it names exactly one, else
// DefaultExt; with DefaultExt empty nothing is appended.
struct tFileDialogOptions {
    QString Title;
    QString Filter;
    int FilterIndex = 1; // 1-based, as in the form library
    QString DefaultExt;
    QString InitialDir;
    QString FileName;
    bool OverwritePrompt = false; // save: ask before replacing an existing file
    bool PathMustExist = false;   // the folder of the chosen name must exist
    bool FileMustExist = false;   // open: the chosen file must exist
};

class UiPrompts {
public:
    virtual ~UiPrompts() = default;

    // A message box captioned LoadStr(captionId) (20000..20006). `defaultButton` mbNone means the
    // first button. Returns the button pressed.
    virtual tMsgButton Message(tMsgKind kind, int captionId, const QString& text, tMsgButtons buttons = mbOK,
                               tMsgButton defaultButton = mbNone) = 0;
    // The same box with a caption text of its own, for the few boxes whose caption is no entry of
    // the string table (a literal "Warning", a control's own title).
    virtual tMsgButton CaptionMessage(tMsgKind kind, const QString& caption, const QString& text,
                                      tMsgButtons buttons = mbOK, tMsgButton defaultButton = mbNone) = 0;
    // A line of text; nullopt when cancelled.
    virtual std::optional<QString> InputBox(const QString& caption, const QString& prompt,
                                            const QString& initial) = 0;
    // The chosen path; nullopt when cancelled. `chosenFilter`, when given, gets the filter the user
    // left selected (1-based, as FilterIndex).
    virtual std::optional<QString> OpenFile(const tFileDialogOptions& options, int* chosenFilter = nullptr) = 0;
    virtual std::optional<QString> SaveFile(const tFileDialogOptions& options) = 0;
    // Shows a prepared dialog modally; its result code (QDialog::Accepted / Rejected or done(n)).
    virtual int ExecDialog(QDialog& dialog) = 0;
    // The colour dialog opened on `initial`; the chosen colour, nullopt when cancelled.
    virtual std::optional<QColor> ChooseColor(const QColor& initial) = 0;
    // The system's error sound, for a refusal that shows no box.
    virtual void Beep() = 0;

    // The usual boxes: error captioned 20000, warning 20001, information 20002, and a Yes/No
    // question captioned `captionId` (20003 by default) that is true on Yes.
    void Error(const QString& text) { Message(tMsgKind::Error, 20000, text); }
    void Warning(const QString& text) { Message(tMsgKind::Warning, 20001, text); }
    void Information(const QString& text) { Message(tMsgKind::Information, 20002, text); }
    bool Confirm(const QString& text, int captionId = 20003, tMsgButton defaultButton = mbNone)
    {
        return Message(tMsgKind::Confirmation, captionId, text, mbYes | mbNo, defaultButton) == mbYes;
    }
};

// The installed prompts (the real ones unless something else was installed).
UiPrompts& Prompts();
// Installs `prompts` (not owned; null goes back to the real ones) and returns what was installed.
UiPrompts* SetPrompts(UiPrompts* prompts);

// Installs prompts for the lifetime of the object and puts the previous ones back.
class tScopedPrompts {
public:
    explicit tScopedPrompts(UiPrompts& prompts) : FPrevious(SetPrompts(&prompts)) {}
    ~tScopedPrompts() { SetPrompts(FPrevious); }
    tScopedPrompts(const tScopedPrompts&) = delete;
    tScopedPrompts& operator=(const tScopedPrompts&) = delete;

private:
    UiPrompts* FPrevious;
};

// The real prompts: Qt dialogs, Russian button texts, pending input dropped before each opens.
class tQtPrompts : public UiPrompts {
public:
    tMsgButton Message(tMsgKind kind, int captionId, const QString& text, tMsgButtons buttons = mbOK,
                       tMsgButton defaultButton = mbNone) override;
    tMsgButton CaptionMessage(tMsgKind kind, const QString& caption, const QString& text, tMsgButtons buttons = mbOK,
                              tMsgButton defaultButton = mbNone) override;
    std::optional<QString> InputBox(const QString& caption, const QString& prompt, const QString& initial) override;
    std::optional<QString> OpenFile(const tFileDialogOptions& options, int* chosenFilter = nullptr) override;
    std::optional<QString> SaveFile(const tFileDialogOptions& options) override;
    int ExecDialog(QDialog& dialog) override;
    std::optional<QColor> ChooseColor(const QColor& initial) override;
    void Beep() override;
};

// The prompts of a program that is ending without a person to answer (a signal from the session,
// a lost display): nothing is shown and nothing waits. Every box is written to the log and
// answered as a close that keeps the user's work would answer it: Yes where it is offered, else OK,
// else its first button. Input boxes, file dialogs and other dialogs are cancelled.
class tUnattendedPrompts : public UiPrompts {
public:
    tMsgButton Message(tMsgKind kind, int captionId, const QString& text, tMsgButtons buttons = mbOK,
                       tMsgButton defaultButton = mbNone) override;
    tMsgButton CaptionMessage(tMsgKind kind, const QString& caption, const QString& text, tMsgButtons buttons = mbOK,
                              tMsgButton defaultButton = mbNone) override;
    std::optional<QString> InputBox(const QString& caption, const QString& prompt, const QString& initial) override;
    std::optional<QString> OpenFile(const tFileDialogOptions& options, int* chosenFilter = nullptr) override;
    std::optional<QString> SaveFile(const tFileDialogOptions& options) override;
    int ExecDialog(QDialog& dialog) override;
    std::optional<QColor> ChooseColor(const QColor& initial) override;
    void Beep() override {}
};

// Closes every modal window open now, as its Escape key would: a box gives its Escape answer, a
// dialog is cancelled. Their callers go on once the event loop runs again. Whether any was open.
bool DismissModalWindows();

// Helpers of the file dialogs, public for tests.
// "Name|*.a;*.b|All|*.*" -> "Name (*.a *.b);;All (*.*)".
QString QtFileFilter(const QString& vclFilter);
// The extension to append for filter `filterIndex` (1-based) of `vclFilter`: the filter's own
// extension when it names exactly one ("*.txt" -> "txt"), else `defaultExt`.
QString DefaultSuffixFor(const QString& vclFilter, int filterIndex, const QString& defaultExt);
// `path` with "." + suffix appended when its file name has no extension and suffix is not empty.
QString WithDefaultSuffix(const QString& path, const QString& suffix);
