#pragma once
#include "sensors/decimal/N757FM.h"

// The combined accelerometer and gyroscope (N777, N779): everything the accelerometer window does
// for channels 0-2 and 15, plus the angular rates about X, Y and Z (channels 3-5) as deviation
// lines on the right axis and, for each, the angle integrated from the rate with a dead band whose
// limits the sensor reports ("GYRO_THRESHOLD", "GYRO_NOISE"). A click writes each curve's value at
// the moving marker into its legend; the export writes all curves side by side.
class TfmN777 : public TfmN757 {
    Q_OBJECT
public:
    explicit TfmN777(IMainServices* mainServices, QWidget* parent = nullptr);

    void Init() override;
    void OnStart() override;
    void AddValues(std::vector<double>& Values, int Channel, int Flag) override;
    void ExportData(QStringList& Lines) override;
    void Plot0MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, QPoint Pos) override;

    // One sample of the angle: held at Theta while the rate is small and steady (|W1 - W0| <=
    // Noise, |W1| <= Threshold) unless the sensor sends raw ADC codes, else one trapezoid step
    // over the period T.
    static double NextAngle(double Theta, double W0, double W1, double T, double Noise, double Threshold,
                            bool AdcMode);
    // A legend as the export's header writes it: cut before its first "=" when a name stands
    // before it ("w=1" is "w"); a legend that starts with "=" is written whole.
    static QString LegendName(const QString& Legend);

    chart::Series* Line_0 = nullptr;
    chart::Series* Line_1 = nullptr;
    chart::Series* Line_2 = nullptr;
    chart::Series* IntLine0 = nullptr;
    chart::Series* IntLine1 = nullptr;
    chart::Series* IntLine2 = nullptr;

    double GyroThreshold() const { return FGyroThreshold; }
    double GyroNoise() const { return FGyroNoise; }

protected:
    virtual void OnGetGyroThreshold(const QByteArray& Request, const QByteArray& Answer, bool& Handled);
    virtual void OnGetGyroNoise(const QByteArray& Request, const QByteArray& Answer, bool& Handled);
    virtual void OnGyroThreshold(const QByteArray& Request, const QByteArray& Answer, bool& Handled);
    virtual void OnGyroNoise(const QByteArray& Request, const QByteArray& Answer, bool& Handled);

    double FGyroThreshold = 1.0; // rate limit of the dead band
    double FGyroNoise = 0.5;     // step limit of the dead band
    double FRightMinY = -180.0;  // the right axis' range at each start
    double FRightMaxY = 180.0;

private:
    // Answers to the two queries: the parameter dialog's when one is open, else the limit's.
    void ReadLimitAnswer(double& Limit, const QByteArray& Request, const QByteArray& Answer, bool& Handled);
    // A setting the window sent, "KEY=value": the value becomes the limit when it reads.
    static void ReadLimitSetting(double& Limit, const QByteArray& Request, bool& Handled);
    std::vector<chart::Series*> Added() const { return {Line_0, Line_1, Line_2, IntLine0, IntLine1, IntLine2}; }
};
