/*
 * Plots measured B against r, one curve per run, and lets the user read off, drop and export the
 * curves. OnStart asks for Z and points Line0 at the run's curve; SetX and SetY then deliver the
 * halves of a point, which AddPointIfReady joins and adds to Line0. The plot's series list is the
 * record of the curves, its last entry being the current one, so code that removes a series must
 * also move Line0. Colours circulate: OnStart takes one from the front of FColors, and removing a
 * curve returns its colour to the back.
 */
#include "scenarios/BxFM.h"

#include "platform/Exception.h"
#include "platform/Guard.h"
#include "platform/chart/Axis.h"
#include "platform/chart/LineMarker.h"
#include "platform/chart/Plot.h"
#include "platform/chart/Series.h"
#include "services/FormatFloat.h"
#include "services/Numbers.h"
#include "services/StringTable.h"
#include "services/UiPrompts.h"

#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

namespace {

// The curves' colours after the form's red one, in the order they are given out.
const QColor kCurveColours[] = {
    QColor(0, 255, 0),   // lime
    QColor(0, 0, 255),   // blue
    QColor(255, 0, 255), // fuchsia
    QColor(0, 255, 255), // aqua
    QColor(255, 255, 0), // yellow
    QColor(128, 0, 128), // purple
    QColor(0, 128, 0),   // green
    QColor(128, 0, 0),   // maroon
    QColor(128, 128, 0), // olive
};

void StyleCurve(chart::Series& curve, const QColor& colour)
{
    curve.setPen(QPen(colour, 2));
    curve.setLineVisible(true);
    curve.setPointPen(QPen(colour));
    curve.setPointBrush(QBrush(colour));
    curve.setPointsVisible(false);
}

} // namespace

TfmBX::TfmBX(IMainServices* mainServices, QWidget* owner) : TfmPreProcess(mainServices, owner)
{
    setObjectName(QStringLiteral("fmBX"));
    setWindowTitle(QStringLiteral("Индукция магнитного поля"));
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(8);
    setFont(f);
    // Nine colours, with the red given to Line0 below, make the ceiling of ten curves.
    FColors.assign(std::begin(kCurveColours), std::end(kCurveColours));
    SetLegendCorner(tLegendCorner::BottomLeft);

    SetUpAxis(Plot0->leftAxis(), QStringLiteral("B, мТл"), -5, 5, 11, true);
    SetUpAxis(Plot0->bottomAxis(), QStringLiteral("r, мм"), 0, 200, 11, true);
    for (chart::Axis* axis : {&Plot0->rightAxis(), &Plot0->topAxis()})
        axis->setLabelFormat(QStringLiteral("###0.##"));

    // r is not monotonic (the sensor moves back and forth): the curves keep the order of arrival.
    Line0 = &Plot0->addSeries(QStringLiteral("Line0"), chart::SeriesKind::Ordered);
    StyleCurve(*Line0, Qt::red);
    pV = &Plot0->addMarker(QStringLiteral("pV"), chart::Orientation::Vertical, chart::MarkerRole::Moving);
    pH = &Plot0->addMarker(QStringLiteral("pH"), chart::Orientation::Horizontal, chart::MarkerRole::LevelMoving);
    for (chart::LineMarker* marker : {pV, pH}) {
        marker->setPen(QPen(Qt::black, 2));
        marker->setDrawnAfterSeries(true);
        // Shown by the first left click in Plot0MouseUp, which also gives them a position.
        marker->setVisible(false);
    }

    tbDropLine = AddToolButton("tbDropLine", QStringLiteral("Удалить последнюю кривую"), QStyle::SP_DialogDiscardButton);
    tbClearLines = AddToolButton("tbClearLines", QStringLiteral("Удалить все кривые"), QStyle::SP_TrashIcon);
    ToolBar1->addSeparator();
    AddExportButtons();
    connect(tbDropLine, &QToolButton::clicked, this, GuardedSlot([this](bool) { tbDropLineClick(); }));
    connect(tbClearLines, &QToolButton::clicked, this, GuardedSlot([this](bool) { tbClearLinesClick(); }));

    PlaceOnOwner(611, 451);
}

chart::Series* TfmBX::LastCurve() const
{
    const auto& all = Plot0->seriesList();
    return all.empty() ? nullptr : all.back().get();
}

// The counter does not go back when a curve is dropped, so a name is not given twice: drop Line1
// and the next curve is Line2.
chart::Series& TfmBX::AddCurve(const QColor& Colour)
{
    chart::Series& curve =
        Plot0->addSeries(QStringLiteral("Line%1").arg(FCurvesMade++), chart::SeriesKind::Ordered);
    StyleCurve(curve, Colour);
    return curve;
}

void TfmBX::OnStart()
{
    QString text = FormatFloat(QStringLiteral("0"), FZ);
    bool entered = false;
    for (;;) {
        const std::optional<QString> answer =
            Prompts().InputBox(QStringLiteral("Ввод данных"), QStringLiteral("Введите Z-координату датчика:"), text);
        // Cancel skips only the choice of a curve: the run still starts below, and its points join
        // those already in Line0.
        if (!answer)
            break;
        double z = 0;
        if (TryStrToFloatEx(*answer, z)) {
            FZ = z;
            entered = true;
            break;
        }
        Prompts().Warning(LoadStr(1010));
        text = *answer;
    }

    if (entered) {
        chart::Series* last = LastCurve();
        // A last curve without points is used again, so starting twice without measuring costs no
        // colour.
        const bool needNew = !last || last->count() > 0;
        // Raised before anything changed, so the window stays as it was between runs.
        if (needNew && FColors.empty())
            throw Exception(QStringLiteral("Слишком много кривых на графике.\r\n"
                                           "Для запуска измерений удалите одну или несколько кривых."));
        if (needNew) {
            // The colour is passed by reference to the deque's front, so it may be popped only
            // after AddCurve has used it.
            Line0 = &AddCurve(FColors.front());
            FColors.pop_front();
        } else {
            Line0 = last;
        }
        // ExportLines cuts off the two characters "Z=" to get the number back, so the prefix must
        // keep that length.
        Line0->setLegend(QStringLiteral("Z=") + FormatFloat(QStringLiteral("0.0"), FZ));
    }

    TfmPreProcess::OnStart();
    Plot0->leftAxis().setMinMax(-5, 5);
    Plot0->bottomAxis().setMinMax(0, 200);
    SetPlotInteraction(false);
    // Dropping a curve during a run could remove the one Line0 is filling.
    SetToolsEnabled(false);
    // Forgets a lone r or B from the previous run, which would otherwise pair with this run's
    // first value.
    FPending = 0;
    Plot0->replot();
}

void TfmBX::OnStop()
{
    SetPlotInteraction(true);
    SetToolsEnabled(true);
}

void TfmBX::SetToolsEnabled(bool On)
{
    for (QToolButton* button : {tbDropLine, tbClearLines, tbExportTable, tbExportPicture})
        button->setEnabled(On);
}

bool TfmBX::SetX(double X)
{
    FX = X;
    FPending |= 1;
    AddPointIfReady();
    return true;
}

bool TfmBX::SetY(double Y)
{
    FY = Y;
    FPending |= 2;
    AddPointIfReady();
    return true;
}

void TfmBX::AddPointIfReady()
{
    // 3 is both bits, 1 for r and 2 for B. A repeated half overwrites the earlier one: r = 10, r =
    // 12, B = 3 adds (12, 3).
    if (FPending != 3 || !Line0)
        return;
    Line0->addXY(FX, FY);
    FPending = 0;
}

void TfmBX::Plot0MouseUp(Qt::MouseButton Button, const QPoint& Pos)
{
    if (Button != Qt::LeftButton)
        return;
    const double r = Plot0->bottomAxis().valueAtPixel(Pos.x());
    const double b = Plot0->leftAxis().valueAtPixel(Pos.y());
    StatusBar1->showMessage(QStringLiteral("r, мм = ") + FormatFloat(QStringLiteral("0"), r)
                            + QStringLiteral("\tВ, мТл = ") + FormatFloat(QStringLiteral("0.00"), b));
    pV->setPosition(r);
    pV->setVisible(true);
    pH->setPosition(b);
    pH->setVisible(true);
}

// Works in two steps: a curve with points is emptied, and only an empty one is removed. The first
// curve is not removed, so Line0 still has a series to fill. With two filled curves, three clicks
// empty the second, remove it and empty the first.
void TfmBX::tbDropLineClick()
{
    chart::Series* last = LastCurve();
    if (!last)
        return;
    if (last->count() > 0) {
        last->setLegend(QString());
        last->clear();
    } else if (Plot0->seriesList().size() >= 2) {
        // Read before removeSeries, after which `last` must not be used.
        FColors.push_back(last->pen().color());
        Plot0->removeSeries(*last);
        Line0 = LastCurve();
    }
    Plot0->replot();
}

// Each extra curve takes at most two calls, one to empty it and one to remove it, so the loop
// ends; the final call empties the curve that stays.
void TfmBX::tbClearLinesClick()
{
    while (Plot0->seriesList().size() > 1)
        tbDropLineClick();
    tbDropLineClick();
}

QStringList TfmBX::ExportLines() const
{
    QStringList lines;
    QStringList headers;
    const auto& all = Plot0->seriesList();
    for (size_t i = 0; i < all.size(); ++i) {
        const QString n = QString::number(i);
        headers << QStringLiteral("Z") + n + QStringLiteral(", мм\tr") + n + QStringLiteral(", мм\tB") + n
                       + QStringLiteral(", мТл");
    }
    lines << headers.join(QLatin1Char('\t'));
    for (const auto& curve : all) {
        // "Z=5.0" gives "5.0"; a curve with no legend gives an empty cell.
        const QString z = curve->legend().mid(2);
        for (int j = 0; j < curve->count(); ++j) {
            const QString cell = z + QLatin1Char('\t') + FormatFloat(QStringLiteral("0.0"), curve->x(j))
                                 + QLatin1Char('\t') + FormatFloat(QStringLiteral("0.00"), curve->y(j));
            if (j + 1 < lines.size())
                lines[j + 1] += QLatin1Char('\t') + cell;
            else
                lines << cell;
        }
    }
    return lines;
}
