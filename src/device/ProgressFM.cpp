/*
 * Builds a small frameless progress window, a line of text above a bar, that stays on top of the
 * others. Callers set the maximum and then move the bar by position or by steps; both ways end in
 * SetPosition(), which keeps the value in range.
 */
#include "device/ProgressFM.h"

#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>

// Hands over to the other constructor, which builds the widgets, and adds only the window flags
// and the title.
TfmProgress::TfmProgress(QWidget* owner)
    : TfmProgress(owner, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setWindowTitle(QStringLiteral("Прогресс"));
}

TfmProgress::TfmProgress(QWidget* owner, Qt::WindowFlags flags) : QDialog(owner, flags)
{
    setObjectName(QStringLiteral("fmProgress"));
    Build();
}

void TfmProgress::Build()
{
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFrameShadow(QFrame::Raised);

    lbText = new QLabel(panel);
    lbText->setObjectName(QStringLiteral("lbText"));
    lbText->setAlignment(Qt::AlignCenter);
    lbText->setMinimumWidth(320);

    pb = new QProgressBar(panel);
    pb->setObjectName(QStringLiteral("pb"));
    pb->setTextVisible(false);
    pb->setRange(0, 100);
    pb->setValue(0);

    auto* inner = new QVBoxLayout(panel);
    inner->addWidget(lbText, 1);
    inner->addWidget(pb);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(panel);
    resize(360, 80);
}

void TfmProgress::SetText(const QString& text)
{
    lbText->setText(text);
}

void TfmProgress::SetMaximum(int maximum)
{
    // A negative maximum becomes 0. With the minimum also 0, QProgressBar shows a busy indicator,
    // not a percentage.
    pb->setMaximum(std::max(maximum, 0));
}

void TfmProgress::SetPosition(int position)
{
    // QProgressBar ignores a value outside its range; the bar is held at its ends instead.
    pb->setValue(std::clamp(position, pb->minimum(), pb->maximum()));
}

void TfmProgress::StepBy(int delta)
{
    // With a maximum of 100, a step of 10 from 95 stops at 100.
    SetPosition(pb->value() + delta);
}

void TfmProgress::Show()
{
    // Centred on the owner's top-level window, even if the owner is a widget inside it. Without an
    // owner the position is left alone.
    if (QWidget* owner = parentWidget()) {
        const QRect area = owner->window()->geometry();
        move(area.center() - rect().center());
    }
    show();
    raise();
}
