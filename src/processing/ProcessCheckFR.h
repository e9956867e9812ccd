#pragma once
#include <QFrame>
#include <functional>

class QLabel;
class QLineEdit;
class tField;

// One check value of the processing window's table page: a caption, the pupil's answer and,
// hidden, the expected value the window computes. The answer field's colour is the check's state;
// once the answer is right the frame locks and tells its owner, which recomputes the table.
class TfrProcessCheck : public QFrame {
    Q_OBJECT
public:
    // silver: no expected value yet; yellow: no answer; lime: answered right (final); red: wrong.
    enum class tState { NoExpected, NoAnswer, Right, Wrong };

    explicit TfrProcessCheck(QWidget* owner = nullptr);

    QFrame* pnCheck0;
    QLabel* lbCheck;
    QLineEdit* edValue;
    QLineEdit* edCheck;

    // The answer is right when it differs from the expected value by less than this.
    double FPrecision = 0.001;
    // Kept from the template; nothing depends on it.
    bool FOnce = true;
    // Must be answered right before table data may go to the statistics.
    bool FRequired = true;
    // The field and grid column of the linked formula column; none when not linked.
    tField* FLinkedField = nullptr;
    int FLinkedColumn = -1;
    // The formula of the expected value.
    QString FFunction;

    // The index of the linked formula column, 0 when not linked.
    int Tag() const { return FTag; }
    void SetTag(int tag) { FTag = tag; }
    bool IsLinked() const { return FLinkedColumn >= 0; }

    tState State() const { return FState; }
    bool IsAnsweredRight() const { return FState == tState::Right; }
    // The colour of the answer field for a state.
    static QColor StateColor(tState state);

    // Sets the caption and places the answer field right after it.
    void SetCaption(const QString& caption);

    // Runs when the answer has just turned right (the owner recomputes the table).
    std::function<void()> OnAnsweredRight;

    // Compares the answer with the expected value and colours the answer field.
    void edChange();
    // A typed '.' or ',' becomes the current decimal separator; true when the key was taken.
    bool edValueKeyPress(QChar key);
    // Shows the caption followed by the expected value.
    void lbCheckDblClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetState(tState state);

    tState FState = tState::NoExpected;
    int FTag = 0;
};
