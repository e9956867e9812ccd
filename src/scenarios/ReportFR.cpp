/*
 * Implements an RTF report editor: a text edit with its tool bar, popup menu and status bar, plus
 * commands that put pictures of measurements, processed pages and camera frames into the text.
 * Formatting runs both ways: the editor's signals write the format at the cursor into the tool-bar
 * controls, and the controls merge their values back into the text. FUpdating blocks the second
 * path while the first runs, so showing a format does not apply it. Pictures go through
 * InsertBitmap, which turns an image into RTF and passes it to the RTF reader at the cursor.
 */
#include "scenarios/ReportFR.h"

#include "platform/Action.h"
#include "platform/ActionList.h"
#include "platform/Guard.h"
#include "platform/PanelStatusBar.h"
#include "platform/RtfReader.h"
#include "platform/RtfWriter.h"
#include "platform/chart/Plot.h"
#include "scenarios/PreProcessFM.h"
#include "services/LogFile.h"
#include "services/UiPrompts.h"
#include "windows/BitmapFile.h"
#include "windows/CameraWindow.h"
#include "windows/DependencyWindow.h"
#include "windows/FramePreview.h"
#include "windows/MainServices.h"
#include "windows/MeasureMDIFM.h"
#include "windows/ProcessWindow.h"

#include <QAbstractTextDocumentLayout>
#include <QFontComboBox>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QScopedValueRollback>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <QTextList>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtEndian>

namespace {

const QString kModified = QStringLiteral("Изменен");

// The paragraph alignments of the align buttons' Tags, in Tag order.
const Qt::Alignment kAlignments[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter, Qt::AlignJustify};

// The inverse of kAlignments. Vertical flags and AlignAbsolute are masked off first, so AlignLeft
// | AlignAbsolute | AlignTop still gives 0. Without one of the four horizontal values the result
// is -1, which equals no button's Tag, so the whole group shows unpressed.
int AlignmentTag(Qt::Alignment alignment)
{
    switch (alignment & Qt::AlignHorizontal_Mask & ~Qt::AlignAbsolute) {
    case Qt::AlignLeft:
        return 0;
    case Qt::AlignRight:
        return 1;
    case Qt::AlignHCenter:
        return 2;
    case Qt::AlignJustify:
        return 3;
    default:
        return -1;
    }
}

// Small tool-bar pictures drawn in code, in the colour of the palette's text.
using tDraw = std::function<void(QPainter&)>;
// Hands `draw` a transparent 16x16 pixmap with an antialiased, fixed dark grey pen already set;
// the callers below give their coordinates in that square.
QIcon PaintedIcon(const tDraw& draw)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(40, 40, 40), 1.2));
    draw(painter);
    return QIcon(pixmap);
}

// `style` has to run before setFont, because the painter keeps its own copy of the font. That is
// how the B comes out bold and the U underlined.
QIcon LetterIcon(const QString& letter, const std::function<void(QFont&)>& style)
{
    return PaintedIcon([&](QPainter& p) {
        QFont font(QStringLiteral("Serif"));
        font.setPixelSize(14);
        style(font);
        p.setFont(font);
        p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, letter);
    });
}

// Four text lines, their ends set by the alignment (Tag order: left, right, centre, justify).
QIcon AlignIcon(int tag)
{
    return PaintedIcon([tag](QPainter& p) {
        const int widths[] = {12, 8, 12, 6};
        for (int i = 0; i < 4; ++i) {
            const int w = tag == 3 ? 12 : widths[i];
            // For a line of width 8 the start is 2 when left-aligned, 14 - 8 = 6 when
            // right-aligned and 8 - 4 = 4 when centred. Justify gives each line the width 12 and
            // the start 2.
            const int left = tag == 0 || tag == 3 ? 2 : tag == 1 ? 14 - w : 8 - w / 2;
            p.drawLine(left, 3 + i * 3, left + w, 3 + i * 3);
        }
    });
}

// A board with a clip for paste, otherwise two overlapping sheets for copy. The front sheet is
// filled white before its outline is drawn, or the back sheet would show through it.
QIcon SheetsIcon(bool clipboard)
{
    return PaintedIcon([clipboard](QPainter& p) {
        if (clipboard) {
            p.drawRect(3, 3, 10, 11);
            p.fillRect(6, 1, 4, 3, QColor(40, 40, 40));
        } else {
            p.drawRect(2, 2, 8, 9);
            p.fillRect(6, 6, 8, 9, Qt::white);
            p.drawRect(6, 6, 8, 9);
        }
    });
}

// The factor s mirrors one set of coordinates about the middle column c = 8: the arrow head sits
// at x = 4 for back and at x = 12 for forward.
QIcon ArrowIcon(bool back)
{
    return PaintedIcon([back](QPainter& p) {
        QPainterPath path;
        const double s = back ? 1 : -1, c = 8;
        path.moveTo(c + 5 * s, 12);
        path.cubicTo(c + 6 * s, 5, c - 1 * s, 3, c - 4 * s, 6);
        p.drawPath(path);
        p.drawLine(QPointF(c - 4 * s, 6), QPointF(c - 4 * s, 2));
        p.drawLine(QPointF(c - 4 * s, 6), QPointF(c, 6));
    });
}

QIcon CutIcon()
{
    return PaintedIcon([](QPainter& p) {
        p.drawEllipse(QPointF(4.5, 12), 2.5, 2.5);
        p.drawEllipse(QPointF(11.5, 12), 2.5, 2.5);
        p.drawLine(QPointF(6, 10), QPointF(11, 1));
        p.drawLine(QPointF(10, 10), QPointF(5, 1));
    });
}

QIcon CharMapIcon()
{
    return PaintedIcon([](QPainter& p) {
        p.drawRect(1, 1, 14, 14);
        QFont font(QStringLiteral("Serif"));
        font.setPixelSize(11);
        p.setFont(font);
        p.drawText(QRect(1, 1, 14, 14), Qt::AlignCenter, QStringLiteral("Ω"));
    });
}

QToolButton* MakeButton(QToolBar* bar, const char* name, const QIcon& icon, const QString& hint, bool checkable)
{
    auto* button = new QToolButton(bar);
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(icon);
    button->setToolTip(hint);
    button->setCheckable(checkable);
    button->setAutoRaise(true);
    bar->addWidget(button);
    return button;
}

// The counterpart of MakeButton for a command: the default action supplies the hint, the enabled
// state and the click, so no slot is connected. The icon is set on the action itself and so also
// reaches a menu that shows the same action.
QToolButton* ActionButton(QToolBar* bar, const char* name, tAction* action, const QIcon& icon)
{
    action->setIcon(icon);
    auto* button = new QToolButton(bar);
    button->setObjectName(QString::fromLatin1(name));
    button->setDefaultAction(action);
    button->setAutoRaise(true);
    bar->addWidget(button);
    return button;
}

QToolBar* MakeRow(QWidget* parent)
{
    auto* row = new QToolBar(parent);
    row->setIconSize(QSize(16, 16));
    row->setMovable(false);
    return row;
}

// The font a format shows in: what it does not set comes from the document.
QFont ShownFont(const QTextCharFormat& format, const QTextDocument& document)
{
    return format.font().resolve(document.defaultFont());
}

// Rounds to the whole points the FontSize box can show. QFont reports a point size of -1 when the
// size was set in pixels, hence the second path: 16 pixels give 16 * 72 / 96 = 12 points.
int PointSize(const QFont& font)
{
    if (font.pointSizeF() > 0)
        return qRound(font.pointSizeF());
    // A size in pixels, at the 96 pixels an inch the editor is laid out for.
    return qRound(font.pixelSize() * 72.0 / 96.0);
}

// Writes the low byte first whatever the host's byte order, as the bitmap header requires: 40
// becomes 28 00 00 00 in hex.
void AppendLE32(QByteArray& bytes, quint32 value)
{
    char raw[4];
    qToLittleEndian(value, raw);
    bytes.append(raw, 4);
}

void AppendLE16(QByteArray& bytes, quint16 value)
{
    char raw[2];
    qToLittleEndian(value, raw);
    bytes.append(raw, 2);
}

} // namespace

// Wraps the image as an uncompressed 24-bit device-independent bitmap, written as hex digits
// inside an RTF picture group. A null image gives an empty array, which InsertBitmap takes as
// nothing to insert.
QByteArray BitmapToRtf(const QImage& Bitmap)
{
    if (Bitmap.isNull())
        return {};
    // After this conversion each scan line is an array of 32-bit QRgb values, which the cast in
    // the pixel loop relies on.
    const QImage image = Bitmap.convertToFormat(QImage::Format_RGB32);
    const int width = image.width(), height = image.height();
    // Bitmap rows are padded to a multiple of four bytes. A width of 5 needs 15 colour bytes, and
    // (15 + 3) / 4 * 4 = 16, so one zero byte ends each row.
    const qsizetype rowBytes = (qsizetype(width) * 3 + 3) / 4 * 4;

    QByteArray dib;
    dib.reserve(40 + rowBytes * height);
    AppendLE32(dib, 40);                                // header size
    AppendLE32(dib, quint32(width));
    AppendLE32(dib, quint32(height));                   // positive: rows bottom-up
    AppendLE16(dib, 1);                                 // planes
    AppendLE16(dib, 24);                                // bits per pixel
    AppendLE32(dib, 0);                                 // no compression
    AppendLE32(dib, quint32(rowBytes * height));        // image size
    AppendLE32(dib, 0);                                 // resolutions
    AppendLE32(dib, 0);
    AppendLE32(dib, 0);                                 // colour counts
    AppendLE32(dib, 0);
    // The last row goes first because the positive height in the header declares a bottom-up
    // bitmap; the other order would show the picture upside down. Within a pixel the bytes are
    // blue, green, red, as the 24-bit format has them.
    for (int y = height - 1; y >= 0; --y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        qsizetype written = 0;
        for (int x = 0; x < width; ++x, written += 3) {
            dib.append(char(qBlue(line[x])));
            dib.append(char(qGreen(line[x])));
            dib.append(char(qRed(line[x])));
        }
        dib.append(rowBytes - written, '\0');
    }
    // The space after the control word ends it. Without the space the first hex digits would be
    // read as the word's numeric parameter and be lost to the picture.
    return QByteArrayLiteral("{\\rtf1 {\\pict\\dibitmap ") + dib.toHex().toUpper() + QByteArrayLiteral(" }}");
}

// The order of the steps matters. The commands come first, since tool buttons and menu items are
// bound to them. The editor's signals are connected only when tool bar, editor and status bar
// exist, because the handlers touch all three. The last call fills the position panel before the
// cursor first moves.
TfrReport::TfrReport(IMainServices* mainServices, QWidget* parent) : QWidget(parent), FMain(mainServices)
{
    setObjectName(QStringLiteral("frReport"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    BuildActions();

    tbReport = new QWidget(this);
    tbReport->setObjectName(QStringLiteral("tbReport"));
    layout->addWidget(tbReport);
    BuildToolBar();

    Editor = new QTextEdit(this);
    Editor->setObjectName(QStringLiteral("Editor"));
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(10);
    Editor->setFont(font);
    Editor->setTabChangesFocus(false);
    Editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Editor->setContextMenuPolicy(Qt::CustomContextMenu);
    // Lets eventFilter see the key events before the editor does.
    Editor->installEventFilter(this);
    auto* editorBox = new QWidget(this);
    auto* editorLayout = new QVBoxLayout(editorBox);
    editorLayout->setContentsMargins(3, 3, 3, 3);
    editorLayout->addWidget(Editor);
    layout->addWidget(editorBox, 1);

    StatusBar = new tPanelStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    StatusBar->AddPanel({QString(), 120, Qt::AlignLeft, true});
    StatusBar->AddPanel({QString(), 60, Qt::AlignHCenter, true});
    StatusBar->AddPanel({QString(), 50, Qt::AlignLeft, true});
    layout->addWidget(StatusBar);

    BuildMenu();

    connect(Editor, &QTextEdit::customContextMenuRequested, this,
            GuardedSlot([this](const QPoint& pos) { jvpmReport->popup(Editor->viewport()->mapToGlobal(pos)); }));
    connect(Editor, &QTextEdit::textChanged, this, GuardedSlot([this] { EditorChange(); }));
    for (auto signal : {&QTextEdit::selectionChanged, &QTextEdit::cursorPositionChanged})
        connect(Editor, signal, this, GuardedSlot([this] { EditorSelectionChange(); }));
    connect(Editor, &QTextEdit::currentCharFormatChanged, this, GuardedSlot([this] { EditorSelectionChange(); }));

    UpdateCaretPos();
}

TfrReport::~TfrReport() = default;

// Registers a command in alReport. OnExecute is called with an object that the commands here do
// not need, so the wrapper drops it.
tAction* TfrReport::AddAction(const char* Name, const QString& Caption, const QString& Hint, const QStringList& Keys,
                              std::function<void()> Run)
{
    tAction* action = alReport->Add(QString::fromLatin1(Name), Caption, Hint, Keys);
    action->OnExecute = [run = std::move(Run)](QObject*) { run(); };
    return action;
}

void TfrReport::BuildActions()
{
    alReport = new tActionList(this, QStringLiteral("alReport"));
    const auto add = [this](const char* name, const QString& caption, const QString& hint, const QStringList& keys,
                            std::function<void()> run) { return AddAction(name, caption, hint, keys, std::move(run)); };
    acUndo = add("acUndo", QStringLiteral("Отменить"), {}, {QStringLiteral("Ctrl+Z")}, [this] { acUndoExecute(); });
    acRedo = add("acRedo", QStringLiteral("Повторить"), {}, {QStringLiteral("Ctrl+R")}, [this] { acRedoExecute(); });
    acCut = add("acCut", QStringLiteral("Вырезать"), {}, {QStringLiteral("Ctrl+X")}, [this] { acCutExecute(); });
    acCopy = add("acCopy", QStringLiteral("Копировать"), {}, {QStringLiteral("Ctrl+C")}, [this] { acCopyExecute(); });
    acPaste = add("acPaste", QStringLiteral("Вставить"), {}, {QStringLiteral("Ctrl+V")}, [this] { acPasteExecute(); });
    // The second key of acData and acCamera is the Cyrillic letter on the same physical key of the
    // Russian layout, В on D and Ц on W, so the shortcut can match in either layout.
    acData = add("acData", QStringLiteral("&Данные"), QStringLiteral("Вставить копию экрана сбора данных"),
                 {QStringLiteral("Ctrl+D"), QStringLiteral("Ctrl+В")}, [this] { acDataExecute(); });
    acCamera = add("acCamera", QStringLiteral("Камера"), QStringLiteral("Вставить снимок с Web-камеры"),
                   {QStringLiteral("Ctrl+W"), QStringLiteral("Ctrl+Ц")}, [this] { acCameraExecute(); });
    acCharMap = add("acCharMap", QStringLiteral("&Таблица символов..."), {}, {}, [this] { acCharMapExecute(); });
    // All five share one update routine, so an update asked for by one command refreshes the other
    // four as well.
    for (tAction* action : {acUndo, acRedo, acCut, acCopy, acPaste})
        action->OnUpdate = [this](tAction*) { alReportUpdate(); };
    // Has to stay after the commands above: it reads their shortcuts to find which keys are still
    // free.
    BuildStockActions();
}

void TfrReport::BuildStockActions()
{
    // The stock editing and formatting commands: no button or menu item shows them, only their
    // keys reach them. A key an own command above already has stays with that command.
    QList<QKeySequence> taken;
    for (tAction* action : alReport->Actions())
        taken += action->shortcuts();
    const auto stock = [&](const char* name, const QString& caption, const QString& hint, const QString& key,
                           std::function<void()> run, std::function<void(tAction*)> update) {
        // Example: EditUndo1 asks for Ctrl+Z, which acUndo already has, so it is added without a
        // key. Two enabled actions with the same key would make the shortcut ambiguous, and Qt
        // would then trigger neither.
        QStringList keys;
        if (!key.isEmpty() && !taken.contains(QKeySequence::fromString(key, QKeySequence::PortableText)))
            keys << key;
        tAction* action = AddAction(name, caption, hint, keys, std::move(run));
        action->OnUpdate = std::move(update);
        return action;
    };
    // Builds the run and update functions of a character attribute that toggles. `has` reads the
    // attribute from the format at the cursor and `set` writes the opposite into an empty format,
    // so the merge leaves other attributes alone. Both are captured by value because the actions
    // keep the closures after this method has returned.
    const auto style = [this](const std::function<bool(const QTextCharFormat&)>& has,
                              const std::function<void(QTextCharFormat&, bool)>& set) {
        return std::pair{[this, has, set] {
                             QTextCharFormat format;
                             set(format, !has(Editor->textCursor().charFormat()));
                             QTextCursor cursor = Editor->textCursor();
                             if (cursor.hasSelection())
                                 cursor.mergeCharFormat(format);
                             Editor->mergeCurrentCharFormat(format);
                         },
                         [this, has](tAction* a) { a->SetChecked(has(Editor->textCursor().charFormat())); }};
    };
    // Any weight from Bold upwards counts as bold, so running the command on text of weight Black
    // turns it to Normal, not to Bold.
    const auto bold = style([](const QTextCharFormat& f) { return f.fontWeight() >= QFont::Bold; },
                            [](QTextCharFormat& f, bool on) { f.setFontWeight(on ? QFont::Bold : QFont::Normal); });
    const auto italic = style([](const QTextCharFormat& f) { return f.fontItalic(); },
                              [](QTextCharFormat& f, bool on) { f.setFontItalic(on); });
    const auto underline = style([](const QTextCharFormat& f) { return f.fontUnderline(); },
                                 [](QTextCharFormat& f, bool on) { f.setFontUnderline(on); });
    const auto strike = style([](const QTextCharFormat& f) { return f.fontStrikeOut(); },
                              [](QTextCharFormat& f, bool on) { f.setFontStrikeOut(on); });
    stock("RichEditBold1", QStringLiteral("&Bold"), QStringLiteral("Bold"), QStringLiteral("Ctrl+B"), bold.first, bold.second);
    stock("RichEditItalic1", QStringLiteral("&Italic"), QStringLiteral("Italic"), QStringLiteral("Ctrl+I"), italic.first,
          italic.second);
    stock("RichEditUnderline1", QStringLiteral("&Underline"), QStringLiteral("Underline"), QStringLiteral("Ctrl+U"),
          underline.first, underline.second);
    stock("RichEditStrikeOut1", QStringLiteral("&Strikeout"), QStringLiteral("Strikeout"), {}, strike.first,
          strike.second);
    stock(
        "RichEditBullets1", QStringLiteral("&Bullets"), QStringLiteral("Inserts a bullet on the current line"), {},
        [this] {
            QTextCursor cursor = Editor->textCursor();
            if (QTextList* list = cursor.currentList()) {
                QTextBlockFormat format = cursor.blockFormat();
                list->remove(cursor.block());
                format.setIndent(0);
                cursor.setBlockFormat(format);
            } else {
                cursor.createList(QTextListFormat::ListDisc);
            }
        },
        [this](tAction* a) { a->SetChecked(Editor->textCursor().currentList() != nullptr); });
    const struct {
        const char* Name;
        const char* Caption;
        const char* Hint;
        int Tag;
    } aligns[] = {{"RichEditAlignLeft1", "Align &Left", "Aligns text at the left indent", 0},
                  {"RichEditAlignRight1", "Align &Right", "Aligns text at the right indent", 1},
                  {"RichEditAlignCenter1", "&Center", "Centers text between margins", 2}};
    for (const auto& a : aligns) {
        // The lambdas live on in the actions while the table is local to this method, so they
        // capture a copy of the Tag rather than the row.
        const int tag = a.Tag;
        stock(
            a.Name, QString::fromLatin1(a.Caption), QString::fromLatin1(a.Hint), {},
            [this, tag] { Editor->setAlignment(kAlignments[tag]); },
            [this, tag](tAction* action) { action->SetChecked(AlignmentTag(Editor->alignment()) == tag); });
    }
    // Shared by cut, copy and delete, which have nothing to work on without a selection.
    const auto hasSelection = [this](tAction* a) { a->SetEnabled(Editor->textCursor().hasSelection()); };
    stock("EditCut1", QStringLiteral("Cu&t"), QStringLiteral("Cuts the selection and puts it on the Clipboard"),
          QStringLiteral("Ctrl+X"), [this] { Editor->cut(); }, hasSelection);
    stock("EditCopy1", QStringLiteral("&Copy"), QStringLiteral("Copies the selection and puts it on the Clipboard"),
          QStringLiteral("Ctrl+C"), [this] { Editor->copy(); }, hasSelection);
    stock("EditPaste1", QStringLiteral("&Paste"), QStringLiteral("Inserts Clipboard contents"), QStringLiteral("Ctrl+V"),
          [this] { Editor->paste(); }, [this](tAction* a) { a->SetEnabled(Editor->canPaste()); });
    stock("EditSelectAll1", QStringLiteral("Select &All"), QStringLiteral("Selects the entire document"),
          QStringLiteral("Ctrl+A"), [this] { Editor->selectAll(); },
          [this](tAction* a) { a->SetEnabled(!Editor->document()->isEmpty()); });
    stock("EditUndo1", QStringLiteral("&Undo"), QStringLiteral("Reverts the last action"), QStringLiteral("Ctrl+Z"),
          [this] { Editor->undo(); }, [this](tAction* a) { a->SetEnabled(Editor->document()->isUndoAvailable()); });
    stock("EditDelete1", QStringLiteral("&Delete"), QStringLiteral("Erases the selection"), QStringLiteral("Del"),
          [this] { Editor->textCursor().removeSelectedText(); }, hasSelection);
}

// Needs the commands of BuildActions. Undo, redo, copy, paste, cut and the character map are bound
// to them, while save, the style buttons and the alignment buttons get click slots of their own.
void TfrReport::BuildToolBar()
{
    auto* rows = new QVBoxLayout(tbReport);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    QToolBar* top = MakeRow(tbReport);
    QToolBar* bottom = MakeRow(tbReport);
    rows->addWidget(top);
    rows->addWidget(bottom);

    tbSave = MakeButton(top, "tbSave", style()->standardIcon(QStyle::SP_DialogSaveButton), QStringLiteral("Сохранить"),
                        false);
    connect(tbSave, &QToolButton::clicked, this, GuardedSlot([this] { tbSaveClick(); }));
    top->addSeparator();
    tbUndo = ActionButton(top, "tbUndo", acUndo, ArrowIcon(true));
    tbRedo = ActionButton(top, "tbRedo", acRedo, ArrowIcon(false));
    top->addSeparator();
    tbCopy = ActionButton(top, "tbCopy", acCopy, SheetsIcon(false));
    tbPaste = ActionButton(top, "tbPaste", acPaste, SheetsIcon(true));
    tbCut = ActionButton(top, "tbCut", acCut, CutIcon());
    top->addSeparator();
    tbBold = MakeButton(top, "tbBold", LetterIcon(QStringLiteral("B"), [](QFont& f) { f.setBold(true); }),
                        QStringLiteral("Bold"), true);
    tbItalic = MakeButton(top, "tbItalic", LetterIcon(QStringLiteral("I"), [](QFont& f) { f.setItalic(true); }),
                          QStringLiteral("Italic"), true);
    tbUnderline = MakeButton(top, "tbUnderline",
                             LetterIcon(QStringLiteral("U"), [](QFont& f) { f.setUnderline(true); }),
                             QStringLiteral("Underline"), true);
    connect(tbBold, &QToolButton::clicked, this, GuardedSlot([this] { tbBoldClick(); }));
    connect(tbItalic, &QToolButton::clicked, this, GuardedSlot([this] { tbItalicClick(); }));
    connect(tbUnderline, &QToolButton::clicked, this, GuardedSlot([this] { tbUnderlineClick(); }));
    top->addSeparator();
    // The buttons stand in the order left, centre, right, justify, but a Tag is an index into
    // kAlignments, hence 0, 2, 1, 3. `Button` points to the member that receives the new button at
    // the end of each pass.
    const struct {
        QToolButton** Button;
        const char* Name;
        int Tag;
        const char* Hint;
    } aligns[] = {{&tbAlignLeft, "tbAlignLeft", 0, "По левому краю"},
                  {&tbAlignCenter, "tbAlignCenter", 2, "По центру"},
                  {&tbAlignRight, "tbAlignRight", 1, "По правому краю"},
                  {&tbAlignJustify, "tbAlignJustify", 3, "По ширине"}};
    for (const auto& a : aligns) {
        QToolButton* button = MakeButton(top, a.Name, AlignIcon(a.Tag), QString::fromUtf8(a.Hint), true);
        // The key by which tbAlignClick picks the alignment and EditorSelectionChange finds the
        // button to press.
        button->setProperty("Tag", a.Tag);
        connect(button, &QToolButton::clicked, this, GuardedSlot([this, button] { tbAlignClick(button); }));
        *a.Button = button;
    }

    // Both font controls get their starting values before their change signals are connected. The
    // constructor creates the editor only after the tool bar, so a signal sent from here would
    // make ApplyFormat work on an editor that does not exist yet.
    FontSize = new QSpinBox(bottom);
    FontSize->setObjectName(QStringLiteral("FontSize"));
    FontSize->setRange(1, 1638);
    FontSize->setValue(10);
    bottom->addWidget(FontSize);
    connect(FontSize, &QSpinBox::valueChanged, this, GuardedSlot([this] { FontSizeChange(); }));
    FontName = new QFontComboBox(bottom);
    FontName->setObjectName(QStringLiteral("FontName"));
    FontName->setFontFilters(QFontComboBox::ScalableFonts);
    FontName->setCurrentFont(QFont(QStringLiteral("Tahoma")));
    bottom->addWidget(FontName);
    connect(FontName, &QFontComboBox::currentFontChanged, this, GuardedSlot([this] { FontNameChange(); }));
    bottom->addSeparator();
    tbCharMap = ActionButton(bottom, "tbCharMap", acCharMap, CharMapIcon());
}

void TfrReport::BuildMenu()
{
    jvpmReport = new QMenu(this);
    jvpmReport->setObjectName(QStringLiteral("jvpmReport"));
    jvpmReport->addAction(acUndo);
    jvpmReport->addAction(acRedo);
    jvpmReport->addSeparator();
    jvpmReport->addAction(acCut);
    jvpmReport->addAction(acCopy);
    jvpmReport->addAction(acPaste);
    jvpmReport->addSeparator();
    jvpmReport->addAction(acData);
    miProcess = jvpmReport->addMenu(QStringLiteral("Обработка"));
    miProcess->setObjectName(QStringLiteral("miProcess"));
    // For miProcessClick a Tag is the index of a page snapshot. The submenu's own entry carries
    // -1, which that method ignores.
    miProcess->menuAction()->setProperty("Tag", -1);
    jvpmReport->addAction(acCamera);
}

bool TfrReport::eventFilter(QObject* Watched, QEvent* Event)
{
    // The editor claims the standard editing keys for itself; the own commands have them instead,
    // so that undo, cut, copy and paste always go through the commands.
    if (Watched == Editor && Event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(Event);
        const QKeySequence sequence(key->keyCombination());
        for (tAction* action : {acUndo, acCut, acCopy, acPaste})
            if (action->shortcuts().contains(sequence)) {
                // An ignored ShortcutOverride makes Qt go on and match the key against the
                // shortcuts, and returning true keeps the event from the editor, which would
                // accept it. If it got through, Ctrl+Z would be handled by the editor as a plain
                // key press and acUndo would not run.
                Event->ignore();
                return true;
            }
    }
    return QWidget::eventFilter(Watched, Event);
}

// Brings the tool bar and the position panel in line with the cursor. Setting the font size or
// name emits the controls' change signals, which lead back to ApplyFormat; FUpdating makes it
// return at once. Without that, merely selecting text of mixed sizes would set all of it to the
// size of its first character.
void TfrReport::EditorSelectionChange()
{
    // Cleared on every path, also when something below throws.
    const QScopedValueRollback<bool> updating(FUpdating, true);

    const QTextCursor cursor = Editor->textCursor();
    QTextCursor first = cursor;
    if (cursor.hasSelection()) {
        // The selection's attributes are those of its first character.
        first.setPosition(cursor.selectionStart());
        // A cursor's charFormat is that of the character before it, so the copy steps past the
        // first selected character. For a selection from 3 to 7 it stands at 4 and reads character
        // 3. The editor's own cursor does not move.
        first.movePosition(QTextCursor::NextCharacter);
    }
    const QTextCharFormat format = first.charFormat();
    const QFont font = ShownFont(format, *Editor->document());
    tbBold->setChecked(font.bold());
    tbItalic->setChecked(font.italic());
    tbUnderline->setChecked(font.underline());
    FontSize->setValue(PointSize(font));
    FontName->setCurrentFont(QFont(font.family()));
    // Alignment belongs to the paragraph, so it is read from the editor's cursor and not from the
    // copy moved for the character format.
    const int tag = AlignmentTag(cursor.blockFormat().alignment());
    for (QToolButton* button : {tbAlignLeft, tbAlignCenter, tbAlignRight, tbAlignJustify})
        button->setChecked(button->property("Tag").toInt() == tag);
    UpdateCaretPos();
}

// The text a tool-bar format applies to: the selection, else the word at the cursor, else nothing.
// The word is selected only in the returned copy, so the user sees no selection appear.
QTextCursor TfrReport::CurrText() const
{
    QTextCursor cursor = Editor->textCursor();
    if (cursor.hasSelection())
        return cursor;
    cursor.select(QTextCursor::WordUnderCursor);
    return cursor;
}

void TfrReport::ApplyToCurrText(const QTextCharFormat& Format)
{
    QTextCursor target = CurrText();
    // With neither a selection nor a word, as on an empty line, the format goes into the editor's
    // current format and shows in the text typed next.
    if (target.hasSelection())
        target.mergeCharFormat(Format);
    else
        Editor->mergeCurrentCharFormat(Format);
}

// The common path of the style buttons and font controls. `Set` fills an empty format with one
// property, and merging changes only that one: making a passage bold keeps the different fonts and
// sizes inside it.
void TfrReport::ApplyFormat(const std::function<void(QTextCharFormat&)>& Set)
{
    if (FUpdating)
        return;
    QTextCharFormat format;
    Set(format);
    ApplyToCurrText(format);
}

void TfrReport::tbBoldClick()
{
    // The button has already toggled when clicked arrives, so its checked state is the wanted
    // result. This differs from the stock bold command, which inverts what it finds at the cursor.
    ApplyFormat([this](QTextCharFormat& f) { f.setFontWeight(tbBold->isChecked() ? QFont::Bold : QFont::Normal); });
}

void TfrReport::tbItalicClick()
{
    ApplyFormat([this](QTextCharFormat& f) { f.setFontItalic(tbItalic->isChecked()); });
}

void TfrReport::tbUnderlineClick()
{
    ApplyFormat([this](QTextCharFormat& f) { f.setFontUnderline(tbUnderline->isChecked()); });
}

void TfrReport::FontSizeChange()
{
    ApplyFormat([this](QTextCharFormat& f) { f.setFontPointSize(FontSize->value()); });
}

void TfrReport::FontNameChange()
{
    ApplyFormat([this](QTextCharFormat& f) { f.setFontFamilies({FontName->currentFont().family()}); });
}

void TfrReport::tbAlignClick(QObject* Sender)
{
    if (FUpdating || !Sender)
        return;
    // The Tag indexes kAlignments below, so values outside its four entries, 0 to 3, are turned
    // away before any button changes.
    const int tag = Sender->property("Tag").toInt();
    if (tag < 0 || tag > 3)
        return;
    // One of the group is always down, as the buttons of a group are.
    for (QToolButton* button : {tbAlignLeft, tbAlignCenter, tbAlignRight, tbAlignJustify})
        button->setChecked(button == Sender);
    Editor->setAlignment(kAlignments[tag]);
}

void TfrReport::UpdateCaretPos()
{
    QTextDocument* document = Editor->document();
    const int start = Editor->textCursor().selectionStart();
    const QTextBlock block = document->findBlock(start);
    // Lines as laid out on the screen, wrapped ones included; a block not laid out yet counts one.
    document->documentLayout()->blockBoundingRect(block);
    // Counts the screen lines above the cursor's paragraph, then adds the line within it. With
    // paragraphs of 1 and 3 lines above and the cursor in the second line of the next, that is 4 +
    // 1 = 5, shown as 6. The walk starts at the document's beginning on each call, so its cost
    // grows with the paragraphs above the cursor.
    int line = 0;
    for (QTextBlock b = document->begin(); b.isValid() && b != block; b = b.next())
        line += qMax(1, b.layout() ? b.layout()->lineCount() : 0);
    // The column counts from the start of the wrapped line. For a paragraph at 50 whose current
    // line begins at its offset 20, a cursor at 75 gives first = 70 and column 75 - 70 + 1 = 6. If
    // no laid-out line is found, the column counts from the paragraph's start.
    int first = block.position();
    if (const QTextLayout* layout = block.layout()) {
        const QTextLine text = layout->lineForTextPosition(start - block.position());
        if (text.isValid()) {
            line += text.lineNumber();
            first += text.textStart();
        }
    }
    StatusBar->SetPanelText(0, QString::asprintf("Line: %3d   Col: %3d", line + 1, start - first + 1));
}

void TfrReport::ShowModified(bool Modified) { StatusBar->SetPanelText(1, Modified ? kModified : QString()); }

void TfrReport::EditorChange() { ShowModified(Editor->document()->isModified()); }

// An empty result from the dialog means the user cancelled, and the status bar stays as it was.
void TfrReport::tbSaveClick()
{
    tFileDialogOptions options;
    options.DefaultExt = QStringLiteral("rtf");
    options.Filter = QStringLiteral("RTF-файлы (*.rtf)|*.rtf|Все файлы (*.*)|*.*");
    options.PathMustExist = true;
    const std::optional<QString> path = Prompts().SaveFile(options);
    if (!path)
        return;
    // The writer must use the path it is handed as `p`, not the one chosen in the dialog, because
    // WriteWholeFile decides where the content is written. The mark is cleared only afterwards, so
    // an exception from the write leaves it showing.
    WriteWholeFile(*path, [this](const QString& p) { tRtfWriter::SaveFile(*Editor->document(), p); });
    ShowModified(false);
}

// Sets the state of all five commands from the editor alone, so it can run at any time and
// repeatedly, whichever command asked for it.
void TfrReport::alReportUpdate()
{
    const bool selection = Editor->textCursor().hasSelection();
    acCut->SetEnabled(selection);
    acCopy->SetEnabled(selection);
    acUndo->SetEnabled(Editor->document()->isUndoAvailable());
    acRedo->SetEnabled(Editor->document()->isRedoAvailable());
    acPaste->SetEnabled(Editor->canPaste());
}

void TfrReport::acUndoExecute() { Editor->undo(); }
void TfrReport::acRedoExecute() { Editor->redo(); }
void TfrReport::acCutExecute() { Editor->cut(); }
void TfrReport::acCopyExecute() { Editor->copy(); }
void TfrReport::acPasteExecute() { Editor->paste(); }

// Inserts the pictures one by one at the cursor. A null image leaves the text unchanged, since
// BitmapToRtf gives nothing for it.
void TfrReport::InsertPictures(const QList<QImage>& Pictures)
{
    for (const QImage& picture : Pictures)
        InsertBitmap(Editor, picture);
}

// Collects the plots of the measurement windows, then those of the dependency window if its form
// is a TfmPreProcess; MDI windows of other kinds are passed over. All pictures are grabbed before
// the first is inserted. With no such window open the list is empty and the text does not change.
void TfrReport::acDataExecute()
{
    if (!FMain)
        return;
    QList<QImage> pictures;
    for (TfmMDI* window : FMain->MdiWindows())
        if (auto* sensor = qobject_cast<TfmMeasureMDI*>(window))
            for (chart::Plot* plot : sensor->Plots())
                pictures.append(plot->grabImage());
    if (IDependencyWindow* dependency = FMain->DependencyWindow())
        if (auto* form = dynamic_cast<TfmPreProcess*>(dependency->Form()))
            for (chart::Plot* plot : form->Plots())
                pictures.append(plot->grabImage());
    InsertPictures(pictures);
}

void TfrReport::acCameraExecute()
{
    QImage frame;
    // No camera, no device, a source the user declined: nothing goes in and nothing is said.
    try {
        // An existing camera window has precedence, and the preview is not tried after it even if
        // its frame stays null. Without that window a preview is run, if a creator for one is
        // found. The insert stands outside the try block, so an error there still reaches the
        // caller.
        if (ICameraWindow* camera = FMain ? FMain->CameraWindow() : nullptr) {
            camera->GetFrame(frame);
        } else if (const tFramePreviewCreator& create = FindFramePreviewCreator()) {
            std::unique_ptr<IFramePreview> preview = create(this);
            if (!preview)
                return;
            preview->Exec();
            preview->GetFrame(frame);
        }
    } catch (...) {
        return;
    }
    if (!frame.isNull())
        InsertBitmap(Editor, frame);
}

void TfrReport::miProcessClick(QObject* Sender)
{
    if (!Sender || !FMain)
        return;
    bool ok = false;
    // `ok` is needed because a sender without a Tag would also convert to 0 and pass for the first
    // page.
    const int tag = Sender->property("Tag").toInt(&ok);
    if (!ok || tag == -1)
        return;
    IProcessWindow* process = FMain->ProcessWindow();
    if (!process)
        return;
    // The snapshots are fetched at the click, when there may be fewer pages than when the menu
    // entry got its Tag, so the index is checked against the present list: with three snapshots, 0
    // to 2 are accepted.
    const std::vector<tPageSnapshot> snapshots = process->PageSnapshots();
    if (tag < 0 || tag >= int(snapshots.size()))
        return;
    InsertBitmap(Editor, snapshots[size_t(tag)].Picture);
}

// The order is the preference: acCharMapExecute takes the first name it finds installed.
const QStringList& TfrReport::CharMapPrograms()
{
    static const QStringList programs{QStringLiteral("gucharmap"), QStringLiteral("kcharselect")};
    return programs;
}

void TfrReport::acCharMapExecute()
{
    // Only the first program found is tried: whether it starts or the failure is logged, the
    // search ends there. The message after the loop is reached only when none is installed.
    for (const QString& name : CharMapPrograms()) {
        const QString program = QStandardPaths::findExecutable(name);
        if (program.isEmpty())
            continue;
        if (!QProcess::startDetached(program, {}))
            LogWrite(QStringLiteral("Character map: %1 did not start").arg(program));
        return;
    }
    LogWrite(QStringLiteral("Character map: none of %1 found").arg(CharMapPrograms().join(QStringLiteral(", "))));
}

// Replaces every whole-word occurrence of `What`, ignoring case since the search does not ask for
// case sensitivity. The shared edit block makes all replacements one undo step. An empty `What` is
// refused before the block opens.
void TfrReport::ReplaceText(QTextEdit* Editor, const QString& What, const QString& With)
{
    if (!Editor || What.isEmpty())
        return;
    QTextDocument* document = Editor->document();
    QTextCursor block(document);
    block.beginEditBlock();
    // Whole words means that no letter or digit may touch the match: "%USER%" is found in
    // "(%USER%)" but not in "a%USER%".
    QTextCursor found = document->find(What, 0, QTextDocument::FindWholeWords);
    while (!found.isNull()) {
        // The replacement takes the formatting of the placeholder's first character.
        QTextCursor first(document);
        // One past the start, because charFormat describes the character before the cursor. It is
        // read while the placeholder is still there, as insertText replaces the found selection.
        first.setPosition(found.selectionStart() + 1);
        found.insertText(With, first.charFormat());
        // Search on after the inserted text, which is never searched again.
        found = document->find(What, found.position(), QTextDocument::FindWholeWords);
    }
    block.endEditBlock();
}

void TfrReport::InsertBitmap(QTextEdit* Editor, const QImage& Bitmap)
{
    const QByteArray rtf = BitmapToRtf(Bitmap);
    if (!Editor || rtf.isEmpty())
        return;
    // textCursor returns a copy, so the cursor is handed back after the insert to make its new
    // state the editor's own. If a selection was active, the copy carries it too.
    QTextCursor cursor = Editor->textCursor();
    tRtfReader::Insert(cursor, rtf);
    Editor->setTextCursor(cursor);
}
