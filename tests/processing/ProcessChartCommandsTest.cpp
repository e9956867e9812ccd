#include "platform/Action.h"
#include "platform/ActionList.h"
#include "platform/ValueListEditor.h"
#include "platform/chart/Plot.h"
#include "processing/ProcessWindowFixture.h"
#include "windows/LegendBox.h"
#include "windows/LimitsFM.h"

#include <QComboBox>
#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

namespace {

using tPoints = std::vector<std::pair<double, double>>;

const QStringList kTable{"FieldCount=2",
                         "Field0_Name=X", "Field0_Type=FLOAT", "Field0_Visible=true",
                         "Field1_Name=Y", "Field1_Type=FLOAT", "Field1_Visible=true"};

// One chart over X and Y with the interval, the cross-hair, the error label and four functions:
// the straight line, the name no procedure fits, a template function whose legend shows ten
// times the fitted A, and a template function without its formulas.
QStringList Process(const QStringList& more = {})
{
    // The first line of a key counts: the test's own lines win.
    return more + QStringList{
               "tsTable.TabVisible=true", "tsChart.TabVisible=true", "tsStat.TabVisible=true", "tsTable.Mode=Append",
               "tsTempData.TabVisible=true",
               "ChartCount=1", "StatChart=1", "Chart0_Points_X=X", "Chart0_Points_Y=Y", "Chart0_UseInterval=1",
               "Chart0_UseMarker=1", "Chart0_ShowDelta=true", "Chart0_CalcSum=1", "Chart0_X_Min=0", "Chart0_X_Max=10",
               "Chart0_X_Caption=X", "Chart0_Y_Caption=Y",
               "Chart0_FunctionCount=4", "Chart0_Function0=Y=A·X+B", "Chart0_Function1=Y=A·cos(2п/T·t+B)",
               "Chart0_Function2=L=A·T", "Chart0_Function2_InvX=:X", "Chart0_Function2_InvY=:Y-:Y0",
               "Chart0_Function2_Func=:Chart0_A*:X+:Y0", "Chart0_Function2_InvA=:Chart0_A*10",
               "Chart0_Function2_LineType=2",
               "Chart0_Function3=Z=A·X", "Chart0_Function3_InvX=:X",
           };
}

const QStringList kStat{"FieldCount=3",
                        "Field0_Name=:Chart0_A", "Field0_Type=FLOAT", "Field0_Visible=true",
                        "Field1_Name=:Chart0_A*2", "Field1_Type=FLOAT", "Field1_Visible=true",
                        "Field2_Name=:Chart0_Q+", "Field2_Type=FLOAT", "Field2_Visible=true"};

class ProcessChartCommandsTest : public tProcessWindowFixture {
protected:
    TfmProcess& OpenChart(const tPoints& points, const QStringList& more = {})
    {
        tMyExperiment experiment;
        experiment.TempData = {"Y0=1"};
        TfmProcess& w = Open(Process(more), kTable, kStat, experiment);
        for (const auto& [x, y] : points) {
            Table().Append();
            Table().Fields(0).SetAsFloat(x);
            Table().Fields(1).SetAsFloat(y);
            Table().Post();
        }
        w.SetActivePage(w.tsChart);
        return w;
    }
    tChartPage& Page(int i = 0) { return *Window->ChartPage(i); }
    static tPoints PointsOf(const chart::Series& series)
    {
        tPoints points;
        for (int i = 0; i < series.count(); ++i)
            points.emplace_back(series.x(i), series.y(i));
        return points;
    }
    // The window shown at a fixed size, its plot laid out.
    chart::Plot& ShownPlot(int i = 0)
    {
        Window->resize(700, 500);
        Window->show();
        QCoreApplication::processEvents();
        chart::Plot& plot = *Page(i).Plot;
        plot.replotNow();
        return plot;
    }
    // Axes scaled to 100 pixels a unit from 0, so that pixels give round values.
    void HundredPixelsAUnit(chart::Plot& plot)
    {
        // New tick labels move the field's edges: again until it stays.
        for (int pass = 0; pass < 5; ++pass) {
            const QRect field = plot.fieldRect();
            plot.bottomAxis().setMinMax(0, field.width() / 100.0);
            plot.leftAxis().setMinMax(0, field.height() / 100.0);
            plot.replotNow();
            if (plot.fieldRect() == field)
                return;
        }
        FAIL() << "the field does not settle";
    }
    QPoint PixelOf(chart::Plot& plot, double x, double y)
    {
        return QPoint(qRound(plot.bottomAxis().pixelOfValue(x)), qRound(plot.leftAxis().pixelOfValue(y)));
    }
};

TEST_F(ProcessChartCommandsTest, AStraightLineFitFillsTheResultsAndSwitchesTheCommands)
{
    TfmProcess& w = OpenChart({{0, 1}, {1, 3}, {2, 5}});
    tChartPage& page = Page();
    w.alMain->UpdateAll();
    EXPECT_TRUE(w.acChartCalcCoeff->Enabled());
    EXPECT_TRUE(w.acChartCalcSum->Enabled());
    EXPECT_FALSE(w.acChartAddStat->Enabled());

    ASSERT_TRUE(w.acChartCalcCoeff->Execute());
    EXPECT_EQ(page.CoeffHolder->Strings(), QStringList({"A=2.00", "dA=0", "B=1.00", "dB=0"}));
    EXPECT_EQ(page.Line->legend(), QStringLiteral("Y=2.00·X+1.00"));
    EXPECT_EQ(page.lbDelta->text(), QStringLiteral(" dA=0 dB=0"));
    EXPECT_FALSE(page.Line->lockInvalidate());
    // The curve over the bottom axis 0 .. 10 in hundredths of it, while x stays below 10.
    const tPoints curve = PointsOf(*page.Line);
    ASSERT_GE(curve.size(), 100u);
    ASSERT_LE(curve.size(), 101u);
    EXPECT_DOUBLE_EQ(curve.front().second, 1);
    EXPECT_NEAR(curve[50].first, 5, 1e-9);
    EXPECT_NEAR(curve[50].second, 11, 1e-9);
    EXPECT_LT(curve.back().first, 10);
    // Refreshed on the way out: a result shown enables only the statistics.
    EXPECT_FALSE(w.acChartCalcCoeff->Enabled());
    EXPECT_FALSE(w.acChartCalcSum->Enabled());
    EXPECT_TRUE(w.acChartAddStat->Enabled());

    // Another function clears the result and the label; the area then adds its row after the fit's.
    page.FuncType->setCurrentIndex(2);
    EXPECT_EQ(page.Line->count(), 0);
    EXPECT_EQ(page.lbDelta->text(), QString());
    EXPECT_TRUE(w.acChartCalcCoeff->Enabled());
    ASSERT_TRUE(w.acChartCalcSum->Execute());
    EXPECT_EQ(page.CoeffHolder->Strings(), QStringList({"A=2.00", "dA=0", "B=1.00", "dB=0", "Sum=6.00"}));
    EXPECT_TRUE(w.acChartAddStat->Enabled());
}

TEST_F(ProcessChartCommandsTest, ATemplateFunctionFitsItsFormulasAndShowsItsDerivedValue)
{
    // y' = Y - Y0 against X, fitted through the origin: A = 2; the legend shows 10·A; the curve
    // is A·x + Y0 by the function's own formula.
    TfmProcess& w = OpenChart({{0, 1}, {1, 3}, {2, 5}});
    tChartPage& page = Page();
    page.FuncType->setCurrentIndex(2);
    ASSERT_TRUE(w.acChartCalcCoeff->Execute());
    EXPECT_EQ(page.CoeffHolder->Values("A"), QStringLiteral("2.00")) << "the rows keep the fit";
    EXPECT_EQ(page.Line->legend(), QStringLiteral("L=20.0·T"));
    const tPoints curve = PointsOf(*page.Line);
    ASSERT_GE(curve.size(), 100u);
    EXPECT_NEAR(curve[10].second, 2 * curve[10].first + 1, 1e-3);
}

TEST_F(ProcessChartCommandsTest, EveryBuiltInFunctionFitsAndDrawsItsCurve)
{
    const QStringList names{"Y=A·X+B", "Y=A·X", "Y=A·X^2+B·X", "Y=B", "Y=A·X^0.5", "Y=A·X^2", "Y=A·X^2+B·X+Yo"};
    QStringList functions{QStringLiteral("Chart0_FunctionCount=%1").arg(names.size()), "Chart0_X_Min=-5"};
    for (int i = 0; i < names.size(); ++i)
        functions << QStringLiteral("Chart0_Function%1=").arg(i) + names[i];
    TfmProcess& w = OpenChart({{1, 2}, {2, 4}, {4, 8}}, functions);
    tChartPage& page = Page();
    for (int i = 0; i < names.size(); ++i) {
        page.FuncType->setCurrentIndex(i);
        ASSERT_TRUE(w.acChartCalcCoeff->Execute()) << names[i].toStdString();
        const QString legend = page.Line->legend();
        EXPECT_FALSE(legend.contains(u'A') || legend.contains(u'B') || legend.contains(QLatin1String("Yo")))
            << legend.toStdString();
        EXPECT_GT(page.Line->count(), 40) << legend.toStdString();
        // Only the square root has no value left of zero: those points are left out.
        EXPECT_EQ(page.Line->x(0) < 0, i != 4) << legend.toStdString();
    }
    EXPECT_EQ(page.Line->count(), 100) << "the quadratic from -5 to 5";
    EXPECT_EQ(Prompts.Records().size(), 0);
    page.FuncType->setCurrentIndex(0);
    ASSERT_TRUE(w.acChartCalcCoeff->Execute());
    EXPECT_EQ(page.Line->legend(), QStringLiteral("Y=2.00·X+0"));
    page.FuncType->setCurrentIndex(1);
    ASSERT_TRUE(w.acChartCalcCoeff->Execute());
    EXPECT_EQ(page.Line->legend(), QStringLiteral("Y=2.00·X"));
}

TEST_F(ProcessChartCommandsTest, TooLittleDataEmptiesTheCurveAndKeepsTheRest)
{
    TfmProcess& w = OpenChart({{0, 1}, {1, 3}, {2, 5}});
    tChartPage& page = Page();
    ASSERT_TRUE(w.acChartCalcCoeff->Execute());
    const QStringList rows = page.CoeffHolder->Strings();

    struct tCase {
        const char* what;
        int function;
        std::optional<std::pair<double, double>> interval;
    } cases[] = {
        {"the name nothing fits", 1, std::nullopt},
        {"one point inside the interval", 0, std::pair{0.5, 1.5}},
    };
    for (const tCase& c : cases) {
        // A result on the chart that the failure must take away.
        page.Line->addXY(0, 0);
        page.Line->setLegend(QStringLiteral("old"));
        {
            const QSignalBlocker quiet(page.FuncType);
            page.FuncType->setCurrentIndex(c.function);
        }
        page.bMarker->setVisible(bool(c.interval));
        page.eMarker->setVisible(bool(c.interval));
        if (c.interval) {
            page.bMarker->setPosition(c.interval->second);
            page.eMarker->setPosition(c.interval->first);
        }
        Prompts.Clear();
        Prompts.AnswerMessage(mbOK);
        w.acChartCalcCoeffExecute(nullptr);
        ASSERT_EQ(Prompts.Records().size(), 1) << c.what;
        EXPECT_EQ(Prompts.Records()[0].Kind, tMsgKind::Warning);
        EXPECT_EQ(Prompts.Records()[0].CaptionId, 20001);
        EXPECT_EQ(Prompts.Records()[0].Text,
                  QStringLiteral("Невозможно вычислить коэффициенты кривой.\r\nПричина: Недостаточно данных."));
        EXPECT_EQ(page.Line->count(), 0) << c.what;
        EXPECT_EQ(page.Line->legend(), QString()) << c.what;
        EXPECT_EQ(page.CoeffHolder->Strings(), rows) << c.what;
        EXPECT_EQ(page.lbDelta->text(), QStringLiteral(" dA=0 dB=0")) << c.what;
        EXPECT_TRUE(w.acChartCalcCoeff->Enabled()) << c.what;
    }

    // A template function without its formulas is refused before anything changes.
    page.bMarker->setVisible(false);
    page.eMarker->setVisible(false);
    page.FuncType->setCurrentIndex(3);
    Prompts.Clear();
    Prompts.AnswerMessage(mbOK);
    EXPECT_TRUE(w.acChartCalcCoeff->Execute());
    ASSERT_EQ(Prompts.MessageTexts(), QStringList({"Неизвестный тип кривой."}));
    EXPECT_EQ(page.CoeffHolder->Strings(), rows);
}

TEST_F(ProcessChartCommandsTest, TheIntervalBoundsTheFitWithBothEndsIncluded)
{
    // Only (1, 3) and (2, 5) lie in [1, 2]: the line through them, not through all four.
    TfmProcess& w = OpenChart({{0, 0}, {1, 3}, {2, 5}, {3, 0}});
    tChartPage& page = Page();
    page.bMarker->setVisible(true);
    page.eMarker->setVisible(true);
    page.bMarker->setPosition(2);
    page.eMarker->setPosition(1);
    ASSERT_TRUE(w.acChartCalcCoeff->Execute());
    EXPECT_EQ(page.CoeffHolder->Values("A"), QStringLiteral("2.00"));
    EXPECT_EQ(page.CoeffHolder->Values("B"), QStringLiteral("1.00"));
}

TEST_F(ProcessChartCommandsTest, TheAreaSumsTrapezoidsAndShadesThemInStrokes)
{
    struct tCase {
        tPoints points;
        const char* sum;
    } cases[] = {
        {{{0, 0}, {1, 2}, {3, 2}}, "5.00"},
        {{{3, 2}, {1, 2}, {0, 0}}, "5.00"},
        {{{0, -1}, {2, -1}}, "-2.00"},
    };
    for (const tCase& c : cases) {
        TfmProcess& w = OpenChart(c.points, {"Chart0_Sort=0"});
        tChartPage& page = Page();
        ASSERT_TRUE(w.acChartCalcSum->Execute());
        EXPECT_EQ(page.Line->legend(), QStringLiteral("Площадь = ") + c.sum);
        EXPECT_EQ(page.CoeffHolder->Strings(), QStringList({QStringLiteral("Sum=") + c.sum}));
        // Five strokes and the segment's end, each a point and its foot on zero.
        EXPECT_EQ(page.Line->count(), 12 * int(c.points.size() - 1));
        // In the series' order: a fifth of the first segment, its end.
        const tPoints drawn = PointsOf(*page.Points);
        EXPECT_DOUBLE_EQ(page.Line->x(2), drawn[0].first + (drawn[1].first - drawn[0].first) / 5);
        EXPECT_DOUBLE_EQ(page.Line->y(3), 0);
        EXPECT_DOUBLE_EQ(page.Line->y(10), drawn[1].second);
        EXPECT_DOUBLE_EQ(page.Line->y(11), 0);
    }

    // One point: the message, the old result gone.
    TfmProcess& w = OpenChart({{1, 1}});
    Page().Line->addXY(0, 0);
    Prompts.AnswerMessage(mbOK);
    w.acChartCalcSumExecute(nullptr);
    EXPECT_EQ(Prompts.MessageTexts(), QStringList({"Невозможно вычислить площадь под кривой.\r\nПричина: Недостаточно данных."}));
    EXPECT_EQ(Page().Line->count(), 0);
}

TEST_F(ProcessChartCommandsTest, TheStatisticsRowEvaluatesEachFieldOverTheResults)
{
    TfmProcess& w = OpenChart({{0, 1}, {1, 3}, {2, 5}});
    int scrolls = 0;
    Stat().BeforeScroll = [&scrolls](tMemTable&) { ++scrolls; };
    w.acChartAddStatExecute(nullptr);
    EXPECT_EQ(Stat().RecordCount(), 0) << "no results yet";

    ASSERT_TRUE(w.acChartCalcCoeff->Execute());
    ASSERT_TRUE(w.acChartAddStat->Execute());
    ASSERT_EQ(Stat().RecordCount(), 1);
    EXPECT_EQ(scrolls, 0) << "the append leaves no row the way scrolling does";
    EXPECT_DOUBLE_EQ(Stat().Fields(0).AsFloat(), 2);
    EXPECT_DOUBLE_EQ(Stat().Fields(1).AsFloat(), 4);
    EXPECT_TRUE(Stat().Fields(2).IsNull()) << "not a formula";
    EXPECT_EQ(w.pcProcess->currentWidget(), w.tsStat);
}

TEST_F(ProcessChartCommandsTest, AClickReadsOutOrPlacesTheInterval)
{
    OpenChart({{0, 1}, {1, 3}});
    tChartPage& page = Page();
    chart::Plot& plot = ShownPlot();
    HundredPixelsAUnit(plot);
    QWidget* canvas = plot.findChild<QWidget*>(QStringLiteral("customPlot"));
    ASSERT_TRUE(canvas);

    // The right button changes nothing.
    QTest::mouseClick(canvas, Qt::RightButton, {}, PixelOf(plot, 1.5, 2.25));
    EXPECT_FALSE(page.vMarker->visible());
    EXPECT_EQ(page.Points->legend(), QString());

    QTest::mouseClick(canvas, Qt::LeftButton, {}, PixelOf(plot, 1.5, 2.25));
    EXPECT_EQ(page.Points->legend(), QStringLiteral("X=1.50     Y=2.25"));
    EXPECT_TRUE(page.vMarker->visible() && page.hMarker->visible());
    EXPECT_NEAR(page.vMarker->position(), 1.5, 1e-9);
    EXPECT_NEAR(page.hMarker->position(), 2.25, 1e-9);

    // Interval mode: from both ends at 0 a click at 3 moves the end, then one at 1 the begin.
    page.IntervalButton()->click();
    page.bMarker->setPosition(0);
    page.eMarker->setPosition(0);
    page.bMarker->setVisible(false);
    QTest::mouseClick(canvas, Qt::LeftButton, {}, PixelOf(plot, 3, 1));
    EXPECT_TRUE(page.bMarker->visible() && page.eMarker->visible());
    EXPECT_NEAR(page.eMarker->position(), 3, 1e-9);
    EXPECT_EQ(page.bMarker->position(), 0);
    QTest::mouseClick(canvas, Qt::LeftButton, {}, PixelOf(plot, 1, 1));
    EXPECT_NEAR(page.bMarker->position(), 1, 1e-9);
    EXPECT_NEAR(page.eMarker->position(), 3, 1e-9);
    EXPECT_NEAR(page.vMarker->position(), 1.5, 1e-9) << "the cross-hair stays";

    // Without the interval markers on the plot a click in interval mode does nothing.
    page.bMarker->setAttached(false);
    QTest::mouseClick(canvas, Qt::LeftButton, {}, PixelOf(plot, 4, 1));
    EXPECT_NEAR(page.eMarker->position(), 3, 1e-9);
}

TEST_F(ProcessChartCommandsTest, PointsOfAPageWithErrorFormulasCarryTheirBars)
{
    TfmProcess& w = OpenChart({{1.3, 1.3}, {2.7, 2.7}, {2.7, 2.7}},
                              {"ChartCount=2", "Chart0_Sort=0", "Chart0_Points_X_Error=0.2", "Chart1_Points_X=X",
                               "Chart1_Points_Y=Y"});
    EXPECT_TRUE(Page(0).Points->customPoints());
    EXPECT_FALSE(Page(1).Points->customPoints()) << "no error formulas";
    // Each point's pair by its index in the series (the table's last row first); the two equal
    // points get different ones.
    ASSERT_EQ(PointsOf(*Page(0).Points), tPoints({{2.7, 2.7}, {2.7, 2.7}, {1.3, 1.3}}));
    w.FPointErrors[0] = {{0, {0.6, 0}}, {1, {0, 0.4}}, {2, {0.2, 0}}};
    chart::Plot& plot = ShownPlot(0);
    plot.bottomAxis().setGridVisible(false);
    plot.leftAxis().setGridVisible(false);
    HundredPixelsAUnit(plot);
    // Drawn while another page is active, as for a picture of the report: still its own errors.
    w.pcProcess->setCurrentWidget(w.tsTempData);
    ASSERT_EQ(w.ActiveChartIndex(), -1);
    const QImage image = plot.grabImage();
    const QColor white(Qt::white);
    const auto inked = [&](double x, double y, int dx, int dy) {
        const QPoint p = PixelOf(plot, x, y);
        return image.pixelColor(p.x() + dx, p.y() + dy) != white;
    };
    // (1.3, 1.3): a horizontal bar of 0.2, 10 pixels either side, and no vertical one.
    EXPECT_TRUE(inked(1.3, 1.3, 0, 0));
    EXPECT_TRUE(inked(1.3, 1.3, 8, 0));
    EXPECT_TRUE(inked(1.3, 1.3, -8, 0));
    EXPECT_FALSE(inked(1.3, 1.3, 13, 0));
    EXPECT_FALSE(inked(1.3, 1.3, 0, 8));
    // (2.7, 2.7) twice: both drawn with the later point's bars, vertical 0.4 and no horizontal.
    EXPECT_TRUE(inked(2.7, 2.7, 0, 18));
    EXPECT_TRUE(inked(2.7, 2.7, 0, -18));
    EXPECT_FALSE(inked(2.7, 2.7, 25, 0));
    EXPECT_FALSE(inked(2.7, 2.7, 8, 0));
}

TEST_F(ProcessChartCommandsTest, TheLegendBoxSitsInThePlotsCorner)
{
    OpenChart({{1, 1}, {2, 2}}, {"Chart0_LegendPos=1", "Chart0_Points_Legend=Данные"});
    chart::Plot& plot = ShownPlot();
    const QColor silver(192, 192, 192);
    // Whether the box is drawn where that corner puts it (a pixel inside, clear of the text).
    const auto boxAt = [&](const QImage& image, tLegendCorner corner) {
        tLegendOptions options;
        options.Corner = corner;
        const tLegendLayout layout = LayoutLegendBox(plot, QFontMetrics(plot.font()), plot.fieldRect(), options);
        return !layout.Rows.empty()
               && image.pixelColor(layout.Box.right() - 2, layout.Box.bottom() - 2) == silver;
    };
    QImage image = plot.grabImage();
    EXPECT_TRUE(boxAt(image, tLegendCorner::TopRight));
    EXPECT_FALSE(boxAt(image, tLegendCorner::TopLeft));

    // A plot without an entry gets the top left corner, and the entry.
    Window->FLegendPositions.clear();
    image = plot.grabImage();
    EXPECT_TRUE(boxAt(image, tLegendCorner::TopLeft));
    EXPECT_EQ(Window->FLegendPositions.at(&plot), 0);

    // No series with points: no box.
    Page().Points->clear();
    image = plot.grabImage();
    const QRect field = plot.fieldRect();
    EXPECT_NE(image.pixelColor(field.left() + 10, field.top() + 10), silver);
}

TEST_F(ProcessChartCommandsTest, TheAxisDialogsShowAndSetTheLimits)
{
    TfmProcess& w = OpenChart({}, {"Chart0_ManualLimits=1"});
    chart::Axis& x = Page().Plot->bottomAxis();
    x.setMinMax(-10, 0.12345);
    Prompts.AnswerDialog([](QDialog& d) {
        auto& limits = static_cast<TfmLimits&>(d);
        EXPECT_EQ(limits.windowTitle(), QStringLiteral("Ось X"));
        EXPECT_EQ(limits.lbeLow->text(), QStringLiteral("-10"));
        EXPECT_EQ(limits.lbeHigh->text(), QStringLiteral("0.123"));
        limits.lbeLow->setText(QStringLiteral("-2.5"));
        limits.lbeHigh->setText(QStringLiteral("4"));
        limits.bbOKClick();
        return limits.result();
    });
    ASSERT_TRUE(w.acChartX->Execute());
    EXPECT_EQ(x.min(), -2.5);
    EXPECT_EQ(x.max(), 4);

    chart::Axis& y = Page().Plot->leftAxis();
    const double low = y.min(), high = y.max();
    Prompts.AnswerDialog([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Ось Y"));
        return int(QDialog::Rejected);
    });
    ASSERT_TRUE(w.acChartY->Execute());
    EXPECT_EQ(y.min(), low);
    EXPECT_EQ(y.max(), high);

    // On a page without a chart neither asks.
    w.SetActivePage(w.tsTempData);
    EXPECT_TRUE(w.acChartX->Execute());
    EXPECT_EQ(Prompts.Pending(), 0);
}

TEST_F(ProcessChartCommandsTest, ThePlotPictureIsSavedAsABitmap)
{
    TfmProcess& w = OpenChart({{1, 1}, {2, 2}});
    chart::Plot& plot = ShownPlot();
    Prompts.AnswerFile(Home.Path("plot.bmp"));
    ASSERT_TRUE(w.acChartExportPicture->Execute());
    QFile file(Home.Path("plot.bmp"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("BM"));
    EXPECT_EQ(QImage::fromData(bytes, "BMP").size(), plot.size());
}

} // namespace
