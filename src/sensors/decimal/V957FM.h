#pragma once
#include "windows/IonMDIFM.h"

class QSplitter;

// The two-channel ion-selective electrode sensor (V957). The sensor turns each electrode's
// voltage into the quantity chosen for the channel (voltage, activity index or activity of an
// ion) with its base or user table; the window tells it the quantity ("SENSOR<n>="), shows and
// switches the table ("TABLE<n>="), reads each channel's range, caption and units, plots channel
// 0 over channel 1 (Plot0 and Plot1 in the splitter slV) and lets the user edit a table: the
// channel, table and electrode are chosen in "Выбор калибровки", then the table is opened with
// "OPEN=<channel>,<table>,<electrode>".
class TfmV957 : public TfmIonMDI {
    Q_OBJECT
public:
    explicit TfmV957(IMainServices* mainServices, QWidget* parent = nullptr);

    QSplitter* slV = nullptr;
    chart::Plot* Plot1 = nullptr;
    chart::Series* Line1 = nullptr;
    chart::LineMarker* LineMarker1 = nullptr;
    chart::LineMarker* StaticMarker1 = nullptr;

    // The quantities a channel offers and the electrodes of a table edit.
    static QStringList Quantities();
    static QStringList Electrodes();
    // "OPEN=<channel>,<table>,<electrode + 1>".
    static QByteArray OpenRequest(int Channel, char Table, int Electrode);

protected:
    // Quantities: both channels' lists.
    TfmV957(const QStringList& Quantities, IMainServices* mainServices, QWidget* parent);

    void acToolsCalibrateExecute(QObject* Sender) override;
    // The choice of channel, table and electrode (Columns a row), then the edit of that table.
    void ChooseAndEdit(const QStringList& Electrodes, int Columns);
    // The top chart keeps half of the client area below the control bar.
    void FormResize() override;

    double FMinY1 = 0.0;
    double FMaxY1 = 1.0;
    QString FCaption1;
    QString FUnits1;

private:
    int FEditChannel = 0;
    int FElectrode = 0;
};
