#pragma once
#include <QDialog>
#include <QStringList>

class QButtonGroup;
class QGroupBox;
class QPushButton;

// "Выбор калибровки": the channel, the table and the electrode whose table a two-channel
// electrode window edits. Each choice is a group of radio buttons starting at its first item.
class TfmV957_Choose : public QDialog {
    Q_OBJECT
public:
    // Electrodes: the items of rgbSensor, laid out in Columns columns.
    TfmV957_Choose(QWidget* Owner, const QStringList& Electrodes, int Columns);

    // The checked item of a group (-1: none); checking from code runs nothing.
    static int ItemIndex(const QGroupBox& Group);
    static void SetItemIndex(QGroupBox& Group, int Index);

    QGroupBox* rgbChannel;
    QGroupBox* rgbTable;
    QGroupBox* rgbSensor;
    QPushButton* bbOK = nullptr;
    QPushButton* bbCancel = nullptr;
};
