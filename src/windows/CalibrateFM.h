#pragma once
#include <QDialog>
#include <QPointer>

class QLineEdit;
class QProgressBar;
class QToolButton;
class QPushButton;
class tValueListEditor;

// What the calibration dialog asks of the window that owns it: writing the rows to the sensor.
class ICalibrationOwner {
public:
    virtual ~ICalibrationOwner() = default;
    // Starts writing the dialog's table to the sensor; the dialog's gauge advances once per row.
    virtual void StartUpload() = 0;
    // True while an upload was started and has neither finished nor stopped early.
    virtual bool UploadPending() const = 0;
};

// "Калибровка": the points of a sensor's calibration table as key=value rows (the key an ADC
// reading or voltage, the value the quantity), the table's range, the sensor's live raw reading,
// and saving and loading the table as a text file. The owner fills it from the sensor while the
// progress panel shows, and writes it back when OK is pressed.
class TfmCalibrate : public QDialog {
    Q_OBJECT
public:
    // Table: 'U' the user table, 'B' the base table. Owner: who writes the rows back (none: OK
    // sends nothing).
    TfmCalibrate(QWidget* parent, char Table, ICalibrationOwner* Owner = nullptr);

    char Table() const { return FTable; }
    int RowCount() const;

    void UpdateButtons();
    // The progress panel (while the owner reads or writes the table) or the button panel.
    void ShowProgress(bool progress);
    void sbAddPointClick();
    void sbDropPointClick();
    void sbDropAllClick();
    void sbSaveClick();
    void sbLoadClick();
    void bbOkClick();

    // The table file: the rows, then "Min=" and "Max=" lines for non-empty range texts.
    void SaveToFile(const QString& path);
    void LoadFromFile(const QString& path);

    // How long OK waits for the owner's upload at most.
    static inline int UploadWaitMs = 30000;

    tValueListEditor* vleData;
    QLineEdit* lbeCount;
    QLineEdit* lbeCurrent;
    QLineEdit* lbeMin;
    QLineEdit* lbeMax;
    QWidget* pnButtons;
    QWidget* pnProgress;
    QProgressBar* Gauge;
    QToolButton* sbAddPoint;
    QToolButton* sbDropPoint;
    QToolButton* sbDropAll;
    QToolButton* sbLoad;
    QToolButton* sbSave;
    QPushButton* bbOk;
    QPushButton* bbCancel;

private:
    static constexpr int MaxAddedRows = 63;

    char FTable;
    ICalibrationOwner* FOwner;
};
