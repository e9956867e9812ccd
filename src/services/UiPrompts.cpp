/*
 * Puts message boxes, input boxes, file and colour dialogs behind one installed object. Prompts()
 * reads a global pointer that SetPrompts changes; while it is null, a Qt implementation built on
 * first use answers. Both Qt file dialogs run through RunFileDialog and tFileDialog, whose
 * accept() does its own checks and asks its questions through Prompts() again, so they reach
 * whatever is installed at that moment. ParseFilter is the single reader of filter texts, which
 * keeps the 1-based filter numbers of the shown list and of the suffix choice in step. The
 * unattended implementation opens nothing and returns an answer at once.
 */
#include "services/UiPrompts.h"

#include "platform/PendingInput.h"
#include "services/LogFile.h"
#include "services/StringTable.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>

namespace {
UiPrompts* gPrompts = nullptr;

UiPrompts& RealPrompts()
{
    // Built on the first call and kept until the program ends, so the reference handed out stays
    // valid between calls.
    static tQtPrompts prompts;
    return prompts;
}

// One filter of a file dialog. ParseFilter lets Patterns be empty in no item it returns, while
// Name may be empty.
struct tFilterItem {
    QString Name;
    QStringList Patterns;
};

// "Name|*.a;*.b|All|*.*" as pairs; a trailing lone pattern names itself.
QList<tFilterItem> ParseFilter(const QString& vclFilter)
{
    QList<tFilterItem> items;
    const QStringList parts = vclFilter.split(u'|');
    // Steps by pairs: "Text|*.txt|All|*.*" has four parts and gives items at i = 0 and i = 2. With
    // an odd count the last part has no partner and serves as both name and pattern.
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        const QString name = parts[i].trimmed();
        const QString patterns = i + 1 < parts.size() ? parts[i + 1] : parts[i];
        tFilterItem item{name, {}};
        for (const QString& p : patterns.split(u';', Qt::SkipEmptyParts)) {
            if (!p.trimmed().isEmpty())
                item.Patterns.append(p.trimmed());
        }
        // A pair without patterns is dropped, so an empty filter text gives an empty list. Filter
        // numbers count the items that remain.
        if (!item.Patterns.isEmpty())
            items.append(item);
    }
    return items;
}

// Null when no window of the program is active; the dialog then opens without a parent.
QWidget* DialogParent() { return QApplication::activeWindow(); }

// Texts keep the CR LF line ends of the program; a label shows a lone CR as a glyph.
QString ForDisplay(QString text) { return text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n'); }

QMessageBox::Icon IconOf(tMsgKind kind)
{
    switch (kind) {
    case tMsgKind::Error:
        return QMessageBox::Critical;
    case tMsgKind::Warning:
        return QMessageBox::Warning;
    case tMsgKind::Information:
        return QMessageBox::Information;
    case tMsgKind::Confirmation:
        return QMessageBox::Question;
    }
    // Reached only by a value outside the four enumerators.
    return QMessageBox::NoIcon;
}

// A file dialog that applies the form library's rules when the user accepts: the default
// extension, the folder that must exist, the file that must exist, the overwrite question.
class tFileDialog : public QFileDialog {
public:
    tFileDialog(const tFileDialogOptions& options, bool save)
        : QFileDialog(DialogParent(), options.Title), FOptions(options), FSave(save)
    {
        // accept() below and the search for the name field both need Qt's own dialog; a native one
        // has neither the widget nor the call.
        setOption(QFileDialog::DontUseNativeDialog);
        // accept() asks the overwrite question itself, through Prompts() and about the name with
        // its suffix added.
        setOption(QFileDialog::DontConfirmOverwrite);
        setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        // Lets a name that does not exist be entered when opening too; accept() refuses it only if
        // FileMustExist is set.
        setFileMode(QFileDialog::AnyFile);
        // Patterns match names in any letter case ("*BMP" takes "photo.bmp").
        setFilter(filter() & ~QDir::CaseSensitive);
        const QString filter = QtFileFilter(options.Filter);
        if (!filter.isEmpty()) {
            setNameFilter(filter);
            const QStringList filters = nameFilters();
            // Pulls the index into range: with two filters 0 becomes 1 and 5 becomes 2. The upper
            // bound is kept at 1 or more because qBound needs a minimum that does not exceed its
            // maximum.
            const int index = qBound(1, options.FilterIndex, qMax<int>(1, filters.size()));
            if (index <= filters.size())
                selectNameFilter(filters[index - 1]);
        }
        // The folder comes before the name, so that a relative FileName is looked up in
        // InitialDir.
        if (!options.InitialDir.isEmpty())
            setDirectory(options.InitialDir);
        if (!options.FileName.isEmpty())
            selectFile(options.FileName);
    }

    // Empty until accept() has passed every check.
    QString Result() const { return FResult; }
    // The filter left selected, 1-based.
    int FilterIndex() const
    {
        // indexOf gives -1 when there are no name filters, which becomes 0 here and falls back to
        // the index from the options.
        const int index = static_cast<int>(nameFilters().indexOf(selectedNameFilter())) + 1;
        return index > 0 ? index : FOptions.FilterIndex;
    }

    void accept() override
    {
        // A refusal below returns without closing the dialog, so the user can correct the name and
        // try again.
        QString chosen = TypedNameWithQuotes();
        if (chosen.isEmpty()) {
            const QStringList files = selectedFiles();
            if (files.isEmpty())
                return;
            chosen = files.first();
        }
        if (QFileInfo(chosen).isDir()) {
            QFileDialog::accept(); // steps into the folder
            return;
        }
        // The suffix is added before the checks, so they test the path that will be returned:
        // "report" with the suffix "txt" is looked up as "report.txt".
        const QString path = WithDefaultSuffix(chosen, CurrentSuffix());
        const QFileInfo info(path);
        if (FOptions.PathMustExist && !info.absoluteDir().exists()) {
            Prompts().Warning(QStringLiteral("%1\r\nПуть не существует. Проверьте правильность пути.").arg(info.absolutePath()));
            return;
        }
        if (!FSave && FOptions.FileMustExist && !info.exists()) {
            Prompts().Warning(QStringLiteral("%1\r\nФайл не найден. Проверьте правильность имени файла.").arg(path));
            return;
        }
        // Any answer other than Yes, including a box closed without a button, returns to the open
        // dialog.
        if (FSave && FOptions.OverwritePrompt && info.exists()
            && !Prompts().Confirm(QStringLiteral("%1 уже существует.\r\nВы хотите заменить его?").arg(info.fileName())))
            return;
        // QDialog::accept() is called past QFileDialog::accept(), which would read the name from
        // the widgets again, without the suffix and with Qt's own treatment of quotes.
        FResult = path;
        QDialog::accept();
    }

private:
    // Qt reads a typed name with double quotes as a list of quoted names and keeps a piece of it
    // ("run "one" two.txt" became "one"); a dialog here takes one file, so the whole text is the
    // name, in the dialog's folder unless it is a path of its own. Empty without quotes.
    QString TypedNameWithQuotes() const
    {
        // Found by the object name Qt gives its field. If there is no such widget the text stays
        // empty and accept() goes on with selectedFiles().
        const auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QString typed = edit ? edit->text() : QString();
        if (!typed.contains(u'"'))
            return QString();
        // One pair around the whole name is how a name is quoted in a file dialog: it is the name
        // inside them.
        if (typed.size() > 2 && typed.startsWith(u'"') && typed.endsWith(u'"') && typed.count(u'"') == 2)
            typed = typed.mid(1, typed.size() - 2);
        // An absolute name is returned unchanged; a relative one is joined to the folder shown, so
        // "my file.txt" typed in quotes in /data gives /data/my file.txt.
        return directory().absoluteFilePath(typed);
    }

    // Uses the filter selected now, which the user may have changed since the dialog opened.
    QString CurrentSuffix() const { return DefaultSuffixFor(FOptions.Filter, FilterIndex(), FOptions.DefaultExt); }

    tFileDialogOptions FOptions;
    bool FSave;
    QString FResult;
};

std::optional<QString> RunFileDialog(const tFileDialogOptions& options, bool save, int* chosenFilter = nullptr)
{
    tFileDialog dialog(options, save);
    DiscardPendingInput();
    if (dialog.exec() != QDialog::Accepted || dialog.Result().isEmpty())
        return std::nullopt;
    // Written only on acceptance; after a cancel the caller's variable keeps its value.
    if (chosenFilter)
        *chosenFilter = dialog.FilterIndex();
    return dialog.Result();
}
} // namespace

// The pointer is tested on each call, so a change takes effect with the next call, while a
// reference kept from before still leads to the old object.
UiPrompts& Prompts() { return gPrompts ? *gPrompts : RealPrompts(); }

UiPrompts* SetPrompts(UiPrompts* prompts)
{
    // Null when the Qt prompts were in use; passing that null back restores them. Nested
    // replacements must therefore be undone in reverse order, as tScopedPrompts does by scope.
    UiPrompts* previous = gPrompts;
    gPrompts = prompts;
    return previous;
}

QString QtFileFilter(const QString& vclFilter)
{
    QStringList filters;
    for (const tFilterItem& item : ParseFilter(vclFilter)) {
        const QString patterns = item.Patterns.join(u' ');
        QString name = item.Name;
        // "Text (*.txt)" already shows its patterns; Qt reads the last bracket group as patterns.
        static const QRegularExpression trailing(QStringLiteral("\\s*\\(([^()]*)\\)$"));
        // Drops a bracket group from the name only if it lists exactly the item's patterns: "Text
        // (*.txt)|*.txt" becomes "Text (*.txt)", not "Text (*.txt) (*.txt)". A name such as
        // "Photos (new)" keeps its brackets and gets the patterns after them.
        const QRegularExpressionMatch m = trailing.match(name);
        if (m.hasMatch() && m.captured(1).split(QRegularExpression(QStringLiteral("[;\\s]+")), Qt::SkipEmptyParts) == item.Patterns)
            name.truncate(m.capturedStart());
        // Both texts go into one arg() call, so a "%2" inside a name is not taken for a place to
        // fill. An empty name shows the patterns instead.
        filters.append(QStringLiteral("%1 (%2)").arg(name.isEmpty() ? patterns : name, patterns));
    }
    return filters.join(QStringLiteral(";;"));
}

QString DefaultSuffixFor(const QString& vclFilter, int filterIndex, const QString& defaultExt)
{
    // An empty default switches the suffix off altogether, even if the selected filter names an
    // extension.
    if (defaultExt.isEmpty())
        return QString();
    const QList<tFilterItem> items = ParseFilter(vclFilter);
    if (filterIndex < 1 || filterIndex > items.size())
        return defaultExt;
    const QStringList& patterns = items[filterIndex - 1].Patterns;
    // Takes "*.txt" as "txt" but refuses "*.*", "*BMP" and "*.tar.gz", since the part after the
    // first dot may hold no wildcard, bracket or further dot.
    static const QRegularExpression single(QStringLiteral("^\\*\\.([^*?.\\[\\]]+)$"));
    // With two or more patterns no single extension is meant; the empty match then leads to
    // defaultExt.
    const QRegularExpressionMatch m = patterns.size() == 1 ? single.match(patterns.first()) : QRegularExpressionMatch();
    return m.hasMatch() ? m.captured(1) : defaultExt;
}

QString WithDefaultSuffix(const QString& path, const QString& suffix)
{
    // Takes the suffix with or without its dot, so ".txt" and "txt" act alike.
    const QString ext = suffix.startsWith(u'.') ? suffix.mid(1) : suffix;
    if (path.isEmpty() || ext.isEmpty())
        return path;
    // Only the file name is searched for a dot; one in a folder name, as in "/data.d/report", does
    // not count as an extension.
    const QString name = QFileInfo(path).fileName();
    // "report." already has its dot and becomes "report.txt".
    if (name.endsWith(u'.'))
        return path + ext;
    // A dot at position 0 does not start an extension, so ".profile" still gets the suffix; "v1.2"
    // counts as having one and stays as it is.
    if (name.lastIndexOf(u'.') > 0)
        return path;
    return path + u'.' + ext;
}

tMsgButton tQtPrompts::Message(tMsgKind kind, int captionId, const QString& text, tMsgButtons buttons,
                               tMsgButton defaultButton)
{
    return CaptionMessage(kind, LoadStr(captionId), text, buttons, defaultButton);
}

tMsgButton tQtPrompts::CaptionMessage(tMsgKind kind, const QString& caption, const QString& text, tMsgButtons buttons,
                                      tMsgButton defaultButton)
{
    QMessageBox box(IconOf(kind), caption, ForDisplay(text), QMessageBox::NoButton, DialogParent());
    // Without this Qt guesses the format, and a message holding text that looks like markup would
    // be rendered instead of shown as written.
    box.setTextFormat(Qt::PlainText);
    struct tButtonText {
        tMsgButton Button;
        QMessageBox::ButtonRole Role;
        const char16_t* Text;
    };
    // The order in which buttons are added, whatever the bits passed. It also decides which is
    // first when no default is given: Yes for Yes and No, OK for OK and Cancel.
    static const tButtonText order[] = {
        {mbYes, QMessageBox::YesRole, u"Да"},
        {mbNo, QMessageBox::NoRole, u"Нет"},
        {mbOK, QMessageBox::AcceptRole, u"OK"},
        {mbCancel, QMessageBox::RejectRole, u"Отмена"},
    };
    // QMessageBox adds an OK of its own to a box without buttons. That button would be missing
    // from made, and pressing it would return mbNone.
    if ((buttons & (mbYes | mbNo | mbOK | mbCancel)) == 0)
        buttons = mbOK;
    QList<QPair<QAbstractButton*, tMsgButton>> made;
    for (const tButtonText& b : order) {
        if (!(buttons & b.Button))
            continue;
        QPushButton* button = box.addButton(QString::fromUtf16(b.Text), b.Role);
        made.append({button, b.Button});
        // made already holds the button just added, so size 1 marks the first one.
        if (b.Button == defaultButton || (defaultButton == mbNone && made.size() == 1))
            box.setDefaultButton(button);
    }
    // Escape and the close box answer Cancel, else No, else OK, as the system box does.
    for (tMsgButton escape : {mbCancel, mbNo, mbOK}) {
        auto it = std::find_if(made.begin(), made.end(), [&](const auto& p) { return p.second == escape; });
        if (it != made.end()) {
            box.setEscapeButton(it->first);
            break;
        }
    }
    DiscardPendingInput();
    box.exec();
    // Escape and the close box count as a click on the escape button set above, so they are found
    // here as well.
    for (const auto& [button, answer] : made) {
        if (box.clickedButton() == button)
            return answer;
    }
    return mbNone;
}

std::optional<QString> tQtPrompts::InputBox(const QString& caption, const QString& prompt, const QString& initial)
{
    QInputDialog dialog(DialogParent());
    dialog.setWindowTitle(caption);
    dialog.setLabelText(ForDisplay(prompt));
    dialog.setTextValue(initial);
    dialog.setOkButtonText(QStringLiteral("OK"));
    dialog.setCancelButtonText(QStringLiteral("Отмена"));
    DiscardPendingInput();
    // An empty text that was accepted comes back as an empty string, distinct from the nullopt of
    // a cancel.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

std::optional<QString> tQtPrompts::OpenFile(const tFileDialogOptions& options, int* chosenFilter)
{
    return RunFileDialog(options, false, chosenFilter);
}

std::optional<QString> tQtPrompts::SaveFile(const tFileDialogOptions& options) { return RunFileDialog(options, true); }

int tQtPrompts::ExecDialog(QDialog& dialog)
{
    DiscardPendingInput();
    return dialog.exec();
}

void tQtPrompts::Beep()
{
    QApplication::beep();
}

std::optional<QColor> tQtPrompts::ChooseColor(const QColor& initial)
{
    QColorDialog dialog(initial, DialogParent());
    DiscardPendingInput();
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.selectedColor();
}

tMsgButton tUnattendedPrompts::Message(tMsgKind kind, int captionId, const QString& text, tMsgButtons buttons,
                                       tMsgButton defaultButton)
{
    return CaptionMessage(kind, LoadStr(captionId), text, buttons, defaultButton);
}

tMsgButton tUnattendedPrompts::CaptionMessage(tMsgKind, const QString& caption, const QString& text, tMsgButtons buttons,
                                              tMsgButton)
{
    tMsgButton answer = mbOK;
    // The first offered button in this order wins, whatever the kind and default of the box: Yes,
    // No and Cancel give Yes, No and Cancel give No. With no known bit set the answer stays OK.
    for (tMsgButton b : {mbYes, mbOK, mbNo, mbCancel}) {
        if (buttons & b) {
            answer = b;
            break;
        }
    }
    // Indexed by the value of the button, so the gaps between 1, 2, 4 and 8 hold empty names. A
    // button with a higher value needs a longer table.
    static const char* const names[] = {"None", "OK", "Cancel", "", "Yes", "", "", "", "No"};
    LogWrite(QStringLiteral("Unattended box \"%1\": %2 -> %3").arg(caption, ForDisplay(text), QLatin1String(names[answer])));
    return answer;
}

std::optional<QString> tUnattendedPrompts::InputBox(const QString& caption, const QString&, const QString&)
{
    // The initial text is not handed back, so a caller sees a cancel and not an unchanged answer.
    LogWrite(QStringLiteral("Unattended input box \"%1\": cancelled").arg(caption));
    return std::nullopt;
}

std::optional<QString> tUnattendedPrompts::OpenFile(const tFileDialogOptions& options, int*)
{
    // The caller's filter variable is left untouched, as after a cancel in the real dialog.
    LogWrite(QStringLiteral("Unattended file dialog \"%1\": cancelled").arg(options.Title));
    return std::nullopt;
}

std::optional<QString> tUnattendedPrompts::SaveFile(const tFileDialogOptions& options)
{
    LogWrite(QStringLiteral("Unattended file dialog \"%1\": cancelled").arg(options.Title));
    return std::nullopt;
}

int tUnattendedPrompts::ExecDialog(QDialog& dialog)
{
    // The dialog is never run, so code that depends on it being shown or closed is not triggered.
    LogWrite(QStringLiteral("Unattended dialog \"%1\": cancelled").arg(dialog.windowTitle()));
    return QDialog::Rejected;
}

std::optional<QColor> tUnattendedPrompts::ChooseColor(const QColor&) { return std::nullopt; }

bool DismissModalWindows()
{
    bool any = false;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || !window->isModal())
            continue;
        // Records that a modal window was found, even if it then declines to close.
        any = true;
        LogWrite(QStringLiteral("Modal window \"%1\" closed unanswered").arg(window->windowTitle()));
        // Message boxes are tried first because they are dialogs too: a plain reject() would leave
        // no clicked button, and CaptionMessage would return mbNone instead of, say, No.
        auto* box = qobject_cast<QMessageBox*>(window);
        if (box && box->escapeButton())
            box->escapeButton()->click();
        else if (auto* dialog = qobject_cast<QDialog*>(window))
            dialog->reject();
        else
            window->close();
    }
    return any;
}
