/*
 * Builds a window with two stacked charts and drives the edit of a calibration table. The base
 * class sets up channel 0, and the constructor adds channel 1 and puts both plots in a splitter.
 * The calibrate action calls ChooseAndEdit, which asks for channel, table and electrode, keeps
 * channel and electrode in fields and then calls EditTable. Those fields are how the choice
 * reaches the OPEN request, so they must be set before EditTable runs.
 */
#include "sensors/decimal/V957FM.h"
#include "platform/chart/Plot.h"
#include "sensors/decimal/V957_ChooseFM.h"
#include "services/UiPrompts.h"
#include "windows/SensorWindowRegistry.h"

#include <QGroupBox>
#include <algorithm>
#include <QSplitter>
#include <QVBoxLayout>

namespace {
// Constructing this object during static initialization hands over the key and the factory, so
// nothing else in this code has to name the class.
const tSensorWindowRegistration registration("TfmV957", [](IMainServices* main) {
    return std::make_unique<TfmV957>(main);
});
} // namespace

QStringList TfmV957::Quantities()
{
    return {QStringLiteral("Напряжение"),
            QStringLiteral("Показатель активности N"),
            QStringLiteral("Показатель активности Pb"),
            QStringLiteral("Показатель активности Ca"),
            QStringLiteral("Показатель активности F"),
            QStringLiteral("Показатель активности Cu"),
            QStringLiteral("Активность N"),
            QStringLiteral("Активность Pb"),
            QStringLiteral("Активность Ca"),
            QStringLiteral("Активность F"),
            QStringLiteral("Активность Cu")};
}

QStringList TfmV957::Electrodes()
{
    return {QStringLiteral("N"), QStringLiteral("Pb"), QStringLiteral("Ca"), QStringLiteral("F"), QStringLiteral("Cu")};
}

// The channel goes out counted from 0 but the electrode counted from 1: channel 1, table 'U',
// electrode 0 gives "OPEN=1,U,1".
QByteArray TfmV957::OpenRequest(int Channel, char Table, int Electrode)
{
    return "OPEN=" + QByteArray::number(Channel) + ',' + Table + ',' + QByteArray::number(Electrode + 1);
}

TfmV957::TfmV957(IMainServices* mainServices, QWidget* parent) : TfmV957(Quantities(), mainServices, parent) {}

TfmV957::TfmV957(const QStringList& Quantities, IMainServices* mainServices, QWidget* parent)
    : TfmIonMDI({0, Quantities, 0, QStringLiteral("Канал 1:"), Qt::red},
                [this] {
                    tCalibrationDialect dialect;
                    // The lambda reads both fields when it is called, not here. They get their
                    // initial values only after the base constructor returns, so it must not be
                    // called before then.
                    dialect.OpenRequest = [this](char Table) { return OpenRequest(FEditChannel, Table, FElectrode); };
                    return dialect;
                }(),
                mainServices, parent)
{
    setObjectName(QStringLiteral("fmV957"));
    tIonChannel& second = AddChannel({1, Quantities, 0, QStringLiteral("Канал 2:"), Qt::blue},
                                     {FMinY1, FMaxY1, FCaption1, FUnits1});
    Plot1 = second.Plot;
    Line1 = second.Line;
    LineMarker1 = second.LineMarker;
    StaticMarker1 = second.StaticMarker;

    slV = new QSplitter(Qt::Vertical, this);
    slV->setObjectName(QStringLiteral("slV"));
    slV->setChildrenCollapsible(false);
    slV->addWidget(Plot0);
    slV->addWidget(Plot1);
    ClientLayout()->addWidget(slV, 1);
}

void TfmV957::FormResize()
{
    // Side by side (a low window) the charts share the width evenly instead.
    if (slV && slV->orientation() == Qt::Vertical) {
        // With a height of 640 and a visible bar of 40, half is 300; a splitter 590 high is then
        // split into 300 and 290. A hidden bar takes no height.
        const int bar = cbMDI->isVisible() ? cbMDI->height() : 0;
        const int half = (height() - bar) / 2;
        const int total = slV->height();
        // Both parts must come out positive, so a window still too small keeps its present split.
        if (half > 0 && total > half)
            slV->setSizes({half, total - half});
    }
    TfmIonMDI::FormResize();
}

void TfmV957::acToolsCalibrateExecute(QObject*)
{
    ChooseAndEdit(Electrodes(), 5);
}

void TfmV957::ChooseAndEdit(const QStringList& Electrodes, int Columns)
{
    int channel = 0;
    int table = 0;
    {
        // The inner scope destroys the dialog before EditTable starts, so the answers are copied
        // out first. Cancelling returns with the earlier channel and electrode unchanged.
        TfmV957_Choose choose(this, Electrodes, Columns);
        if (Prompts().ExecDialog(choose) != QDialog::Accepted)
            return;
        channel = TfmV957_Choose::ItemIndex(*choose.rgbChannel);
        table = TfmV957_Choose::ItemIndex(*choose.rgbTable);
        FElectrode = std::max(0, TfmV957_Choose::ItemIndex(*choose.rgbSensor));
    }
    // A group with nothing checked yields -1, which becomes channel 0 here; for the table, every
    // index but 1 means the base table 'B'.
    FEditChannel = std::clamp(channel, 0, int(Channels().Channels().size()) - 1);
    EditTable(FEditChannel, table == 1 ? 'U' : 'B');
}
