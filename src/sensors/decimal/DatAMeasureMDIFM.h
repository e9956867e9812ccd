#pragma once
#include "windows/DatChartMDIFM.h"

#include <QString>
#include <optional>

class QComboBox;
class QToolButton;
class tAction;
class tActionList;

// The conversion of an analog sensor behind the hub: the averaged linear signal x and the volume
// correction c (ml) give the value to plot.
using tHubConversion = double (*)(const double& x, const double& c);

double HubVolumeCubic(const double& x, const double& c);
double HubTemperatureScale(const double& x, const double& c);
double HubPressureScale(const double& x, const double& c);
double HubVolumeLinear(const double& x, const double& c);

// What a model code plots in the linear mode: the conversion, its value range, the Y format and
// the left axis's caption.
struct tHubQuantity {
    tHubConversion Convert = nullptr;
    double Min = 0;
    double Max = 0;
    QString FormatY;
    QString Caption;
};
// The quantity of a model code (exact comparison); nothing for a code without a conversion.
std::optional<tHubQuantity> HubQuantityOf(const QString& ModelCode);

// Analog sensors read through a channel of the hub (volume, temperature, pressure). The hub sends
// either the linear signal, which the window converts by the model's conversion, or raw ADC
// counts, which it plots as they come ("Линейная" / "АЦП"). The volume sensors take a correction
// that is subtracted from the points that follow. Otherwise the humidity window's behaviour, with
// markers that follow the other windows' markers.
class TfmDatAMeasureMDI : public TfmDatChartMDI {
    Q_OBJECT
public:
    explicit TfmDatAMeasureMDI(IMainServices* mainServices, QWidget* parent = nullptr);

    void Init() override;
    void AddValues(std::vector<double>& Values, int Channel, int Flag) override;
    void ExportData(QStringList& Lines) override;

    QComboBox* cbInterpol = nullptr;
    QToolButton* sbCorr = nullptr;
    tActionList* alCorrection = nullptr;
    tAction* acCalibrateCorrection = nullptr;

    double AdcRef() const { return FAdcRef; }
    double AdcDrop() const { return FAdcDrop; }
    double Correction() const { return FCorrection; }
    tHubConversion Conversion() const { return FConvert; }

protected:
    virtual void OnGetAdcRef(const QByteArray& Request, const QByteArray& Answer, bool& Handled);
    virtual void OnGetAdcDrop(const QByteArray& Request, const QByteArray& Answer, bool& Handled);
    void OnGetMinValue(const QByteArray& Request, const QByteArray& Answer, bool& Handled) override;
    void OnGetMaxValue(const QByteArray& Request, const QByteArray& Answer, bool& Handled) override;
    double GroupValue(double Mean) override;

    void acCalibrateCorrectionExecute(QObject* Sender);
    void acCalibrateCorrectionUpdate(tAction* Action);

private:
    bool Linear() const;
    // The range bound in the linear mode, else the answer read as a number.
    double RangeBound(double Linear, const char* Name, const QByteArray& Request, const QByteArray& Answer) const;

    double FAdcRef = 3.3;
    double FAdcDrop = 4096.0;
    double FCorrection = 0;
    double FValueMin = 0;
    double FValueMax = 0;
    tHubConversion FConvert = nullptr;
};
