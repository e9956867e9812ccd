#pragma once
#include "windows/CalibratedSensorFM.h"

class QComboBox;

// The illuminance meter R957: the calibrated window whose measuring ranges the sensor lists
// itself. Init asks "MINMAX 0", "MINMAX 1", ... and adds one cbRange item "low..high" per answer;
// the first index the sensor refuses turns into "RANGE=?", whose answer selects the sensor's
// current range. Item i is the sensor's range i, so a choice sends "RANGE=" and the item's index.
class TfmR957 : public TfmCalibratedSensor {
    Q_OBJECT
public:
    explicit TfmR957(IMainServices* mainServices, QWidget* parent = nullptr);

    // The calibrated Init, then the range enumeration. It ends once an item is selected, after the
    // first "RANGE=?" (whether or not it selected one) and at the latest after kMaxRanges
    // requests; the combo keeps what was gathered.
    void Init() override;
    void OnStart() override;
    void OnStop() override;
    // A refused or empty answer to "MINMAX " while no range is selected ends the list quietly and asks the
    // sensor's range; everything else goes to the framework.
    void OnAnswer(const QByteArray& Request, const QByteArray& Answer, bool ShowErrors) override;

    // The most "MINMAX" requests of one enumeration.
    static constexpr int kMaxRanges = 64;

    QComboBox* cbRange = nullptr;

protected:
    // "MINMAX i" while no range is selected: one item, the text before the answer's first ','
    // and at most 39 characters after it, joined by "..".
    virtual void OnMinMax(const QByteArray& Request, const QByteArray& Answer, bool& Handled);

private:
    bool FRangeAsked = false;
};
