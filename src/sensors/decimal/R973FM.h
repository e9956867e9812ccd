#pragma once
#include "sensors/decimal/DatSensorFM.h"

class QComboBox;

// A sensor with measuring ranges that it describes itself (R973): the generic value window plus
// the range list cbRange. Init asks for the ranges one index after the other ("MINMAX=<i>") until
// the sensor answers with an error, then asks which one is active ("RANGE=?", one byte) and
// selects it; choosing another range switches the sensor ("RANGE=<i>") and re-reads the value
// limits, which set the Y axis. The list is off during a run.
class TfmR973 : public TfmDatSensor {
    Q_OBJECT
public:
    explicit TfmR973(IMainServices* mainServices, QWidget* parent = nullptr);

    void Init() override;
    void OnStart() override;
    void OnStop() override;
    // An error or an empty answer to a range request while nothing is selected ends the list
    // instead of showing a box: with ranges listed it asks for the active one, without any it
    // switches the list off.
    void OnAnswer(const QByteArray& Request, const QByteArray& Answer, bool ShowErrors) override;

    QComboBox* cbRange = nullptr;

    // The most range requests one enumeration sends: the active range comes back as a byte
    // below 128, so no sensor names more.
    static constexpr int MaxRanges = 128;
    // A range description ("low,high") as a list item ("low..high"); without a comma ".." and
    // the whole text.
    static QString RangeItem(const QByteArray& Answer);

protected:
    // One range description: appended while nothing is selected. Never takes the answer.
    virtual void OnMinMax(const QByteArray& Request, const QByteArray& Answer, bool& Handled);
    // The active range (the one-byte answer to "RANGE=?") or the acknowledgement of a switch;
    // then, while the list is on, the value limits are read again. Always takes the answer.
    virtual void OnRange(const QByteArray& Request, const QByteArray& Answer, bool& Handled);
    // The user chose a range.
    virtual void cbRangeChange();

private:
    void ListRanges();
    bool Unselected() const;
};
