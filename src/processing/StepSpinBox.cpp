/*
 * Splits a step request into single moves, each reported to OnStep before the next begins and
 * undone if the handler fails, which also ends the request.
 */
#include "processing/StepSpinBox.h"

#include "services/Guarded.h"

#include <QLineEdit>
#include <QSignalBlocker>

tStepSpinBox::tStepSpinBox(QWidget* parent, const QString& name, int minimum, int maximum, int position)
    : QSpinBox(parent)
{
    setObjectName(name);
    setRange(minimum, maximum);
    setValue(position);
    lineEdit()->setReadOnly(true);
}

void tStepSpinBox::SetPosition(int position)
{
    const QSignalBlocker quiet(this);
    setValue(position);
}

void tStepSpinBox::stepBy(int steps)
{
    const int direction = steps > 0 ? 1 : -1;
    for (int n = 0; n < std::abs(steps); ++n) {
        // The position is read anew each turn, because the handler of the previous step may have
        // set another one.
        const int from = value();
        const int to = from + direction;
        if (to < minimum() || to > maximum())
            return;
        setValue(to);
        if (!Guarded([&] {
                if (OnStep)
                    OnStep(from, to);
            })) {
            SetPosition(from);
            return;
        }
    }
}
