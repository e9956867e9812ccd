#pragma once
#include <QByteArray>
#include <QImage>
#include <QString>
#include <QTextCursor>
#include <QWidget>
#include <functional>

class IMainServices;
class QFontComboBox;
class QMenu;
class QSpinBox;
class QTextCharFormat;
class QTextEdit;
class QToolButton;
class QWidget;
class tAction;
class tActionList;
class tPanelStatusBar;

// The rich-text report editor: a word-processor tool bar, the editor, a status bar with the caret
// position and the modified mark, and a pop-up menu that puts pictures into the report: every
// chart of the open sensor and dependency windows, a camera frame, a page of the processing
// window. Pictures go in at the caret as rich text; the clipboard is never used for them, so
// what the user copied stays there. The frame keeps nothing of its own: the document lives in
// the editor and is saved as RTF on request.
class TfrReport : public QWidget {
    Q_OBJECT
public:
    explicit TfrReport(IMainServices* mainServices, QWidget* parent = nullptr);
    ~TfrReport() override;

    // Tool bar (two rows).
    QWidget* tbReport = nullptr;
    QToolButton* tbSave = nullptr;
    QToolButton* tbUndo = nullptr;
    QToolButton* tbRedo = nullptr;
    QToolButton* tbCopy = nullptr;
    QToolButton* tbPaste = nullptr;
    QToolButton* tbCut = nullptr;
    QToolButton* tbBold = nullptr;
    QToolButton* tbItalic = nullptr;
    QToolButton* tbUnderline = nullptr;
    // One group; each button's "Tag" property is the alignment it applies: 0 left, 1 right,
    // 2 centre, 3 justify.
    QToolButton* tbAlignLeft = nullptr;
    QToolButton* tbAlignCenter = nullptr;
    QToolButton* tbAlignRight = nullptr;
    QToolButton* tbAlignJustify = nullptr;
    QSpinBox* FontSize = nullptr;
    QFontComboBox* FontName = nullptr;
    QToolButton* tbCharMap = nullptr;

    QTextEdit* Editor = nullptr;
    tPanelStatusBar* StatusBar = nullptr;

    tActionList* alReport = nullptr;
    tAction* acUndo = nullptr;
    tAction* acRedo = nullptr;
    tAction* acCut = nullptr;
    tAction* acCopy = nullptr;
    tAction* acPaste = nullptr;
    tAction* acData = nullptr;
    tAction* acCamera = nullptr;
    tAction* acCharMap = nullptr;

    // The editor's pop-up menu; miProcess is the "Обработка" submenu (its menu action has Tag -1)
    // that the report window fills with one item per processing page.
    QMenu* jvpmReport = nullptr;
    QMenu* miProcess = nullptr;

    // The tool bar follows the selection's style, size, font and paragraph alignment; then the
    // caret position.
    void EditorSelectionChange();
    void tbBoldClick();
    void tbItalicClick();
    void tbUnderlineClick();
    // `Sender` is one of the align buttons.
    void tbAlignClick(QObject* Sender);
    void FontSizeChange();
    void FontNameChange();
    // Panel 0: "Line: %3d   Col: %3d", both counted from 1 over the laid-out lines.
    void UpdateCaretPos();
    // Panel 1: "Изменен" or nothing.
    void ShowModified(bool Modified);
    void EditorChange();
    // Asks for a file and saves the document as RTF there. The mark clears; the editor's own
    // modified flag stays as it was.
    void tbSaveClick();
    void alReportUpdate();

    void acUndoExecute();
    void acRedoExecute();
    void acCutExecute();
    void acCopyExecute();
    void acPasteExecute();
    // A picture of every chart of the sensor windows (in the main window's child order), then of
    // the dependency window.
    void acDataExecute();
    // The camera window's frame, or without one a photo from a live preview; nothing when there
    // is no frame, no device, or the user declines.
    void acCameraExecute();
    // `Sender` is an item of miProcess: its Tag is the index of the processing page's picture.
    void miProcessClick(QObject* Sender);
    void acCharMapExecute();

    // The text the formatting acts on: the selection, else the word at the caret (an empty
    // selection at the caret when it sits in no word).
    QTextCursor CurrText() const;

    // Replaces every whole-word occurrence of `What` (case ignored) by `With`, searching down
    // from the start and never into text already inserted; one undo step.
    static void ReplaceText(QTextEdit* Editor, const QString& What, const QString& With);
    // Puts `Bitmap` at the editor's selection, replacing it.
    static void InsertBitmap(QTextEdit* Editor, const QImage& Bitmap);

    // The programs tried, in order, for the character map.
    static const QStringList& CharMapPrograms();

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void BuildToolBar();
    void BuildActions();
    void BuildStockActions();
    tAction* AddAction(const char* Name, const QString& Caption, const QString& Hint, const QStringList& Keys,
                       std::function<void()> Run);
    void BuildMenu();
    // Runs the formatting handlers: `Set` fills a format that goes to CurrText, unless the tool
    // bar is being brought in line with the selection.
    void ApplyFormat(const std::function<void(QTextCharFormat&)>& Set);
    // Applies `Format` to CurrText (or to what is typed next at a caret in no word).
    void ApplyToCurrText(const QTextCharFormat& Format);
    void InsertPictures(const QList<QImage>& Pictures);

    IMainServices* FMain;
    // Set while the tool bar is brought in line with the selection; formatting handlers do
    // nothing meanwhile.
    bool FUpdating = false;
};

// A picture as rich text: "{\rtf1 {\pict\dibitmap " + the hexadecimal (upper case) of a 24-bit
// device-independent bitmap (its 40-byte header, then the rows bottom-up, each padded to 4
// bytes) + " }}". A null picture gives the empty text.
QByteArray BitmapToRtf(const QImage& Bitmap);
