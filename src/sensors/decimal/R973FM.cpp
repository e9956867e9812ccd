#include "sensors/decimal/R973FM.h"
#include "platform/Guard.h"
#include "services/LogFile.h"
#include "windows/DeviceText.h"
#include "windows/SensorWindowRegistry.h"

#include <QComboBox>

namespace {
const tSensorWindowRegistration registration("TfmR973", [](IMainServices* main) {
    return std::make_unique<TfmR973>(main);
});
} // namespace

TfmR973::TfmR973(IMainServices* mainServices, QWidget* parent) : TfmDatSensor(mainServices, parent)
{
    cbRange = new QComboBox(cbMDI);
    cbRange->setObjectName(QStringLiteral("cbRange"));
    cbRange->setEditable(false);
    cbRange->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    AddBand(cbRange);
    connect(cbRange, &QComboBox::activated, this, GuardedSlot([this](int) { cbRangeChange(); }));

    RegisterPrefix("RANGE", &TfmR973::OnRange);
    RegisterPrefix("MINMAX", &TfmR973::OnMinMax);
}

void TfmR973::Init()
{
    TfmDatSensor::Init();
    ListRanges();
}

bool TfmR973::Unselected() const
{
    return cbRange->currentIndex() == -1;
}

void TfmR973::ListRanges()
{
    // Each request is answered, and its handlers have run, before SendCommand returns: the loop
    // ends when an error answer has led to a selection or switched the list off. A pass that
    // changes nothing (no device, a refused relay, a failed "RANGE=?") would only repeat itself,
    // so it ends the list too, which then stays without a selection.
    for (int i = 0; i < MaxRanges && cbRange->isEnabled() && Unselected(); ++i) {
        const int listed = cbRange->count();
        SendCommand("MINMAX=" + QByteArray::number(i), 39);
        if (cbRange->count() == listed && cbRange->isEnabled() && Unselected()) {
            LogWrite(QStringLiteral("TfmR973::Init: range list ended at request %1").arg(i));
            break;
        }
    }
    // A sensor that described no range leaves nothing to choose.
    if (cbRange->count() == 0)
        cbRange->setEnabled(false);
}

QString TfmR973::RangeItem(const QByteArray& Answer)
{
    const QString text = DeviceText(Answer);
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    const QString low = comma < 0 ? QString() : text.left(comma);
    return low + QStringLiteral("..") + text.mid(comma + 1).left(39);
}

void TfmR973::OnMinMax(const QByteArray&, const QByteArray& Answer, bool&)
{
    if (!Unselected())
        return;
    cbRange->addItem(RangeItem(Answer));
    // A combo selects the first item it gets; the list is unselected until the sensor names its range.
    cbRange->setCurrentIndex(-1);
}

void TfmR973::OnRange(const QByteArray& Request, const QByteArray& Answer, bool& Handled)
{
    // Only the query names the active range: the acknowledgement of a switch may be a byte too.
    if (Request == "RANGE=?" && Answer.size() == 1) {
        const int b = static_cast<unsigned char>(Answer[0]);
        if (b < MaxRanges && b < cbRange->count()) {
            cbRange->setCurrentIndex(b);
        } else {
            cbRange->clear();
            cbRange->setEnabled(false);
        }
    }
    if (cbRange->isEnabled()) {
        SendCommand("MIN_VALUE=?", 39);
        SendCommand("MAX_VALUE=?", 39);
    }
    Handled = true;
}

void TfmR973::OnAnswer(const QByteArray& Request, const QByteArray& Answer, bool ShowErrors)
{
    if (!(Request.startsWith("MINMAX") && Unselected() && EndsItemList(Answer))) {
        TfmDatSensor::OnAnswer(Request, Answer, ShowErrors);
        return;
    }
    if (cbRange->count() > 0)
        SendCommand("RANGE=?", 1);
    else
        cbRange->setEnabled(false);
}

void TfmR973::cbRangeChange()
{
    SendCommand("RANGE=" + QByteArray::number(cbRange->currentIndex()), 0);
}

void TfmR973::OnStart()
{
    TfmDatSensor::OnStart();
    cbRange->setEnabled(false);
}

void TfmR973::OnStop()
{
    cbRange->setEnabled(cbRange->count() > 0);
    TfmDatSensor::OnStop();
}
