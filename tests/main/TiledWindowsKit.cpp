#include "main/TiledWindowsKit.h"
#include "hubsim/ModelTables.h"
#include "main/SensorFactory.h"
#include "platform/WaitUntil.h"
#include "platform/chart/Axis.h"
#include "platform/chart/Plot.h"
#include "platform/chart/Series.h"
#include "support/UiHelpers.h"
#include "windows/MeasureMDIFM.h"
#include "windows/SensorWindowRegistry.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSplitter>
#include <QTabBar>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>
#include <qcustomplot.h>
#include <algorithm>
#include <cmath>
#include <set>

namespace tiled {

namespace {

// D657 opens its own window only behind a hub of another name; N065 without a point in its date.
// The multi-sensor device (ZZ57) opens the window of its active sensor, one of these classes.
const tSensor kSensors[] = {
    {"Q717", "TfmQ717"},   {"Q713", "TfmQ713"},     {"R756", "TfmR756"},        {"R757", "TfmR757"},
    {"R753", "TfmR753"},   {"D757", "TfmD757"},     {"W757", "TfmW757"},        {"V253", "TfmDatSensor"},
    {"R973", "TfmR973"},   {"V973", "TfmV9X3"},     {"Z973", "TfmZ973"},
    {"J057", "TfmJ057"},   {"L357", "TfmL357"},     {"V677", "TfmV6XX"},        {"N065", "TfmN065"},
    {"V333", "TfmV333"},   {"Z353", "TfmZ353"},     {"J857", "TfmJ857V2"},      {"Z357", "TfmZ357"},
    {"Z757", "TfmZ757"},   {"J657", "TfmJ657"},     {"R957", "TfmR957"},        {"Y757", "TfmY757"},
    {"FQ57", "TfmFQ57"},   {"D687", "TfmD687"},     {"D357", "TfmD357"},        {"G753", "TfmG753"},
    {"S357", "TfmS357"},   {"S957", "TfmS957"},     {"S857", "TfmS857"},        {"S853", "TfmS853"},
    {"Q657", "TfmQ657"},   {"R657", "TfmR657"},     {"H755", "TfmH755"},        {"G757", "TfmG757"},
    {"N757", "TfmN757"},   {"N756", "TfmN756"},     {"N777", "TfmN777"},        {"J757", "TfmJ757"},
    {"J357", "TfmJ357"},   {"V657", "TfmV657"},     {"V653", "TfmV653"},        {"R357", "TfmR357"},
    {"D957", "TfmD957"},   {"V957", "TfmV957"},     {"V997", "TfmV997"},        {"J853", "TfmJ853"},
    {"J833", "TfmJ833"},   {"O757", "TfmO757"},     {"E757", "TfmE757"},        {"Q053", "TfmQ053"},
    {"Q057", "TfmQ057"},   {"R057", "TfmR057"},     {"S977", "TfmS977"},        {"O753", "TfmV353"},
    {"D953", "TfmMagnetSensor"}, {"S353", "TfmDatAMeasureMDI"}, {"Q753", "TfmQ753"}, {"N687", "TfmN68X"},
    {"N688", "TfmN688"},   {"N682", "TfmN682"},     {"Q857", "TfmQ857"},        {"R077", "TfmR077"},
    {"X999", "TfmUnknown"}, {"D657", "TfmD657"},
};

// Widgets whose insides are Qt's own: checked as one control.
bool IsControl(const QWidget* w)
{
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QLineEdit*>(w) ||
           qobject_cast<const QLabel*>(w) || qobject_cast<const QAbstractScrollArea*>(w) ||
           qobject_cast<const QTabBar*>(w) || qobject_cast<const QSplitterHandle*>(w);
}

// Placed by its parent's layout (or a splitter): a widget outside one floats over the others on
// purpose (the marker button on the chart's corner, labels set in a status bar).
bool IsLaidOut(const QWidget* w)
{
    const QWidget* parent = w->parentWidget();
    if (qobject_cast<const QSplitter*>(parent) || qobject_cast<const QToolBar*>(parent))
        return true;
    return parent && parent->layout() && parent->layout()->indexOf(const_cast<QWidget*>(w)) >= 0;
}

QList<chart::Plot*> ShownPlots(QWidget* w)
{
    QList<chart::Plot*> plots;
    for (chart::Plot* plot : w->findChildren<chart::Plot*>())
        if (plot->isVisibleTo(w))
            plots << plot;
    return plots;
}

// The text a low chart shows for its bottom caption beside the tick labels, where it has one.
QString CaptionBesideTicks(const QCustomPlot& plot)
{
    for (int i = 0; i < plot.itemCount(); ++i)
        if (auto* text = qobject_cast<QCPItemText*>(plot.item(i));
            text && text->visible() && text->objectName() == QStringLiteral("veltranaCaptionBesideTicks"))
            return text->text();
    return QString();
}

// Whether the axis shows its caption whole, where it shows one.
bool CaptionCut(const chart::Axis& axis, const QCustomPlot& plot)
{
    if (!axis.visible() || axis.caption().isEmpty())
        return false;
    const QString shown = axis.qcpAxis()->label();
    if (shown == axis.caption())
        return false;
    return !(shown.isEmpty() && axis.id() == chart::AxisId::Bottom && CaptionBesideTicks(plot) == axis.caption());
}

// Chart edges this close stand in one column or row.
constexpr int kSameEdge = 4;

// How long the samples of the short run that fills the charts last.
constexpr int kRunMs = 6000;

} // namespace

std::span<const tSensor> Sensors()
{
    return kSensors;
}

QString Name(const QWidget* w)
{
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

QString Rect(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

QString Trace(const char* cls, const char* code, QSize client)
{
    return QStringLiteral("%1 (%2) at %3x%4").arg(QLatin1String(cls), QLatin1String(code)).arg(client.width()).arg(client.height());
}

void CollectFaults(QWidget* parent, const QString& path, QStringList& faults, int readableField)
{
    QList<QWidget*> shown;
    for (QObject* o : parent->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (w && !w->isWindow() && w->isVisibleTo(parent))
            shown << w;
    }
    for (QWidget* w : shown) {
        const QString name = path + u'/' + Name(w);
        if (!parent->rect().contains(w->geometry()))
            faults << QStringLiteral("%1 (%2) is cut by its parent (%3)").arg(name, Rect(w->geometry()), Rect(parent->rect()));
        if (auto* plot = qobject_cast<chart::Plot*>(w)) {
            plot->replotNow();
            const QRect field = plot->customPlot()->axisRect()->rect();
            if (field.height() < readableField || field.width() < readableField)
                faults << QStringLiteral("%1 (%2) has a plot area of %3x%4").arg(name, Rect(plot->geometry())).arg(field.width()).arg(field.height());
            continue;
        }
        if (IsControl(w)) {
            // What a layout leaves it at the least: a minimum of its own where it has one.
            QSize least = w->minimumSizeHint();
            if (w->minimumWidth() > 0)
                least.setWidth(w->minimumWidth());
            if (w->minimumHeight() > 0)
                least.setHeight(w->minimumHeight());
            const bool label = qobject_cast<QLabel*>(w) != nullptr;
            // A label may be narrower than its text where it elides; no control is lower than it needs.
            if (least.isValid() && (w->height() < least.height() || (!label && w->width() < least.width())))
                faults << QStringLiteral("%1 (%2) is squeezed below %3x%4").arg(name, Rect(w->geometry())).arg(least.width()).arg(least.height());
            continue;
        }
        CollectFaults(w, name, faults, readableField);
    }
    for (qsizetype i = 0; i < shown.size(); ++i)
        for (qsizetype j = i + 1; j < shown.size(); ++j)
            if (IsLaidOut(shown[i]) && IsLaidOut(shown[j]) && shown[i]->geometry().intersects(shown[j]->geometry()))
                faults << QStringLiteral("%1 (%2) and %3 (%4) overlap in %5")
                              .arg(Name(shown[i]), Rect(shown[i]->geometry()), Name(shown[j]), Rect(shown[j]->geometry()), path);
    if (auto* bar = qobject_cast<QToolBar*>(parent))
        if (QWidget* more = bar->findChild<QWidget*>(QStringLiteral("qt_toolbar_ext_button")); more && more->isVisibleTo(bar))
            faults << path + QStringLiteral(" hides buttons behind its extension arrow");
}

chart::Plot* FirstShownPlot(QWidget* w)
{
    const QList<chart::Plot*> plots = ShownPlots(w);
    return plots.isEmpty() ? nullptr : plots.first();
}

bool HasPoints(const TfmMeasureMDI* w)
{
    for (const chart::Plot* plot : w->findChildren<chart::Plot*>())
        for (const auto& series : plot->seriesList())
            if (series->count() > 2)
                return true;
    return false;
}

void Settle()
{
    for (int round = 0; round < 3; ++round) {
        FlushPostedEvents();
        QCoreApplication::processEvents();
    }
}

void ReadAtMarker(TfmMeasureMDI* w)
{
    if (chart::Plot* plot = FirstShownPlot(w)) {
        plot->replotNow();
        const QRect field = plot->fieldRect();
        QTest::mouseClick(plot->customPlot(), Qt::LeftButton, {}, field.center());
        FlushPostedEvents();
        QCoreApplication::processEvents();
        plot->replotNow();
        const QRect moved = plot->fieldRect();
        QTest::mouseClick(plot->customPlot(), Qt::LeftButton, {}, QPoint(moved.left() + moved.width() / 3, moved.center().y()));
    }
    Settle();
}

void ShowOnly(TfmMain& main, const std::vector<TfmMeasureMDI*>& shown)
{
    for (QMdiSubWindow* sub : main.ClientArea()->subWindowList()) {
        const bool keep = std::find(shown.begin(), shown.end(), sub->widget()) != shown.end();
        if (sub->isMaximized())
            sub->showNormal();
        sub->setVisible(keep);
    }
    QCoreApplication::processEvents();
}

tChartFigures ChartFiguresOf(QWidget* w)
{
    tChartFigures figures;
    bool first = true;
    const QWidget* bar = w->findChild<QWidget*>(QStringLiteral("cbMDI"), Qt::FindDirectChildrenOnly);
    for (chart::Plot* plot : ShownPlots(w)) {
        plot->replotNow();
        QRect field = plot->customPlot()->axisRect()->rect();
        // What a control bar standing over the chart leaves of its field is all the user sees.
        if (bar && bar->isVisibleTo(w) && field.height() > 0) {
            const int top = plot->customPlot()->mapTo(w, field.topLeft()).y();
            field.setTop(field.top() + std::clamp(bar->geometry().bottom() + 1 - top, 0, field.height()));
        }
        ++figures.Charts;
        if (first || std::min(field.width(), field.height()) < figures.Least()) {
            figures.Width = field.width();
            figures.Height = field.height();
            first = false;
        }
        // A caption along the field that reaches under a control bar standing over the chart is cut too.
        const auto underBar = [&](const chart::Axis& axis) {
            if (!bar || !bar->isVisibleTo(w) || axis.isHorizontal() || !axis.visible())
                return false;
            const QRect drawn = plot->customPlot()->axisRect()->rect();
            const int centre = plot->customPlot()->mapTo(w, drawn.center()).y();
            const int length = QFontMetrics(axis.qcpAxis()->labelFont()).horizontalAdvance(axis.qcpAxis()->label());
            return centre - length / 2 <= bar->geometry().bottom();
        };
        for (chart::AxisId id : {chart::AxisId::Left, chart::AxisId::Bottom, chart::AxisId::Right, chart::AxisId::Top})
            if (CaptionCut(plot->axis(id), *plot->customPlot()) || (!plot->axis(id).caption().isEmpty() && underBar(plot->axis(id)))) {
                ++figures.CutCaptions;
                figures.Cut << QStringLiteral("%1: %2").arg(Name(plot), plot->axis(id).qcpAxis()->label());
            }
    }
    return figures;
}

std::vector<tChartPlace> ChartPlacesOf(QWidget* w)
{
    std::vector<tChartPlace> places;
    for (chart::Plot* plot : ShownPlots(w)) {
        plot->replotNow();
        tChartPlace place;
        place.Name = Name(plot);
        place.Geometry = QRect(plot->mapTo(w, QPoint(0, 0)), plot->size());
        place.Field = plot->customPlot()->axisRect()->rect().size();
        for (chart::AxisId id : {chart::AxisId::Left, chart::AxisId::Bottom, chart::AxisId::Right, chart::AxisId::Top})
            place.CutCaptions += CaptionCut(plot->axis(id), *plot->customPlot()) ? 1 : 0;
        places.push_back(place);
    }
    return places;
}

QString ArrangementOf(const std::vector<tChartPlace>& places)
{
    // The column (row) of an edge: edges sorted, a new column where one stands apart from the last.
    const auto rank = [&](auto edge, int value) {
        std::vector<int> edges;
        for (const tChartPlace& p : places)
            edges.push_back(edge(p));
        std::sort(edges.begin(), edges.end());
        int column = 0;
        for (size_t i = 0; i < edges.size(); ++i) {
            if (i > 0 && edges[i] - edges[i - 1] > kSameEdge)
                ++column;
            if (edges[i] == value)
                return column;
        }
        return column;
    };
    QStringList cells;
    for (const tChartPlace& p : places)
        cells << QStringLiteral("%1,%2")
                     .arg(rank([](const tChartPlace& c) { return c.Geometry.left(); }, p.Geometry.left()))
                     .arg(rank([](const tChartPlace& c) { return c.Geometry.top(); }, p.Geometry.top()));
    return cells.join(u' ');
}

QStringList LegendsOverData(QWidget* w)
{
    QStringList found;
    for (chart::Plot* plot : ShownPlots(w)) {
        plot->replotNow();
        const QRect box = plot->coveredArea();
        if (box.isEmpty() || !plot->compact())
            continue;
        const QRect field = plot->fieldRect();
        for (const auto& series : plot->seriesList()) {
            if (!series->shown())
                continue;
            const auto pixel = [&](int i) {
                return QPointF(series->xAxis().pixelOfValue(series->x(i)), series->yAxis().pixelOfValue(series->y(i)));
            };
            // Each point, and the line to the next one pixel by pixel, as far as it is drawn in the field.
            bool over = false;
            QPoint at;
            for (int i = 0; i < series->count() && !over; ++i) {
                const QPointF a = pixel(i);
                const QPointF b = i + 1 < series->count() && series->lineVisible() ? pixel(i + 1) : a;
                const int steps = std::clamp(int(std::hypot(b.x() - a.x(), b.y() - a.y())), 1, 4000);
                for (int s = 0; s <= steps && !over; ++s) {
                    at = (a + (b - a) * (double(s) / steps)).toPoint();
                    over = field.contains(at) && box.contains(at);
                }
            }
            if (over)
                found << QStringLiteral("%1: the legend at %2 covers %3 at %4,%5").arg(Name(plot), Rect(box), series->name()).arg(at.x()).arg(at.y());
        }
    }
    return found;
}

std::vector<QSize> TableScreens()
{
    return {QSize(1024, 768), QSize(1280, 800), QSize(1366, 768), QSize(1600, 1000)};
}

std::string ScreenCaseName(const ::testing::TestParamInfo<QSize>& info)
{
    return "At" + std::to_string(info.param.width()) + "x" + std::to_string(info.param.height());
}

void AppendFigures(const QString& file, const QStringList& lines)
{
    QFile out(file);
    if (!out.open(QIODevice::Append | QIODevice::Text)) {
        ADD_FAILURE() << "cannot write " << file.toStdString();
        return;
    }
    out.write((lines.join(u'\n') + u'\n').toUtf8());
}

} // namespace tiled

std::unique_ptr<TfmMain> tTiledWindowsFixture::OpenEveryClass(QSize screen)
{
    using namespace tiled;
    QList<QByteArray> codes;
    for (const tSensor& s : kSensors)
        codes << s.Code;
    std::vector<hubsim::tHubConfig> hubs = FourPortHubs(codes, 100000);
    // The last hub holds D657, whose own window opens behind a hub other than the acquisition one.
    hubs.back().Name = "OtherHub";
    // The charts depend on the samples alone, not on how they are framed: seventeen hubs framing
    // every 20 ms rather than 5 load a busy machine a quarter as much, so none falls a second
    // behind with its frames while the suite runs beside it.
    for (hubsim::tHubConfig& hub : hubs) {
        hub.StreamLimitMs = kRunMs;
        hub.FramePeriodMs = 20;
    }
    // The turbidity sensor is set up already, so the run starts.
    for (hubsim::tHubConfig& hub : hubs)
        for (hubsim::tPortConfig& port : hub.Ports)
            if (port.Model == "N065") {
                EXPECT_TRUE(hubsim::AddKeyEntry(port, "READY", "2"));
            }
    auto main = ConnectTo(hubs);
    main->resize(screen);
    ShowConnected(*main);

    std::vector<TfmMeasureMDI*>& windows = FWindows;
    windows.clear();
    std::set<QString> opened;
    for (int row = 0; row < int(std::size(kSensors)); ++row) {
        auto* w = qobject_cast<TfmMeasureMDI*>(main->FindSensorWindow(row));
        if (!w) {
            ADD_FAILURE() << kSensors[row].Code << " has no window";
            return main;
        }
        EXPECT_STREQ(w->metaObject()->className(), kSensors[row].Class) << kSensors[row].Code;
        windows.push_back(w);
        opened.insert(QString::fromLatin1(w->metaObject()->className()));
    }
    // Each class the program can make is here: a new one needs its row above.
    for (const QString& name : SensorWindowClassNames()) {
        if (name != QStringLiteral("TfmCalibratedSensor") && name != QStringLiteral("TfmMeasureMDI")) {
            EXPECT_TRUE(opened.count(name)) << name.toStdString() << " is not opened by any code of this test";
        }
    }

    // A short run gives every chart points to read. Its streams end after the same stretch of
    // samples, so the charts, their read-outs and what those take of a window are the same
    // however busy the machine is and however late the stop comes.
    main->alMain->UpdateAll();
    main->acMeasureStart->Execute();
    const auto streamsEnded = [&] {
        bool any = false;
        for (const auto& hub : Hubs) {
            if (!hub->IsStreaming())
                continue;
            any = true;
            if (!hub->StreamEnded())
                return false;
        }
        return any;
    };
    EXPECT_TRUE(WaitUntil(streamsEnded, 60000, main.get())) << "the streams did not end";
    // The program has read the last sample; it has drawn it once the point counts rest. Windows
    // that wait for a trigger may plot nothing.
    const auto pointCount = [&] {
        qsizetype count = 0;
        for (const TfmMeasureMDI* w : windows)
            for (const chart::Plot* plot : w->findChildren<chart::Plot*>())
                for (const auto& series : plot->seriesList())
                    count += series->count();
        return count;
    };
    qsizetype counted = -1;
    for (int rest = 0, round = 0; rest < 5 && round < 300; ++round) {
        const qsizetype now = pointCount();
        rest = now == counted ? rest + 1 : 0;
        counted = now;
        WaitUntil([] { return false; }, 100, main.get());
    }
    main->acMeasureStop->Execute();
    FlushPostedEvents();

    return main;
}
