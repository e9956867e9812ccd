/*
 * Adds angular rates and integrated angles to the inherited accelerometer window. Blocks for
 * channels 3 to 5 arrive in AddValues, which appends each rate to its curve and extends the
 * matching angle curve through NextAngle. The two limits NextAngle needs start at defaults and are
 * replaced by the answers to the queries Init sends or by settings that pass through. The tag of
 * LineMarker0 carries the newest sample's index from AddValues to Plot0MouseUp, which reads the
 * curves there. Each run starts by emptying the added curves, since both time and angle are
 * rebuilt from their point counts.
 */
#include "sensors/decimal/N777FM.h"
#include "platform/Action.h"
#include "platform/chart/LineMarker.h"
#include "platform/chart/Plot.h"
#include "platform/chart/Series.h"
#include "services/FormatFloat.h"
#include "services/Numbers.h"
#include "windows/SensorWindowRegistry.h"

#include <QComboBox>
#include <algorithm>
#include <array>
#include <cmath>

namespace {
// The constructor of this namespace-scope object does the registering, so no function here calls
// it. The lambda builds a window only when the registry runs it.
const tSensorWindowRegistration registration("TfmN777", [](IMainServices* main) {
    return std::make_unique<TfmN777>(main);
});

constexpr int AdcItem = 1; // cbMode's "АЦП"
} // namespace

TfmN777::TfmN777(IMainServices* mainServices, QWidget* parent) : TfmN757(mainServices, parent)
{
    chart::Axis& right = Plot0->rightAxis();
    right.setCaption(QStringLiteral("Отклонение"));
    right.setMinMax(FRightMinY, FRightMaxY);
    right.setVisible(true);
    Plot0->leftAxis().setMinMax(-160, 160);
    // The plot holds the series and the lambda hands back its address, so the pointer stays good
    // after the lambda returns.
    const auto addLine = [this](const char* name, const char* legend, const QColor& colour, int width) {
        chart::Series& s = Plot0->addSeries(QLatin1String(name));
        s.setYAxis(chart::AxisId::Right);
        s.setPen(QPen(colour, width, Qt::DotLine));
        s.setPointsVisible(false);
        s.setLegend(QString::fromUtf8(legend));
        return &s;
    };
    Line_0 = addLine("Line_0", "Отклонение X", Qt::red, 1);
    Line_1 = addLine("Line_1", "Отклонение Y", QColor(0, 255, 0), 1);
    Line_2 = addLine("Line_2", "Отклонение Z", Qt::blue, 1);
    IntLine0 = addLine("IntLine0", "Угол X", QColor(128, 0, 0), 2);
    IntLine1 = addLine("IntLine1", "Угол Y", QColor(0, 128, 0), 2);
    IntLine2 = addLine("IntLine2", "Угол Z", QColor(0, 0, 128), 2);

    // A value beyond a Y limit makes that end of the axis automatic instead of moving the range.
    acFixMinY->setChecked(true);
    acFixMaxY->setChecked(true);
    FFixMinY = true;
    FFixMaxY = true;

    // Queries are matched whole and settings by their beginning, because a setting carries its
    // value after the key.
    RegisterExact("GYRO_THRESHOLD=?", &TfmN777::OnGetGyroThreshold);
    RegisterExact("GYRO_NOISE=?", &TfmN777::OnGetGyroNoise);
    RegisterPrefix("GYRO_THRESHOLD", &TfmN777::OnGyroThreshold);
    RegisterPrefix("GYRO_NOISE", &TfmN777::OnGyroNoise);
}

void TfmN777::Init()
{
    TfmN757::Init();
    SendCommand("GYRO_THRESHOLD=?", 39);
    SendCommand("GYRO_NOISE=?", 39);
}

void TfmN777::ReadLimitAnswer(double& Limit, const QByteArray& Request, const QByteArray& Answer, bool& Handled)
{
    // An open dialog has first claim on the answer; the limit then keeps its present value.
    OnGetParamValue(Request, Answer, Handled);
    if (Handled)
        return; // the open parameter dialog took it
    double value = 0;
    // Text that does not read as a number leaves both Limit and Handled untouched, so the dead
    // band goes on with the last good value.
    if (TryStrToFloatEx(QString::fromLatin1(Answer).trimmed(), value)) {
        Limit = value;
        Handled = true;
    }
}

void TfmN777::ReadLimitSetting(double& Limit, const QByteArray& Request, bool& Handled)
{
    const int eq = Request.indexOf('=');
    if (eq < 0)
        return;
    double value = 0;
    // For "GYRO_NOISE=0.25" the "=" is at index 10 and the text from index 11, "0.25", is parsed.
    // At most 255 bytes are taken.
    if (TryStrToFloatEx(QString::fromLatin1(Request.mid(eq + 1, 255)).trimmed(), value)) {
        Limit = value;
        Handled = true;
    }
}

void TfmN777::OnGetGyroThreshold(const QByteArray& Request, const QByteArray& Answer, bool& Handled)
{
    ReadLimitAnswer(FGyroThreshold, Request, Answer, Handled);
}

void TfmN777::OnGetGyroNoise(const QByteArray& Request, const QByteArray& Answer, bool& Handled)
{
    ReadLimitAnswer(FGyroNoise, Request, Answer, Handled);
}

void TfmN777::OnGyroThreshold(const QByteArray& Request, const QByteArray&, bool& Handled)
{
    ReadLimitSetting(FGyroThreshold, Request, Handled);
}

void TfmN777::OnGyroNoise(const QByteArray& Request, const QByteArray&, bool& Handled)
{
    ReadLimitSetting(FGyroNoise, Request, Handled);
}

void TfmN777::OnStart()
{
    TfmN757::OnStart();
    // AddValues derives a sample's time from the number of points present, so an uncleared curve
    // would continue the old run's time and angle.
    for (chart::Series* s : Added())
        s->clear();
    // All six added curves share the right axis, so resetting it through Line_0 covers them and
    // undoes the scaling of the previous run.
    Line_0->yAxis().setMinMax(FRightMinY, FRightMaxY);
}

double TfmN777::NextAngle(double Theta, double W0, double W1, double T, double Noise, double Threshold, bool AdcMode)
{
    // Both limits are inclusive and both must hold. With Noise 0.5 and Threshold 1, rates 0.6 then
    // 0.9 hold the angle; 0.2 then 0.9 integrate, because the step of 0.7 is too large.
    if (std::abs(W1 - W0) <= Noise && std::abs(W1) <= Threshold && !AdcMode)
        return Theta;
    // Rates 10 then 20 over T = 0.01 add 0.01 · 30 · 0.5 = 0.15.
    return Theta + T * (W1 + W0) * 0.5;
}

void TfmN777::AddValues(std::vector<double>& Values, int Channel, int Flag)
{
    // This test also keeps the array index below within 0 to 2.
    if (Channel < 3 || Channel > 5) {
        TfmN757::AddValues(Values, Channel, Flag);
        return;
    }
    chart::Series* rate = std::array{Line_0, Line_1, Line_2}[size_t(Channel - 3)];
    chart::Series* angle = std::array{IntLine0, IntLine1, IntLine2}[size_t(Channel - 3)];
    // Microseconds to seconds: a period of 20000 gives 0.02.
    const double t = FFreq * 0.001 * 0.001;
    const bool adc = cbMode->currentIndex() == AdcItem;
    for (double v : Values) {
        // The count is taken before the point is added, so the first sample lies at time 0.
        rate->addXY(rate->count() * t, v);
        const int n = rate->count();
        // The first rate has no predecessor to integrate from, so it only seeds the angle with 0.
        // Each later rate adds one angle point, which keeps the two curves equally long.
        if (n == 1 && angle->count() == 0) {
            angle->addXY(0, 0);
        } else if (n >= 2 && angle->count() >= 1) {
            const int m = angle->count();
            angle->addXY(m * t, NextAngle(angle->y(m - 1), rate->y(n - 2), rate->y(n - 1), t, FGyroNoise,
                                          FGyroThreshold, adc));
        }
        // The three rate channels share this marker, so the tag follows whichever channel was
        // handled last.
        LineMarker0->setTag(n - 1);
    }
    // An empty first block leaves no last point to scale by.
    if (rate->count() > 0) {
        const int last = rate->count() - 1;
        AutoScaleX(rate, rate->x(last));
        AutoScaleY(rate, rate->y(last));
    }
}

void TfmN777::Plot0MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, QPoint Pos)
{
    // The inherited step comes first so that the tag is read after it has dealt with the click.
    TfmN757::Plot0MouseUp(Button, Shift, Pos);
    const int at = LineMarker0->tag();
    if (at < 0)
        return;
    for (const auto& s : Plot0->seriesList()) {
        // A curve shorter than the marker's index has no value there and keeps its old legend.
        if (s->kind() == chart::SeriesKind::Bars || at >= s->count())
            continue;
        QString legend = s->legend();
        // The previous reading is cut off first; otherwise "Угол X=1" would grow to "Угол X=1=2"
        // at the next click.
        const int eq = legend.indexOf(QLatin1Char('='));
        if (eq >= 0)
            legend.truncate(eq);
        s->setLegend(legend + QLatin1Char('=') + FormatFloat(FFormatY, s->y(at)));
    }
    Plot0->update();
}

QString TfmN777::LegendName(const QString& Legend)
{
    const int eq = Legend.indexOf(QLatin1Char('='));
    return eq >= 1 ? Legend.left(eq) : Legend;
}

void TfmN777::ExportData(QStringList& Lines)
{
    // The parameter hides the method of the same name, hence the explicit this.
    const std::vector<chart::Series*> base = this->Lines();
    std::vector<chart::Series*> shown;
    QString header = QStringLiteral("t, с\t");
    for (size_t i = 0; i < base.size(); ++i)
        if (base[i]->shown()) {
            shown.push_back(base[i]);
            // ExportHeaders is read by the curve's index in Lines(), so the two must keep the same
            // order.
            header += Form().ExportHeaders[i];
        }
    for (chart::Series* s : Added())
        if (s->shown()) {
            shown.push_back(s);
            header += LegendName(s->legend()) + QLatin1Char('\t');
        }
    Lines.append(header);
    // The shortest curve sets the row count, hidden ones included, so y(i) exists for every
    // column. Counts of 100 for the accelerations and 98 for one rate give 98 rows; one empty
    // curve leaves the header alone.
    int rows = std::min({Line0->count(), Line1->count(), Line2->count()});
    for (chart::Series* s : Added())
        rows = std::min(rows, s->count());
    for (int i = 0; i < rows; ++i) {
        QString row = FormatFloat(FFormatX, Line0->x(i)) + QLatin1Char('\t');
        for (const chart::Series* s : shown)
            row += FormatFloat(FFormatY, s->y(i)) + QLatin1Char('\t');
        Lines.append(row);
    }
}
