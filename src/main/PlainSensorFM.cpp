/*
 * Shows a sensor's decimal stream both as a graph and as one large number. Each data block is
 * decoded for the channel that OnStart resets to 0, its log lines are written, and its values go
 * to AddValues.
 */
#include "main/PlainSensorFM.h"

#include "services/FormatFloat.h"
#include "services/LogFile.h"
#include "windows/StreamDecoders.h"

#include <QLabel>
#include <QVBoxLayout>

TfmPlainSensor::TfmPlainSensor(IMainServices* mainServices, const QString& className, QWidget* parent)
    : TfmMeasureMDI(mainServices, parent), FClassName(className)
{
    lbValue = new QLabel(this);
    lbValue->setObjectName(QStringLiteral("lbValue"));
    lbValue->setAlignment(Qt::AlignCenter);
    QFont font = lbValue->font();
    // A QFont is sized in pixels or in points and the unused size reads -1, so the one in use is
    // doubled: 9 pt becomes 18 pt.
    if (font.pixelSize() > 0)
        font.setPixelSize(font.pixelSize() * 2);
    else
        font.setPointSizeF(font.pointSizeF() * 2);
    lbValue->setFont(font);
    lbValue->setText(QStringLiteral("—"));
    ClientLayout()->addWidget(lbValue, 1);
}

void TfmPlainSensor::OnStart()
{
    TfmMeasureMDI::OnStart();
    FChannel = 0;
    FCount = 0;
}

void TfmPlainSensor::ParseData(std::vector<unsigned char>& Data)
{
    const tDecodedBlock block = tDecimalStreamDecoder::Decode(Data.data(), Data.size(), FChannel);
    for (const QString& line : block.LogLines)
        LogWrite(line);
    // A block without values leaves the previous reading on display.
    if (block.Values.empty() || block.Values[0].empty())
        return;
    std::vector<double> values = block.Values[0];
    FCount += static_cast<int>(values.size());
    const double last = values.back();
    AddValues(values, 0, 0);
    lbValue->setText(FormatFloat(FFormatY, last) + QStringLiteral(" ") + FUnits);
}
