#pragma once
#include <QDialog>

class QLabel;
class QProgressBar;

// A borderless window that shows what a long operation is doing: a line of text over a bar.
// Its users set the text, the bar's maximum and position, show it (not modally) and free it.
class TfmProgress : public QDialog {
    Q_OBJECT
public:
    explicit TfmProgress(QWidget* owner);

    QLabel* lbText;
    QProgressBar* pb;

    void SetText(const QString& text);
    void SetMaximum(int maximum);
    void SetPosition(int position);
    // Advances the bar by `delta`, stopping at its maximum.
    void StepBy(int delta);

    int Tag() const { return FTag; }
    void SetTag(int tag) { FTag = tag; }

    // The window stays centred on its owner when shown.
    void Show();

protected:
    TfmProgress(QWidget* owner, Qt::WindowFlags flags);
    // Escape does not close a progress window: only its user (or its close box) does.
    void reject() override {}

private:
    void Build();

    int FTag = 0;
};
