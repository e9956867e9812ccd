/*
 * Builds a fixed-size tool window of static text that explains the keypad, with one button that
 * hides it again. The constructor places each child by hand, in pixels, and sizes the fonts in
 * pixels too, so text and rectangles keep their proportion. The window is the parent of its
 * children and so frees them, and each show centres it on its owner anew.
 */
#include "scenarios/G3DHelp.h"

#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {
// Makes a text block that passes for a label: read-only, no frame, no focus, and the button colour
// as its background. Text that outgrows `place` gets no scroll bar, so a longer text needs a
// larger rectangle.
QPlainTextEdit* AddMemo(QWidget* parent, const char* name, const QString& text, const QRect& place)
{
    auto* memo = new QPlainTextEdit(text, parent);
    memo->setObjectName(QLatin1String(name));
    memo->setReadOnly(true);
    memo->setFrameShape(QFrame::NoFrame);
    memo->setFocusPolicy(Qt::NoFocus);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette p = memo->palette();
    p.setColor(QPalette::Base, p.color(QPalette::Button));
    memo->setPalette(p);
    // With no document margin the text starts at the rectangle's edge, in line with the labels
    // placed at the same x.
    memo->document()->setDocumentMargin(0);
    memo->setGeometry(place);
    return memo;
}
} // namespace

TGG3DHelp::TGG3DHelp(QWidget* owner) : QWidget(owner, Qt::Tool)
{
    setObjectName(QStringLiteral("G3DHelp"));
    setWindowTitle(QStringLiteral("3D Graph Help"));
    QFont small = font();
    small.setPixelSize(10);
    // Children without a font of their own inherit this one; the title and the axis hint set
    // theirs.
    setFont(small);
    setFixedSize(248, 227);

    auto* title = new QLabel(QStringLiteral("Numeric keypad usage:"), this);
    title->setObjectName(QStringLiteral("Label1"));
    QFont large = small;
    large.setPixelSize(13);
    large.setBold(true);
    title->setFont(large);
    title->setGeometry(6, 4, 236, 18);

    AddMemo(this, "Memo1",
            QStringLiteral("Rotate:  X - <7>,<9>   Y - <4>,<6>   Z - <1>,<3>\n"
                           "Shift:  <Ctrl> + the same keys\n"
                           "Invert:     X - <8>             Y - <5>             Z - <2>\n"
                           "Zoom: <+>,<->\n"
                           "Use <Alt> for smaller step.\n"
                           "Reset: <*>,  Fill: </>, TickCorner <.>"),
            QRect(6, 24, 236, 104));

    auto* hints = new QLabel(QStringLiteral("Hints:"), this);
    hints->setObjectName(QStringLiteral("Label2"));
    hints->setGeometry(6, 130, 236, 14);
    auto* axisHint = new QLabel(QStringLiteral("Click on X, Y or Z label to change axis color."), this);
    axisHint->setObjectName(QStringLiteral("Label3"));
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPixelSize(9);
    axisHint->setFont(fixed);
    axisHint->setWordWrap(true);
    axisHint->setGeometry(6, 146, 236, 26);
    AddMemo(this, "Memo2", QStringLiteral("Right click on rotation arrow to rotate with smaller \nstep."),
            QRect(6, 172, 236, 26));

    auto* ok = new QPushButton(QStringLiteral("Ok"), this);
    ok->setObjectName(QStringLiteral("OKButton"));
    ok->setDefault(true);
    ok->setGeometry(87, 201, 75, 22);
    connect(ok, &QPushButton::clicked, this, [this] { OKButtonClick(); });
}

// Centred on the window that owns it.
void TGG3DHelp::showEvent(QShowEvent* event)
{
    if (const QWidget* owner = parentWidget()) {
        const QRect frame = owner->frameGeometry();
        // The centre less half the size gives the top left corner: an owner centred at (500, 400)
        // puts this window of 248 by 227 at (376, 287).
        move(frame.center() - QPoint(width() / 2, height() / 2));
    }
    QWidget::showEvent(event);
}
