#pragma once
#include <QDialog>

class QLineEdit;
class QListWidget;
class QPushButton;

// "Параметры графика": a chart page's caption, the two texts its points are plotted from (column
// names or expressions, not checked here) and five options. The set-up editor fills the controls,
// shows the dialog and reads them back after OK.
class TfmChartSetup : public QDialog {
    Q_OBJECT
public:
    // The options of chParams, by item index.
    enum tParam { UseMarker, ShowAxis, CalcSum, UseInterval, PointsConnect };

    explicit TfmChartSetup(QWidget* owner = nullptr);

    QLineEdit* lbeCaption = nullptr;
    QLineEdit* lbeX = nullptr;
    QLineEdit* lbeY = nullptr;
    QListWidget* chParams = nullptr;
    QPushButton* bbOk = nullptr;
    QPushButton* bbCancel = nullptr;
};
