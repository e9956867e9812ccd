#pragma once
#include <QDialog>
#include <QWidget>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

// The up-down buttons of an edit: its position is the edit's number kept within the range; the
// buttons step it by one.
class tUpDown : public QWidget {
    Q_OBJECT
public:
    tUpDown(QLineEdit& associate, QWidget* parent);
    int Min() const { return FMin; }
    int Max() const { return FMax; }
    void SetMin(int value) { FMin = value; }
    // Positions are 16-bit, as the buttons of the form library have them: a larger maximum is
    // held at 32767.
    void SetMax(int value);
    // The edit's number within the range (the minimum when the edit holds none).
    int Position() const;
    // Writes `value`, kept within the range, into the edit.
    void SetPosition(int value);

private:
    QLineEdit& FAssociate;
    int FMin = 0;
    int FMax = 100;
};

// "Длительность шага": the player's step as frames or as seconds; the two edits convert into each
// other as the user types.
class TfmVideoStep : public QDialog {
    Q_OBJECT
public:
    // A frame rate below 1 is taken as 1.
    TfmVideoStep(QWidget* owner, int frameRate, int frameCount);

    void FormShow();
    void rbTimeClick() { FormShow(); }
    void rbFramesClick() { FormShow(); }
    // Read-only and greyed unless the button is on; nothing when either is null.
    void UpdateEditState(QRadioButton* button, QLineEdit* edit);
    void edFramesChange();
    void edTimeChange();

    int FrameRate() const { return FFrameRate; }
    int FrameCount() const { return FFrameCount; }

    QFrame* pnMain = nullptr;
    QLabel* lbCaption = nullptr;
    QRadioButton* rbTime = nullptr;
    QLineEdit* edTime = nullptr;
    tUpDown* udTime = nullptr;
    QRadioButton* rbFrames = nullptr;
    QLineEdit* edFrames = nullptr;
    tUpDown* udFrames = nullptr;
    QPushButton* bbOK = nullptr;
    QPushButton* bbCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    int FFrameRate;
    int FFrameCount;
};
