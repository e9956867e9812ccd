/*
 * Builds a stay-on-top chart window of tool bar, plot and status bar, with the plot's events
 * passed to methods of the window. Each accepted zoom puts the axis in the zoom history and a
 * double click takes one entry back per axis; ResetForRun unwinds the left and bottom axes and
 * hides the moment markers. Moments are picked by mouse and snap to points of a curve. The table
 * and picture exports both ask for a path and write nothing when none is given.
 */
#include "scenarios/PreProcessFM.h"

#include "platform/Exception.h"
#include "platform/TextFile.h"
#include "platform/chart/Axis.h"
#include "platform/chart/LineMarker.h"
#include "platform/chart/Plot.h"
#include "platform/chart/PlotOrder.h"
#include "platform/Guard.h"
#include "platform/chart/Series.h"
#include "services/Paths.h"
#include "services/UiPrompts.h"
#include "windows/BitmapFile.h"
#include "windows/MarkerReadout.h"

#include <QCloseEvent>
#include <QPainter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

TfmPreProcess::TfmPreProcess(IMainServices* mainServices, QWidget* owner)
    : QWidget(owner, Qt::Window | Qt::WindowStaysOnTopHint), FMain(mainServices)
{
    setObjectName(QStringLiteral("fmPreProcess"));
    setWindowTitle(QStringLiteral("Зависимость"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Widgets made with this window as parent are deleted by Qt together with it, so the plain
    // pointers need no cleanup.
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setIconSize(QSize(16, 16));
    layout->addWidget(ToolBar1);

    Plot0 = new chart::Plot(this);
    Plot0->setObjectName(QStringLiteral("Plot0"));
    Plot0->setZoomShiftKeys(Qt::AltModifier);
    Plot0->setAutoFillBackground(true);
    layout->addWidget(Plot0, 1);
    Plot0->setOnAxisZoom([this](chart::Axis& axis, double newMin, double newMax, bool& canZoom) {
        Plot0AxisZoom(axis, newMin, newMax, canZoom);
    });
    Plot0->setOnDoubleClick([this] { Plot0DblClick(); });
    Plot0->setOnDrawEnd([this](QPainter& painter, QRect field) { Plot0FieldDraw(painter, field); });
    Plot0->setOnMouseUp([this](Qt::MouseButton button, Qt::KeyboardModifiers, QPoint pos) {
        Plot0MouseUp(button, pos);
    });

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    layout->addWidget(StatusBar1);
}

TfmPreProcess::~TfmPreProcess() = default;

QList<chart::Plot*> TfmPreProcess::Plots() const { return chart::PlotsInCreationOrder(*this); }

void TfmPreProcess::OnStart()
{
    // Forgets the saved limits without applying them, so a ResetForRun that is to undo zooms has
    // to come before this.
    FZoomHistory.Clear();
}

void TfmPreProcess::PushAxisLimits(chart::Axis* Axis)
{
    FZoomHistory.Push(Axis);
}

void TfmPreProcess::PopAxisLimits(chart::Axis* Axis)
{
    FZoomHistory.Pop(Axis);
}

void TfmPreProcess::Plot0AxisZoom(chart::Axis& Axis, double, double, bool& CanZoom)
{
    // A refused zoom must leave no entry, or the next double click would pop limits for a zoom
    // that never happened.
    if (CanZoom)
        PushAxisLimits(&Axis);
}

void TfmPreProcess::Plot0DblClick()
{
    // Zooms are recorded axis by axis, so undoing one means popping each of the four.
    for (chart::Axis* axis : {&Plot0->leftAxis(), &Plot0->bottomAxis(), &Plot0->rightAxis(), &Plot0->topAxis()})
        PopAxisLimits(axis);
}

void TfmPreProcess::Plot0FieldDraw(QPainter& Painter, const QRect& Field)
{
    DrawLegendBox(*Plot0, Painter, Field, FLegend);
}

void TfmPreProcess::tbExportPictureClick()
{
    const std::optional<QString> path = Prompts().SaveFile(BitmapSaveOptions());
    if (!path)
        return;
    // The client area as it is drawn now, pending chart changes included.
    Plot0->replotNow();
    // grab() renders the whole window, tool bar and status bar as well as the chart.
    const QImage picture = grab().toImage();
    SaveBitmapFile(*path, picture, QStringLiteral("Не удалось создать изображение окна."));
}

void TfmPreProcess::SaveExportLines(const QStringList& Lines)
{
    const std::optional<QString> path = Prompts().SaveFile(TextSaveOptions());
    if (!path)
        return;
    // The lambda writes to p, the path it is handed, not to *path, which leaves the choice of the
    // target to WriteWholeFile.
    WriteWholeFile(*path, [&Lines](const QString& p) { WriteTextFile(p, Lines); });
}

void TfmPreProcess::SetUpAxis(chart::Axis& Axis, const QString& Caption, double Min, double Max, int Ticks, bool Grid)
{
    Axis.setCaption(Caption);
    Axis.setMinMax(Min, Max);
    Axis.setTickCount(Ticks);
    Axis.setLabelFormat(QStringLiteral("###0.##"));
    Axis.setGridVisible(Grid);
    // Width 0 makes the pen cosmetic: one pixel at any painter scale. With the grid off the old
    // pen stays.
    if (Grid)
        Axis.setGridPen(QPen(QColor(128, 128, 128), 0, Qt::DotLine));
}

void TfmPreProcess::AddExportButtons()
{
    tbExportTable = AddToolButton("tbExportTable", QStringLiteral("Экспортировать график в текстовый файл"),
                                  QStyle::SP_FileDialogDetailedView);
    tbExportPicture = AddToolButton("tbExportPicture",
                                    QStringLiteral("Экспортировать изображение в графический файл"),
                                    QStyle::SP_DialogSaveButton);
    connect(tbExportTable, &QToolButton::clicked, this, GuardedSlot([this](bool) { tbExportTableClick(); }));
    connect(tbExportPicture, &QToolButton::clicked, this, GuardedSlot([this](bool) { tbExportPictureClick(); }));
}

void TfmPreProcess::tbExportTableClick()
{
    SaveExportLines(ExportLines());
}

QToolButton* TfmPreProcess::AddToolButton(const char* Name, const QString& Hint, QStyle::StandardPixmap Icon)
{
    auto* button = new QToolButton(ToolBar1);
    button->setObjectName(QLatin1String(Name));
    button->setToolTip(Hint);
    button->setIcon(style()->standardIcon(Icon));
    button->setAutoRaise(true);
    ToolBar1->addWidget(button);
    return button;
}

chart::LineMarker* TfmPreProcess::AddMomentMarker(const char* Name, chart::MarkerRole Role, const QColor& Colour)
{
    chart::LineMarker& marker = Plot0->addMarker(QLatin1String(Name), chart::Orientation::Vertical, Role);
    marker.setPen(QPen(Colour, 2));
    // Drawn over the curve, and hidden until PickMoment gives it a place.
    marker.setDrawnAfterSeries(true);
    marker.setVisible(false);
    return &marker;
}

void TfmPreProcess::ResetForRun(chart::LineMarker& Moving, chart::LineMarker& Reference)
{
    for (chart::LineMarker* marker : {&Moving, &Reference}) {
        // The tag holds the index of the picked curve point, so it is reset along with the
        // position.
        marker->setTag(0);
        marker->setPosition(0);
        marker->setVisible(false);
    }
    FZoomHistory.PopAll(&Plot0->leftAxis());
    FZoomHistory.PopAll(&Plot0->bottomAxis());
    ShowNormalSize();
}

bool TfmPreProcess::PickMoment(Qt::MouseButton Button, const QPoint& Pos, const chart::Series& Curve,
                               chart::LineMarker& Moving, chart::LineMarker& Reference)
{
    if (Button != Qt::LeftButton && Button != Qt::RightButton)
        return false;
    // The pixel becomes a value on the bottom axis first, so the pick follows the current zoom and
    // snaps to a point of the curve.
    const std::optional<int> nearest = NearestIndex(Curve, Plot0->bottomAxis().valueAtPixel(Pos.x()));
    // Before the first point there is no moment to pick.
    if (!nearest)
        return false;
    chart::LineMarker& marker = Button == Qt::LeftButton ? Moving : Reference;
    marker.setPosition(Curve.x(*nearest));
    marker.setTag(*nearest);
    marker.setVisible(true);
    // A right click shows the moving marker too, at its last position, or at 0 after ResetForRun,
    // so the reference is not seen alone.
    Moving.setVisible(true);
    return true;
}

void TfmPreProcess::SetPlotInteraction(bool On)
{
    Plot0->setZoom(On ? chart::ZoomPan::Both : chart::ZoomPan::None);
    Plot0->setPan(On ? chart::ZoomPan::Both : chart::ZoomPan::None);
}

void TfmPreProcess::ShowNormalSize()
{
    // Only these two flags are cleared; others, such as full screen, stay.
    if (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized))
        setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
}

void TfmPreProcess::PlaceOnOwner(int Width, int Height)
{
    resize(Width, Height);
    // The offset uses the requested size: an owner centred at (500, 400) and a window of 300 by
    // 200 give (350, 300). Without an owner only the size changes.
    if (const QWidget* owner = parentWidget())
        move(owner->frameGeometry().center() - QPoint(Width / 2, Height / 2));
}

void TfmPreProcess::Plot0MouseUp(Qt::MouseButton, const QPoint&) {}

void TfmPreProcess::closeEvent(QCloseEvent* event)
{
    // The main window keeps its dependency window for the next run: closing only hides it.
    event->ignore();
    hide();
}
