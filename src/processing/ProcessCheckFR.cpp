/*
 * Compares a typed number with an expected one and shows the verdict as the background colour of
 * the answer field. A text change in either field runs edChange, which picks the state; a right
 * answer disables the frame and calls OnAnsweredRight. An event filter turns a typed point or
 * comma into the current decimal separator and shows the expected value on a double click on the
 * label.
 */
#include "processing/ProcessCheckFR.h"

#include "platform/FormatSettings.h"
#include "platform/Guard.h"
#include "services/Numbers.h"
#include "services/UiPrompts.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include <cmath>

TfrProcessCheck::TfrProcessCheck(QWidget* owner)
    : QFrame(owner),
      pnCheck0(new QFrame(this)),
      lbCheck(new QLabel(QStringLiteral(" Y = "), pnCheck0)),
      edValue(new QLineEdit(pnCheck0)),
      edCheck(new QLineEdit(pnCheck0))
{
    setObjectName(QStringLiteral("frProcessCheck"));
    pnCheck0->setObjectName(QStringLiteral("pnCheck0"));
    lbCheck->setObjectName(QStringLiteral("lbCheck"));
    edValue->setObjectName(QStringLiteral("edValue"));
    edCheck->setObjectName(QStringLiteral("edCheck"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);

    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(pnCheck0);
    // The soft bevel on the right edge parts the frames that stand side by side.
    pnCheck0->setFrameShape(QFrame::StyledPanel);
    pnCheck0->setFrameShadow(QFrame::Raised);
    auto* row = new QHBoxLayout(pnCheck0);
    row->setContentsMargins(0, 2, 8, 2);
    row->setSpacing(0);
    QFont bold = lbCheck->font();
    bold.setBold(true);
    lbCheck->setFont(bold);
    lbCheck->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    row->addWidget(lbCheck);
    edValue->setFixedWidth(edValue->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 10 + 8);
    row->addWidget(edValue);
    // Holds the expected value out of sight and is left out of the layout. Setting its text still
    // fires textChanged, so the verdict follows a new expected value.
    edCheck->hide();
    SetState(tState::NoExpected);

    connect(edValue, &QLineEdit::textChanged, this, GuardedSlot([this] { edChange(); }));
    connect(edCheck, &QLineEdit::textChanged, this, GuardedSlot([this] { edChange(); }));
    edValue->installEventFilter(this);
    lbCheck->installEventFilter(this);
}

QColor TfrProcessCheck::StateColor(tState state)
{
    switch (state) {
    case tState::NoAnswer:
        return QColor(Qt::yellow);
    case tState::Right:
        return QColor(0x00, 0xFF, 0x00);
    case tState::Wrong:
        return QColor(Qt::red);
    case tState::NoExpected:
        break;
    }
    return QColor(0xC0, 0xC0, 0xC0);
}

void TfrProcessCheck::SetCaption(const QString& caption)
{
    lbCheck->setText(caption);
    lbCheck->adjustSize();
    adjustSize();
}

void TfrProcessCheck::SetState(tState state)
{
    FState = state;
    QPalette palette = edValue->palette();
    palette.setColor(QPalette::Base, StateColor(state));
    edValue->setPalette(palette);
    edValue->setAutoFillBackground(true);
}

void TfrProcessCheck::edChange()
{
    // A right answer is final: the frame takes no more input and keeps its colour.
    if (FState == tState::Right)
        return;
    // The expected value is tested first, so with both fields empty the frame is grey for nothing
    // to check and not yellow for a missing answer.
    if (edCheck->text().isEmpty()) {
        SetState(tState::NoExpected);
        return;
    }
    if (edValue->text().isEmpty()) {
        SetState(tState::NoAnswer);
        return;
    }
    double expected = 0, answer = 0;
    // The comparison is strict, and both texts must read as numbers. With an expected 2.5 and a
    // precision of 0.01, 2.505 is right and 2.52 is wrong; unreadable text is wrong too.
    if (TryStrToFloatEx(edCheck->text(), expected) && TryStrToFloatEx(edValue->text(), answer)
        && std::fabs(answer - expected) < FPrecision) {
        // The state is set before the callback, so if the callback changes either text, the nested
        // edChange returns at once.
        SetState(tState::Right);
        setEnabled(false);
        if (OnAnsweredRight)
            OnAnsweredRight();
        return;
    }
    SetState(tState::Wrong);
}

bool TfrProcessCheck::edValueKeyPress(QChar key)
{
    if (key != u'.' && key != u',')
        return false;
    // insert replaces the selected text as typing would, and it fires textChanged, so the answer
    // is checked again.
    edValue->insert(QString(DecimalSeparator()));
    return true;
}

void TfrProcessCheck::lbCheckDblClick()
{
    Prompts().Message(tMsgKind::Information, 0, lbCheck->text() + edCheck->text(), mbOK);
}

bool TfrProcessCheck::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edValue && event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent*>(event)->text();
        bool taken = false;
        if (text.size() == 1)
            Guard([&] { taken = edValueKeyPress(text.at(0)); });
        // False lets the line edit handle the key itself. That covers ordinary characters and also
        // keys whose text is not exactly one character, such as the arrows.
        return taken;
    }
    if (watched == lbCheck && event->type() == QEvent::MouseButtonDblClick) {
        Guard([this] { lbCheckDblClick(); });
        return true;
    }
    return QFrame::eventFilter(watched, event);
}
