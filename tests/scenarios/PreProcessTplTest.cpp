// The template dependency window: its range labels read back word by word, the curves' names and
// real values, the run's start and stop, picking a moment, legends, status line and export in the
// percent and the plain view, and a picture of the percent view.
#include "platform/chart/Axis.h"
#include "platform/chart/LineMarker.h"
#include "platform/chart/Plot.h"
#include "platform/chart/Series.h"
#include "scenarios/PreProcessTplFM.h"
#include "scenarios/RangeLabel.h"
#include "support/FakeMainServices.h"
#include "support/UiFixture.h"

#include <QImage>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

namespace {

// A no-break space does not end a word when a label is read, so a name and its unit joined by it
// stay one word.
const QChar kNbsp(0xA0);

class PreProcessTplTest : public tUiFixture {
protected:
    // Members are built before this body runs, Main before w, so w is given a live service object
    // and its address can be stored here.
    PreProcessTplTest() { Main.Dependency = &w; }
    // The pointer is taken back before the members are destroyed, so Main is not left with the
    // address of a window that is gone.
    ~PreProcessTplTest() override { Main.Dependency = nullptr; }

    // The percent view as the main window builds it over the abscissa "r, мм": the temperature
    // (source 2, 10 .. 30) on Line0 and the second chart of source 3 (Tag 3 + 256, -5 .. 5) on a
    // curve of its own.
    chart::Series& PercentView()
    {
        // The Tag ties a curve to its label: values are stored as percent of the range written in
        // the label with the same Tag. At 50 the temperature is 10 + 0.5 * 20 = 20, and the other
        // curve is -5 + 0.5 * 10 = 0. The left axis therefore runs from 0 to 100 with no caption,
        // and Line1, which has no label, is removed.
        chart::Plot& plot = *w.Plot0;
        w.ClearRangeLabels();
        plot.removeSeries(*w.Line1());
        plot.bottomAxis().setCaption(QStringLiteral("r, мм"));
        plot.bottomAxis().setMinMax(0, 4);
        w.AddRangeLabel(2, QStringLiteral("t,") + kNbsp + QStringLiteral("°C ( 10 .. 30 )"), Qt::red);
        w.AddRangeLabel(3 + 256, QStringLiteral("U ( -5 .. 5 )"), Qt::blue);
        w.Line0()->setTag(2);
        chart::Series& u = plot.addSeries(QStringLiteral("Line2"), chart::SeriesKind::Ordered);
        u.copyStyleFrom(*w.Line0());
        u.setPen(QPen(Qt::blue, 2));
        u.setTag(3 + 256);
        plot.leftAxis().setCaption(QString());
        plot.leftAxis().setMinMax(0, 100);
        w.SetPercentMode(true);
        return u;
    }
    static void Fill(chart::Series& curve, const std::vector<std::pair<double, double>>& points)
    {
        for (const auto& [x, y] : points)
            curve.addXY(x, y);
    }
    // The pixel of abscissa x on the plot, at mid height.
    QPoint At(double x)
    {
        // Redrawing comes first so that the pixel and the field are taken from the limits and size
        // now in force.
        w.Plot0->replotNow();
        return QPoint(int(std::lround(w.Plot0->bottomAxis().pixelOfValue(x))), w.Plot0->fieldRect().center().y());
    }
    QStringList Legends() const
    {
        QStringList legends;
        for (const auto& s : w.Plot0->seriesList())
            legends << s->legend();
        return legends;
    }
    QString Exported(const char* name)
    {
        // The file name has to be ready before the click, since the export asks for it while the
        // click is being handled.
        Prompts.AnswerFile(Home.Path(QLatin1String(name)));
        w.tbExportTable->click();
        return QString::fromUtf8(Home.Read(QLatin1String(name)));
    }

    tFakeMainServices Main;
    TfmPreProcessTpl w{&Main};
};

TEST_F(PreProcessTplTest, TheFormIsThePlainViewOfTwoCurves)
{
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Зависимость"));
    EXPECT_EQ(w.Kind(), tDependencyKind::Template);
    EXPECT_EQ(w.Template(), static_cast<IDependencyTemplate*>(&w));
    EXPECT_FALSE(w.PercentMode());
    EXPECT_EQ(w.Plot0->leftAxis().caption(), QString());
    EXPECT_EQ(w.Plot0->bottomAxis().caption(), QStringLiteral("t, с"));
    EXPECT_EQ(w.Plot0->leftAxis().max(), 85);
    ASSERT_NE(w.Line0(), nullptr);
    ASSERT_NE(w.Line1(), nullptr);
    EXPECT_EQ(w.Line0()->kind(), chart::SeriesKind::Ordered);
    EXPECT_EQ(w.Line0()->pen().color(), QColor(Qt::red));
    EXPECT_EQ(w.Line1()->pen().color(), QColor(Qt::blue));
    EXPECT_EQ(w.findChild<QStatusBar*>(QStringLiteral("stb")), w.stb);
    // The tool bar at the bottom edge, above the status line.
    w.show();
    EXPECT_GT(w.ToolBar1->y(), w.Plot0->geometry().bottom());
    EXPECT_LT(w.ToolBar1->y(), w.stb->y());
}

TEST_F(PreProcessTplTest, ALabelIsReadAsThreeBlankDelimitedWords)
{
    // Half and Range differ on purpose. For "t ( 10 .. x )" the value uses 100 for the maximum, 10
    // + 0.5 * 90 = 55, while GetSeriesRange reports failure, stores the 10 and leaves the caller's
    // maximum at -2. A minimum that does not parse ends the reading, so the good 30 in "t ( x ..
    // 30 )" is not stored, though it still gives 15 for the value.
    struct tCase {
        QString Text;
        QString Name;
        double Half; // the real value of y = 50 (0 and 100 stand in for what does not parse)
        bool Range;  // GetSeriesRange's result, from min -1 and max -2
        double Min;
        double Max;
    };
    // Longer than the 255 characters a word may have, to show that the name is cut while the range
    // after it is still read.
    const QString word300(300, u'w');
    const tCase cases[] = {
        {QStringLiteral("t,") + kNbsp + QStringLiteral("с ( 10 .. 30 )"), QStringLiteral("t,") + kNbsp + u'с', 20, true,
         10, 30},
        {QStringLiteral("t ( 10 .. x )"), QStringLiteral("t"), 55, false, 10, -2},
        {QStringLiteral("t ( x .. 30 )"), QStringLiteral("t"), 15, false, -1, -2},
        {QStringLiteral("t ( 1e3 .. 3e3 )"), QStringLiteral("t"), 2000, true, 1000, 3000},
        {QStringLiteral("t ( 10,5 .. 30 )"), QStringLiteral("t"), 20.25, true, 10.5, 30},
        {QStringLiteral("t ( 10 - 30 )"), QStringLiteral("t"), 55, false, 10, -2},   // no ".."
        {QStringLiteral("t 10 .. 30"), QStringLiteral("t"), 50, false, -1, -2},      // no "("
        {QStringLiteral("t (  .. 30 )"), QStringLiteral("t"), 50, false, -1, -2},    // no minimum
        {QStringLiteral("t ( 10 .. )"), QStringLiteral("t"), 55, false, 10, -2},     // no maximum
        {QStringLiteral("a b ( 10 .. 30 )"), QStringLiteral("a"), 50, false, -1, -2}, // a real blank
        {QString(), QString(), 50, false, -1, -2},
        {word300 + QStringLiteral(" ( 10 .. 30 )"), word300.left(255), 20, true, 10, 30},
    };
    w.Line0()->setTag(7);
    w.Line0()->addXY(1, 50);
    w.SetPercentMode(true);
    for (const tCase& c : cases) {
        // Old labels have to go first: with several labels on one Tag the first gives the name, so
        // every case would see the first text.
        w.ClearRangeLabels();
        w.AddRangeLabel(7, c.Text, Qt::red);
        // Reset for each case to a pair that no label contains, so an end that was not written can
        // be recognised.
        double min = -1, max = -2;
        EXPECT_EQ(w.GetSeriesRange(7, min, max), c.Range) << c.Text.left(40).toStdString();
        EXPECT_EQ(min, c.Min) << c.Text.left(40).toStdString();
        EXPECT_EQ(max, c.Max) << c.Text.left(40).toStdString();
        EXPECT_DOUBLE_EQ(w.GetSeriesValue(w.Line0(), 0), c.Half) << c.Text.left(40).toStdString();
        EXPECT_EQ(w.GetSeriesCaption(w.Line0()), c.Name) << c.Text.left(40).toStdString();
    }
}

TEST_F(PreProcessTplTest, SeriesNamesAreTheFirstWordCutAtItsComma)
{
    // Leading blanks are skipped, then the word ends at a blank or at its first comma, whichever
    // comes first. A comma in front leaves an empty name, and 300 characters are cut to 255.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("t, с"), QStringLiteral("t")},
        {QStringLiteral("abc"), QStringLiteral("abc")},
        {QStringLiteral("  U,В ( 0 .. 5 )"), QStringLiteral("U")},
        {QStringLiteral("t,") + kNbsp + u'с', QStringLiteral("t")},
        {QStringLiteral(",x"), QString()},
        {QString(), QString()},
        {QString(300, u'n'), QString(255, u'n')},
    };
    for (const auto& [text, name] : cases)
        EXPECT_EQ(ExtractSeriesName(text), name) << text.left(40).toStdString();
}

TEST_F(PreProcessTplTest, NamesAndValuesOfCurvesOutsideTheirLabelsReadEmpty)
{
    chart::Series& u = PercentView();
    Fill(*w.Line0(), {{1, 50}});
    Fill(u, {{1, 50}});
    EXPECT_DOUBLE_EQ(w.GetSeriesValue(w.Line0(), 0), 20);
    // The curve has one point, so -1 and 1 lie just outside on either side and read as 0.
    for (int index : {-1, 1})
        EXPECT_EQ(w.GetSeriesValue(w.Line0(), index), 0) << index;
    EXPECT_EQ(w.GetSeriesValue(nullptr, 0), 0);
    EXPECT_EQ(w.GetSeriesCaption(nullptr), QString());
    // The second chart's label belongs to Tag 3 + 256 only.
    u.setTag(3);
    // The point is still there with y = 50, but without a label there is no range to convert it
    // by, so the value is 0 and not 50.
    EXPECT_EQ(w.GetSeriesValue(&u, 0), 0);
    EXPECT_EQ(w.GetSeriesCaption(&u), QString());
    double min = -1, max = -2;
    EXPECT_FALSE(w.GetSeriesRange(3, min, max));
    EXPECT_EQ(min, -1);
    EXPECT_EQ(max, -2);

    // Of two labels with one Tag the first names the curve and converts its values, the last
    // decides the range: its minimum is read, its maximum is not.
    w.AddRangeLabel(3, QStringLiteral("a ( 1 .. 2 )"), Qt::green);
    w.AddRangeLabel(3, QStringLiteral("b ( 3 .. x )"), Qt::green);
    // Half of the way from 1 to 2, the range of label a.
    EXPECT_DOUBLE_EQ(w.GetSeriesValue(&u, 0), 1.5);
    EXPECT_EQ(w.GetSeriesCaption(&u), QStringLiteral("a"));
    EXPECT_FALSE(w.GetSeriesRange(3, min, max));
    EXPECT_EQ(min, 3);
    // The 2 comes from label a: both labels write into the same variables, a stores 1 and 2, and b
    // then replaces only the minimum. After a false result the pair can therefore mix two labels.
    EXPECT_EQ(max, 2);

    // In the plain view a curve's value is its y and its name the left axis caption.
    w.SetPercentMode(false);
    w.Plot0->leftAxis().setCaption(QStringLiteral("U, В"));
    EXPECT_EQ(w.GetSeriesValue(&u, 0), 50);
    EXPECT_EQ(w.GetSeriesCaption(&u), QStringLiteral("U, В"));
}

TEST_F(PreProcessTplTest, ARunStartsFromNamedEmptyCurvesWithTheZoomUndone)
{
    chart::Series& u = PercentView();
    // A curve whose Tag has no label: a percent run cannot name it, so its old legend has to
    // survive.
    chart::Series& unlabelled = w.Plot0->addSeries(QStringLiteral("Line3"), chart::SeriesKind::Ordered);
    unlabelled.setTag(9);
    unlabelled.setLegend(QStringLiteral("old"));
    for (chart::Series* curve : {w.Line0(), &u, &unlabelled})
        Fill(*curve, {{1, 10}, {2, 20}});
    w.LineMarker0->setTag(1);
    w.LineMarker0->setPosition(2);
    w.LineMarker0->setVisible(true);
    chart::Axis& left = w.Plot0->leftAxis();
    chart::Axis& bottom = w.Plot0->bottomAxis();
    for (int step = 1; step <= 2; ++step)
        for (chart::Axis* axis : {&left, &bottom}) {
            bool zoom = true;
            // The zoom handler is called while the axis still has its old limits, and the new ones
            // are set afterwards. Two rounds make sure that the start goes back to the limits
            // before the first zoom, 0 to 100 and 0 to 4, and not just one step to 1 and 2.
            w.Plot0AxisZoom(*axis, 0, 0, zoom);
            axis->setMinMax(step, step + 1);
        }
    w.showMinimized();

    Main.ContinueChecked = true;
    w.OnStart();
    // Continuing keeps the points already drawn, though markers, legends and zoom are put back all
    // the same.
    EXPECT_EQ(w.Line0()->count(), 2);
    // Both names are cut at the comma, so the unit is dropped: the temperature label gives t and
    // the bottom axis gives r.
    EXPECT_EQ(Legends(), (QStringList{QStringLiteral("Зависимость t(r)"), QStringLiteral("Зависимость U(r)"),
                                      QStringLiteral("old")}));
    EXPECT_EQ(left.min(), 0);
    EXPECT_EQ(left.max(), 100);
    EXPECT_EQ(bottom.max(), 4);
    EXPECT_FALSE(w.isMinimized());
    EXPECT_FALSE(w.LineMarker0->visible());
    EXPECT_EQ(w.LineMarker0->tag(), 0);
    EXPECT_EQ(w.LineMarker0->position(), 0);
    EXPECT_FALSE(w.tbExportTable->isEnabled());
    EXPECT_FALSE(w.tbExportPicture->isEnabled());
    // Zooming and panning by hand stay off during a run, like the exports, until OnStop allows
    // them again.
    EXPECT_EQ(w.Plot0->zoom(), chart::ZoomPan::None);
    EXPECT_EQ(w.Plot0->pan(), chart::ZoomPan::None);

    Main.ContinueChecked = false;
    w.OnStart();
    // The curve without a label is emptied too; only its legend is left alone.
    for (chart::Series* curve : {w.Line0(), &u, &unlabelled})
        EXPECT_EQ(curve->count(), 0) << curve->name().toStdString();
    w.OnStop();
    EXPECT_TRUE(w.tbExportTable->isEnabled());
    EXPECT_TRUE(w.tbExportPicture->isEnabled());
    EXPECT_EQ(w.Plot0->zoom(), chart::ZoomPan::Both);

    // The plain view names every curve after the left axis.
    w.SetPercentMode(false);
    w.Plot0->leftAxis().setCaption(QStringLiteral("U, В"));
    w.Plot0->bottomAxis().setCaption(QStringLiteral("t, с"));
    w.OnStart();
    // Three curves are left, since PercentView took Line1 away.
    EXPECT_EQ(Legends(), QStringList(3, QStringLiteral("Зависимость U(t)")));
}

TEST_F(PreProcessTplTest, APercentRunReadsBackRealValues)
{
    chart::Series& u = PercentView();
    // Starting comes before filling, because a start that does not continue empties the curves.
    w.OnStart();
    Fill(*w.Line0(), {{1, 50}, {2, 75}, {3, 100}});
    Fill(u, {{1, 50}, {2, 60}});
    w.UpdateStatusBar();
    const QString t = QStringLiteral("t,") + kNbsp + QStringLiteral("°C");
    // The status line takes the last point of each curve, even at different abscissas: Line0 ends
    // at 100 percent, which is 30, and the other at 60 percent, which is -5 + 0.6 * 10 = 1. The
    // abscissa shown is that of Line0.
    EXPECT_EQ(w.stb->currentMessage(), QStringLiteral("r, мм=3.000 ") + t + QStringLiteral("=30.000 U=1.000"));
    w.OnStop();

    // The reference marker at the first point, then the moving one at the third, which the
    // shorter curve does not reach: its legend stays as the first pick left it.
    w.Plot0MouseUp(Qt::RightButton, At(1));
    EXPECT_TRUE(w.StaticMarker0->visible());
    EXPECT_TRUE(w.LineMarker0->visible());
    // The legend shows the moving marker's abscissa less the reference marker's. The moving one is
    // still at 0 and the reference at 1, hence -1; after the left click below it is 3 - 1 = 2.
    EXPECT_EQ(Legends(), (QStringList{t + QStringLiteral("=20.000    r, мм=-1.000"),
                                      QStringLiteral("U=0.000    r, мм=-1.000")}));
    w.Plot0MouseUp(Qt::LeftButton, At(3));
    EXPECT_EQ(w.LineMarker0->tag(), 2);
    EXPECT_EQ(Legends(), (QStringList{t + QStringLiteral("=30.000    r, мм=2.000"),
                                      QStringLiteral("U=0.000    r, мм=-1.000")}));

    // Rows stop with the shortest curve, so the third point of Line0 is left out. The second row
    // converts 75 percent to 25 and 60 percent to 1. Column names are numbered from 0 in the order
    // of the curves.
    EXPECT_EQ(Exported("percent.txt"), QStringLiteral("r, мм\t0:") + t
                                           + QStringLiteral("\t1:U\r\n1.000\t20.000\t0.000\r\n2.000\t25.000\t1.000\r\n"));
}

TEST_F(PreProcessTplTest, APlainRunReadsBackLine0)
{
    w.Plot0->leftAxis().setCaption(QStringLiteral("U, В"));
    w.OnStart();
    w.UpdateStatusBar();
    // Line0 has no point yet, so there is nothing to report.
    EXPECT_EQ(w.stb->currentMessage(), QString());
    Fill(*w.Line0(), {{0.5, 1.25}, {1, 2.5}});
    w.UpdateStatusBar();
    EXPECT_EQ(w.stb->currentMessage(), QStringLiteral("t, с=1.000 U, В=2.500"));
    w.OnStop();
    // The clicked abscissa 1 has to lie within the visible range before its pixel is asked for.
    w.Plot0->bottomAxis().setMinMax(0, 2);
    w.Plot0MouseUp(Qt::LeftButton, At(1));
    // No reference marker was set, so the abscissa is shown as it is. Line1 has no points, and its
    // legend stays as the start left it.
    EXPECT_EQ(w.Line0()->legend(), QStringLiteral("U, В=2.500    t, с=1.000"));
    EXPECT_EQ(w.Line1()->legend(), QStringLiteral("Зависимость U(t)"));
    EXPECT_EQ(Exported("plain.txt"), QStringLiteral("t, с\tU, В\r\n0.500\t1.250\r\n1.000\t2.500\r\n"));
}

TEST_F(PreProcessTplTest, AnExportWithoutRowsOrCurvesWritesItsHeader)
{
    chart::Series& u = PercentView();
    Fill(*w.Line0(), {{1, 50}});
    // A labelled curve without points leaves no row.
    EXPECT_EQ(w.ExportLines(), (QStringList{QStringLiteral("r, мм\t0:t,") + kNbsp + QStringLiteral("°C\t1:U")}));
    // Rows need Line0's abscissa too, even where Line0 has no label.
    Fill(u, {{1, 50}, {2, 50}});
    w.Line0()->setTag(5);
    // The curve has two points, but Line0 has only one to give the abscissa, so there is one row.
    // The labelled curve is now the first column and takes number 0; its 50 percent of -5 to 5 is
    // 0.
    EXPECT_EQ(w.ExportLines(), (QStringList{QStringLiteral("r, мм\t0:U"), QStringLiteral("1.000\t0.000")}));
    w.ClearRangeLabels();
    EXPECT_EQ(w.ExportLines(), QStringList{QStringLiteral("r, мм")});
    EXPECT_EQ(Exported("labels.txt"), QStringLiteral("r, мм\r\n"));
    w.Plot0->removeSeries(*w.Line0());
    w.SetPercentMode(false);
    // The plain header is both axis captions with a tab between them. The left caption is empty
    // here, so the tab ends the line.
    EXPECT_EQ(w.ExportLines(), QStringList{QStringLiteral("r, мм\t")});
    w.UpdateStatusBar();
    // Without Line0 the status line has no last point to show and has to stay empty.
    EXPECT_EQ(w.stb->currentMessage(), QString());
}

TEST_F(PreProcessTplTest, OnlyTheLeftAndRightButtonsPickAMomentOnLine0)
{
    w.Plot0->bottomAxis().setMinMax(0, 4);
    // No point yet: nothing to pick.
    w.Plot0MouseUp(Qt::LeftButton, At(2));
    EXPECT_FALSE(w.LineMarker0->visible());
    Fill(*w.Line0(), {{1, 5}, {3, 7}});
    w.Plot0MouseUp(Qt::MiddleButton, At(2));
    EXPECT_FALSE(w.LineMarker0->visible());
    EXPECT_EQ(w.Line0()->legend(), QString());
    // Halfway between two points the earlier one wins.
    w.Plot0MouseUp(Qt::RightButton, At(2));
    EXPECT_EQ(w.StaticMarker0->tag(), 0);
    EXPECT_EQ(w.StaticMarker0->position(), 1);
    // The plain view names the value after the left axis, whose caption is empty, so the legend
    // begins with the equals sign. The abscissa is again 0 less the reference at 1.
    EXPECT_EQ(w.Line0()->legend(), QStringLiteral("=5.000    t, с=-1.000"));
}

TEST_F(PreProcessTplTest, ThePercentViewShowsItsLabelsLeftOfThePlot)
{
    chart::Series& u = PercentView();
    Fill(*w.Line0(), {{0, 0}, {1, 40}, {2, 70}, {3, 90}, {4, 100}});
    Fill(u, {{0, 20}, {1, 35}, {2, 55}, {3, 30}, {4, 10}});
    w.UpdateLegends();
    w.show();
    const std::vector<tVerticalLabel*> labels = w.RangeLabels();
    ASSERT_EQ(labels.size(), 2u);
    // Labels stand side by side in the order they were added, the first one farthest from the
    // plot.
    EXPECT_LT(labels[0]->geometry().right(), labels[1]->geometry().left());
    EXPECT_LT(labels[1]->geometry().right(), w.Plot0->geometry().left());
    EXPECT_EQ(labels[0]->height(), w.Plot0->height());
    EXPECT_FALSE(w.Plot0->leftAxis().labelsVisible());

    Prompts.AnswerFile(Home.Path("view.bmp"));
    w.tbExportPicture->click();
    const QImage picture(Home.Path("view.bmp"));
    // A picture that could not be loaded would have no pixels to look at below.
    ASSERT_FALSE(picture.isNull());
    // Each label is written in its curve's colour (smoothed text: mostly that colour).
    auto holds = [&](const QRect& area, int channel) {
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor c = picture.pixelColor(x, y);
                const int rgb[] = {c.red(), c.green(), c.blue()};
                // Channel is 0 for red, 1 for green and 2 for blue, and the two remainders pick
                // the other channels: for blue they are 0 and 1. One pixel with a strong main
                // channel and weak others is enough, as the smoothed edges of the letters blend
                // into the background.
                if (rgb[channel] > 180 && rgb[(channel + 1) % 3] < 100 && rgb[(channel + 2) % 3] < 100)
                    return true;
            }
        return false;
    };
    EXPECT_TRUE(holds(labels[0]->geometry(), 0));
    EXPECT_TRUE(holds(labels[1]->geometry(), 2));
}

} // namespace
