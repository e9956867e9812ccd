#include "windows/BinMeasureMDIFM.h"
#include "services/AppBus.h"
#include "services/LogFile.h"
#include "windows/SeriesRedrawLock.h"

TfmBinMeasureMDI::TfmBinMeasureMDI(IMainServices* mainServices, QWidget* parent) : TfmMeasureMDI(mainServices, parent)
{
    FFormatY = QStringLiteral("0");
}

void TfmBinMeasureMDI::ParseData(std::vector<unsigned char>& Data)
{
    tDecodedBlock block = tBitStreamDecoder::Decode(Data, DecoderOptions());
    for (const QString& line : block.LogLines)
        LogWrite(line);
    for (int i = 0; i < block.Disconnects; ++i)
        AppBus::Post(WM_SENSOR_DISCONNECTED, Tag(), 0);
    // Whatever the window's series do with the four channels, the block costs one replot.
    tSeriesRedrawLock lock(*this);
    // Only the lists the decoder made: the one-input mode returns channel 0 alone.
    for (int channel = static_cast<int>(block.Values.size()) - 1; channel >= 0; --channel)
        AddValues(block.Values[channel], channel, 0);
}
