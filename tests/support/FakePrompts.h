#pragma once
#include "services/UiPrompts.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>

// One prompt as the program asked it.
struct tPromptRecord {
    enum class tType { Message, Input, OpenFile, SaveFile, Dialog, Color };
    tType Type = tType::Message;
    tMsgKind Kind = tMsgKind::Information; // Message
    int CaptionId = 0;                     // Message: 0 for a caption text of its own
    QString Caption;                       // Message: LoadStr(CaptionId); Input: its caption
    QString Text;                          // Message: the text; Input: the prompt
    tMsgButtons Buttons = 0;               // Message
    tMsgButton DefaultButton = mbNone;     // Message
    QString Initial;                       // Input
    tFileDialogOptions File;               // OpenFile, SaveFile
    QString DialogName;                    // Dialog: object name, else class name
    QColor Color;                          // Color: the colour the dialog opened on
};

// Scripted prompts for tests: records every prompt and answers it from the script, in order.
// A prompt with no scripted answer (or an answer of the wrong kind) fails the running test at once
// and gets the safe answer (Cancel / nothing / Rejected), so no test ever blocks on a modal box.
//
//   tFakePrompts prompts;  tScopedPrompts use(prompts);
//   prompts.AnswerMessage(mbYes);
//   ... code under test ...
//   EXPECT_EQ(prompts.Records()[0].CaptionId, 20004);
class tFakePrompts : public UiPrompts {
public:
    using tDialogScript = std::function<int(QDialog&)>;

    // `whileOpen` runs while the box is "open", before the answer is given: what happens meanwhile
    // (a timer tick, a posted message) in the nested loop of a real box.
    tFakePrompts& AnswerMessage(tMsgButton answer, std::function<void()> whileOpen = {});
    tFakePrompts& AnswerInput(std::optional<QString> text);
    // Answers the next OpenFile or SaveFile; an OpenFile reports `filter` (1-based) as the one
    // chosen, or the dialog's own FilterIndex when it is 0.
    tFakePrompts& AnswerFile(std::optional<QString> path, int filter = 0);
    // The script gets the prepared dialog (fill its fields, press its buttons) and returns the code.
    tFakePrompts& AnswerDialog(tDialogScript script);
    tFakePrompts& AnswerDialog(int result);
    // Answers the next colour dialog: the chosen colour, nullopt for Cancel.
    tFakePrompts& AnswerColor(std::optional<QColor> color);

    const QList<tPromptRecord>& Records() const { return FRecords; }
    // The texts of the message boxes shown so far.
    QStringList MessageTexts() const;
    // Scripted answers not yet used.
    int Pending() const { return static_cast<int>(FScript.size()); }
    void Clear();

    tMsgButton Message(tMsgKind kind, int captionId, const QString& text, tMsgButtons buttons = mbOK,
                       tMsgButton defaultButton = mbNone) override;
    tMsgButton CaptionMessage(tMsgKind kind, const QString& caption, const QString& text, tMsgButtons buttons = mbOK,
                              tMsgButton defaultButton = mbNone) override;
    std::optional<QString> InputBox(const QString& caption, const QString& prompt, const QString& initial) override;
    std::optional<QString> OpenFile(const tFileDialogOptions& options, int* chosenFilter = nullptr) override;
    std::optional<QString> SaveFile(const tFileDialogOptions& options) override;
    int ExecDialog(QDialog& dialog) override;
    std::optional<QColor> ChooseColor(const QColor& initial) override;
    // Beeps are counted, not scripted.
    void Beep() override { ++FBeeps; }
    int Beeps() const { return FBeeps; }

private:
    struct tAnswer {
        enum class tKind { Message, Input, File, Dialog, Color } Kind;
        tMsgButton Button = mbNone;
        std::optional<QString> Text;
        tDialogScript Dialog;
        std::function<void()> WhileOpen;
        std::optional<QColor> Color;
        int Filter = 0;
    };
    // The next answer when it is of `kind`; otherwise the test fails and null comes back.
    std::optional<tAnswer> Next(tAnswer::tKind kind, const tPromptRecord& record);
    tMsgButton Box(tMsgKind kind, int captionId, const QString& caption, const QString& text, tMsgButtons buttons,
                   tMsgButton defaultButton);
    std::optional<QString> File(tPromptRecord::tType type, const tFileDialogOptions& options, int* chosenFilter = nullptr);

    QList<tPromptRecord> FRecords;
    std::deque<tAnswer> FScript;
    int FBeeps = 0;
};
