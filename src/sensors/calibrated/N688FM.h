#pragma once
#include "sensors/calibrated/N68xFM.h"

class QComboBox;

// The optical-density sensor N688 with three light sources, one chosen in cbLedType (the
// sensor's LED_SELECT): optical density up to 1.
class TfmN688 : public TfmN68X {
    Q_OBJECT
public:
    explicit TfmN688(IMainServices* mainServices, QWidget* parent = nullptr);

    // The N68X Init, then "LED_SELECT=?", whose answer chooses the source.
    void Init() override;
    void OnStart() override;
    void OnStop() override;

    // The user's choice: "LED_SELECT=" and the item's index (no answer).
    void cbLedTypeChange();

    QComboBox* cbLedType = nullptr;

private:
    // Every answer of a LED_SELECT request, the query's and the settings': a digit selects that
    // item (selecting sends nothing), a character that names no item leaves none selected, an
    // empty answer or the hub's acknowledgement of a setting changes nothing. Always handled.
    void OnLedSelect(const QByteArray& Request, const QByteArray& Answer, bool& Handled);
};
