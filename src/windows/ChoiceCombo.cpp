/*
 * Records the current item before the base class handles a popup, key or wheel event, so
 * ShownBefore can still name it after the change.
 */
#include "windows/ChoiceCombo.h"
#include "platform/Guard.h"

void tChoiceCombo::ChoiceStarts()
{
    FBefore = currentIndex();
    // Guarded, so a failing handler does not stop the list from reacting.
    if (OnChoiceStart)
        Guard(OnChoiceStart);
}

void tChoiceCombo::showPopup()
{
    ChoiceStarts();
    QComboBox::showPopup();
}

void tChoiceCombo::keyPressEvent(QKeyEvent* event)
{
    ChoiceStarts();
    QComboBox::keyPressEvent(event);
}

#if QT_CONFIG(wheelevent)
void tChoiceCombo::wheelEvent(QWheelEvent* event)
{
    ChoiceStarts();
    QComboBox::wheelEvent(event);
}
#endif
