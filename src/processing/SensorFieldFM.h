#pragma once
#include <QDialog>
#include <QString>

class IMainServices;
class QComboBox;
class QPushButton;
class QRadioButton;

// "Настройки поля датчика": which open sensor (or the camera) a sensor column of the processing
// table takes, and which of its readings; the column name follows from both.
class TfmSensor : public QDialog {
    Q_OBJECT
public:
    // cbSensor gets one item per window of the main window, in its child order: a sensor window
    // gives its model code, the camera window "Camera"; the first item is selected.
    explicit TfmSensor(IMainServices* mainServices, QWidget* owner = nullptr);

    // "_" (value), "_T_" (time) or "_AMP_" (amplitude) followed by the chosen item's text; the
    // bare prefix when the list is empty.
    QString GetColumnName() const;

    QComboBox* cbSensor = nullptr;
    QRadioButton* rbData = nullptr;
    QRadioButton* rbTime = nullptr;
    QRadioButton* rbAmp = nullptr;
    QPushButton* bbOk = nullptr;
    QPushButton* bbCancel = nullptr;
};
