#pragma once
#include <QComboBox>
#include <functional>

// A drop-down list that knows the item it showed when the user began a choice (opened the list,
// pressed a key or turned the wheel over it), so a window that refuses the choice can go back to
// it. Choices made in code leave that item alone.
class tChoiceCombo : public QComboBox {
public:
    using QComboBox::QComboBox;

    // Runs as a choice begins, before the list changes anything.
    std::function<void()> OnChoiceStart;

    // The item shown before the user's choice; the current one when the user never chose.
    int ShownBefore() const { return FBefore >= 0 ? FBefore : currentIndex(); }

protected:
    void showPopup() override;
    void keyPressEvent(QKeyEvent* event) override;
#if QT_CONFIG(wheelevent)
    void wheelEvent(QWheelEvent* event) override;
#endif

private:
    void ChoiceStarts();

    int FBefore = -1;
};
