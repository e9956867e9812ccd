#pragma once
#include "windows/DatChartMDIFM.h"

#include <memory>
#include <optional>
#include <vector>

class QToolButton;
class TfmJ857_Params;
class tAction;
class tLevelSwitch;

// The fast single-channel recorder J857, with two modes chosen by sbLevel ("Интегрирование"):
//
// - the oscillogram (button up): the sensor sends packets of raw 12-bit codes at a fast period,
//   free running or triggered with the level, edge and history of TfmJ857_Params; each complete
//   sweep of P codes replaces the curve, in relative units (code/4095 - 0.5) against ms;
// - the integrating mode (button down): one processed level per period, appended to a time chart
//   in seconds ("д Б"), with the framework's axis tools.
//
// P is the sweep length the sensor reported, kept as the dialog's lbePacketSize text. Without a
// positive integer there no block is processed: its codes are dropped (logged once a run) and the
// axis steps that need P leave the axis as it is.
//
// The axes follow the sensor's "LEVEL" answers (tLevelSwitch) and the button; X and Y limits
// apply to the chart only while integrating.
class TfmJ857V2 : public TfmDatChartMDI {
    Q_OBJECT
public:
    explicit TfmJ857V2(IMainServices* mainServices, QWidget* parent = nullptr);
    ~TfmJ857V2() override;

    void Init() override;
    void OnStart() override;
    void OnStop() override;
    void AddValues(std::vector<double>& Values, int Channel, int Flag) override;
    void ExportData(QStringList& Lines) override;
    void SetXRange(double Min, double Max) override;
    void SetYRange(double Min, double Max) override;

    // The sweep length P: the dialog's packet text as a positive integer, or none.
    std::optional<int> PacketSize() const;
    bool Integrating() const;
    TfmJ857_Params* Params() const { return FParams; }

    QToolButton* sbLevel = nullptr;
    QToolButton* tbToolsProperties = nullptr;
    chart::LineMarker* ZeroLine0 = nullptr;
    tAction* acToolsProperties = nullptr;

protected:
    void Cleanup() override;

    // Answer handlers of this window, in the order of its virtual slots.
    virtual void OnGetDirection(const QByteArray& Request, const QByteArray& Answer, bool& Handled);
    virtual void OnGetPacketSize(const QByteArray& Request, const QByteArray& Answer, bool& Handled);
    virtual void OnGetHistorySize(const QByteArray& Request, const QByteArray& Answer, bool& Handled);
    virtual void OnGetStartLevel(const QByteArray& Request, const QByteArray& Answer, bool& Handled);
    virtual void OnGetStartChannel(const QByteArray& Request, const QByteArray& Answer, bool& Handled);

    virtual void sbLevelClick();
    virtual void acToolsPropertiesExecute(QObject* Sender);
    void acToolsFreqExecute(QObject* Sender) override;
    virtual void bb0Click();

    // Codes of the oscillogram not drawn yet, oldest first.
    std::vector<double> FSamples;

private:
    // The axes as the button says: captions, X limits (the sweep's length outside the integrating
    // mode), the value range asked again, the axis tool bars, both axes set.
    void FollowLevel();
    // Outside the integrating mode: X from 0 to P · period in whole ms (when P is known).
    void SetSweepAxis();
    void SendProperties();
    // Codes into sweeps: only the newest complete sweep is drawn.
    void AddCodes(const std::vector<double>& Codes, int P);

    TfmJ857_Params* FParams = nullptr;
    std::unique_ptr<tLevelSwitch> FLevel;
    bool FDropLogged = false; // blocks dropped for want of P were logged in this run
};
