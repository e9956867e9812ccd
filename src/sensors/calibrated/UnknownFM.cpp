/*
 * Sets up the plain calibrated window: a neutral value axis, a time axis of 0..20, key-guarded
 * panning and zooming, a context menu and a progress bar. Only the constructor and the
 * registration live here; the measuring behaviour is inherited, and derived windows replace the
 * axis captions and ranges after this constructor has run.
 */
#include "sensors/calibrated/UnknownFM.h"
#include "platform/chart/Axis.h"
#include "platform/chart/Plot.h"
#include "windows/SensorWindowRegistry.h"

#include <QMenu>
#include <QProgressBar>
#include <QVBoxLayout>
#include <qcustomplot.h>

TfmUnknown::TfmUnknown(IMainServices* mainServices, QWidget* parent)
    : TfmCalibratedSensor(mainServices, parent)
{
    setObjectName(QStringLiteral("fmUnknown"));

    chart::Axis& left = Plot0->leftAxis();
    left.setCaption(QStringLiteral("Значение"));
    left.setTickCount(11);
    left.setMinMax(0, 100);
    Plot0->bottomAxis().setMinMax(0, 20);

    // A plain drag must not move the chart: panning needs Ctrl, zooming Alt. The run switches
    // both off and the stop on again; the keys stay.
    Plot0->setPan(chart::ZoomPan::Both);
    Plot0->setPanShiftKeys(Qt::ControlModifier);
    Plot0->setZoom(chart::ZoomPan::Both);
    Plot0->setZoomShiftKeys(Qt::AltModifier);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    QCustomPlot* plot = Plot0->customPlot();
    // With this policy the widget emits a signal instead of handling the menu request itself.
    plot->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(plot, &QWidget::customContextMenuRequested, this, [this, plot](const QPoint& at) {
        // The menu is created without entries, so a right click shows nothing until some code adds
        // an action.
        if (!PopupMenu1->actions().isEmpty())
            PopupMenu1->popup(plot->mapToGlobal(at));
    });

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->hide();
}

namespace {
const tSensorWindowRegistration registration("TfmUnknown", [](IMainServices* main) {
    return std::make_unique<TfmUnknown>(main);
});
} // namespace
