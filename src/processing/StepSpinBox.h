#pragma once
#include <QSpinBox>
#include <functional>

// A spinner whose number cannot be typed: only its up and down steps (arrows, keys, wheel) move
// it, one at a time. A step within the range moves the position and runs OnStep with the position
// before and after it (the handler may set another position); a step beyond the range does
// nothing, and a step whose handler fails (the error is shown) goes back to where it was.
class tStepSpinBox : public QSpinBox {
    Q_OBJECT
public:
    tStepSpinBox(QWidget* parent, const QString& name, int minimum, int maximum, int position);

    // Sets the position without running OnStep; a value outside the range is cut to it.
    void SetPosition(int position);

    void stepBy(int steps) override;

    std::function<void(int from, int to)> OnStep;
};
