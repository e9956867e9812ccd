// The induction plot: points paired from the two feeds, the Z prompt at a run's start with its
// curves and colours, dropping and clearing curves, the read-out, the exports and the legend box.
#include "platform/Exception.h"
#include "platform/TextFile.h"
#include "platform/chart/Axis.h"
#include "platform/chart/LineMarker.h"
#include "platform/chart/Plot.h"
#include "platform/chart/Series.h"
#include "scenarios/BxFM.h"
#include "services/FormatFloat.h"
#include "support/FakeMainServices.h"
#include "support/UiFixture.h"

#include <QCloseEvent>
#include <QStatusBar>
#include <QToolButton>

namespace {

const QString kTooMany = QStringLiteral("Слишком много кривых на графике.\r\nДля запуска измерений удалите одну или несколько кривых.");

class BxTest : public tUiFixture {
protected:
    // A run whose Z is entered as `z` (nullopt: Cancel) and that receives `points` (r, B) pairs.
    void Run(std::optional<QString> z, const std::vector<std::pair<double, double>>& points = {})
    {
        Prompts.AnswerInput(z);
        bx.OnStart();
        for (const auto& [r, b] : points) {
            bx.SetX(r);
            bx.SetY(b);
        }
        bx.OnStop();
    }
    QList<QColor> CurveColours() const
    {
        QList<QColor> colours;
        for (const auto& s : bx.Plot0->seriesList())
            colours << s->pen().color();
        return colours;
    }
    QStringList Legends() const
    {
        QStringList legends;
        for (const auto& s : bx.Plot0->seriesList())
            legends << s->legend();
        return legends;
    }
    std::vector<std::pair<double, double>> Points(const chart::Series& s) const
    {
        std::vector<std::pair<double, double>> p;
        for (int i = 0; i < s.count(); ++i)
            p.emplace_back(s.x(i), s.y(i));
        return p;
    }
    bool ToolsEnabled() const
    {
        return bx.tbDropLine->isEnabled() && bx.tbClearLines->isEnabled() && bx.tbExportTable->isEnabled()
               && bx.tbExportPicture->isEnabled();
    }

    tFakeMainServices main;
    TfmBX bx{&main};
};

TEST_F(BxTest, APointIsAddedOnceBothAnRAndABHaveArrived)
{
    using tPoints = std::vector<std::pair<double, double>>;
    struct tCase {
        const char* Feed; // X or Y followed by a digit, in arrival order
        tPoints Expected;
    };
    const tCase cases[] = {
        {"X1Y2", {{1, 2}}},
        {"Y2X1", {{1, 2}}},
        {"X1X3Y2", {{3, 2}}},          // the later r wins
        {"Y2", {}},                    // B alone adds nothing
        {"X1Y2Y4X5", {{1, 2}, {5, 4}}},
        {"X1Y2X3", {{1, 2}}},
    };
    for (const tCase& c : cases) {
        bx.Line0->clear();
        bx.FPending = 0;
        const QString feed = QLatin1String(c.Feed);
        for (int i = 0; i < feed.size(); i += 2) {
            const double v = feed.mid(i + 1, 1).toDouble();
            EXPECT_TRUE(feed[i] == u'X' ? bx.SetX(v) : bx.SetY(v));
        }
        EXPECT_EQ(Points(*bx.Line0), c.Expected) << c.Feed;
    }

    // A value left over from a run is dropped at the next start.
    bx.SetX(7);
    Run(std::nullopt, {});
    bx.SetY(8);
    EXPECT_EQ(bx.FPending, 2);
}

TEST_F(BxTest, StartAsksForZAndReadiesTheRunsCurve)
{
    // First run: the initial text is the last Z ("0"), the form's red curve is reused.
    Prompts.AnswerInput(QStringLiteral("5,5"));
    bx.OnStart();
    ASSERT_EQ(Prompts.Records().size(), 1);
    EXPECT_EQ(Prompts.Records()[0].Caption, QStringLiteral("Ввод данных"));
    EXPECT_EQ(Prompts.Records()[0].Text, QStringLiteral("Введите Z-координату датчика:"));
    EXPECT_EQ(Prompts.Records()[0].Initial, QStringLiteral("0"));
    EXPECT_DOUBLE_EQ(bx.FZ, 5.5);
    EXPECT_EQ(CurveColours(), (QList<QColor>{Qt::red}));
    EXPECT_EQ(bx.FColors.size(), 9u);
    EXPECT_EQ(Legends(), QStringList{QStringLiteral("Z=5.5")});
    // Running: zoom, pan and the four tools off.
    EXPECT_FALSE(ToolsEnabled());
    EXPECT_EQ(bx.Plot0->zoom(), chart::ZoomPan::None);
    EXPECT_EQ(bx.Plot0->pan(), chart::ZoomPan::None);
    bx.SetX(10);
    bx.SetY(1);
    bx.OnStop();
    EXPECT_TRUE(ToolsEnabled());
    EXPECT_EQ(bx.Plot0->zoom(), chart::ZoomPan::Both);

    // The red curve holds a point: the next run gets a lime one; no point arrives in it, so the
    // run after reuses it.
    Run(QStringLiteral("10"));
    EXPECT_EQ(CurveColours(), (QList<QColor>{Qt::red, QColor(0, 255, 0)}));
    Prompts.AnswerInput(QStringLiteral("abc")).AnswerMessage(mbOK).AnswerInput(QStringLiteral("20"));
    bx.OnStart();
    // The bad text is shown again to be mended.
    EXPECT_EQ(Prompts.Records()[2].Initial, QStringLiteral("10"));
    EXPECT_EQ(Prompts.Records()[3].Kind, tMsgKind::Warning);
    EXPECT_EQ(Prompts.Records()[3].Caption, QStringLiteral("Внимание"));
    EXPECT_EQ(Prompts.Records()[3].Text, QStringLiteral("Введите вещественное число."));
    EXPECT_EQ(Prompts.Records()[4].Initial, QStringLiteral("abc"));
    EXPECT_EQ(CurveColours().size(), 2);
    EXPECT_EQ(Legends(), (QStringList{QStringLiteral("Z=5.5"), QStringLiteral("Z=20.0")}));
    EXPECT_EQ(bx.Line0, bx.Plot0->seriesList().back().get());
    bx.SetY(3);
    bx.SetX(40);
    bx.OnStop();
    EXPECT_EQ(Points(*bx.Line0), (std::vector<std::pair<double, double>>{{40, 3}}));
}

TEST_F(BxTest, ACancelledZMakesNoCurveButTheRunStillStartsClean)
{
    Run(QStringLiteral("1"), {{1, 1}});
    bx.Plot0->leftAxis().setMinMax(-1, 1);
    bx.Plot0->bottomAxis().setMinMax(50, 60);
    bool canZoom = true;
    bx.Plot0AxisZoom(bx.Plot0->leftAxis(), 0, 1, canZoom);
    bx.SetX(99); // left over

    Prompts.AnswerInput(std::nullopt);
    bx.OnStart();
    EXPECT_EQ(bx.Plot0->seriesList().size(), 1u) << "no new curve";
    EXPECT_DOUBLE_EQ(bx.FZ, 1);
    EXPECT_FALSE(ToolsEnabled());
    EXPECT_EQ(bx.FPending, 0);
    EXPECT_DOUBLE_EQ(bx.Plot0->leftAxis().min(), -5);
    EXPECT_DOUBLE_EQ(bx.Plot0->leftAxis().max(), 5);
    EXPECT_DOUBLE_EQ(bx.Plot0->bottomAxis().min(), 0);
    EXPECT_DOUBLE_EQ(bx.Plot0->bottomAxis().max(), 200);
    // The zoom history went with the run's start: a double click undoes nothing.
    bx.Plot0DblClick();
    EXPECT_DOUBLE_EQ(bx.Plot0->leftAxis().max(), 5);
    // The run's points go on the last curve.
    bx.SetX(2);
    bx.SetY(2);
    EXPECT_EQ(bx.Plot0->seriesList().front()->count(), 2);
}

TEST_F(BxTest, TenCurvesWithPointsRefuseTheStartAndLeaveTheWindowIdle)
{
    for (int i = 0; i < 10; ++i)
        Run(QString::number(i), {{1, 1}});
    ASSERT_EQ(bx.Plot0->seriesList().size(), 10u);
    EXPECT_TRUE(bx.FColors.empty());

    Prompts.AnswerInput(QStringLiteral("11"));
    try {
        bx.OnStart();
        FAIL() << "the start went on";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), kTooMany);
    }
    EXPECT_EQ(bx.Plot0->seriesList().size(), 10u);
    EXPECT_TRUE(ToolsEnabled()) << "no run began, so the window is still usable";

    // Emptying the last curve makes room again: it is reused.
    bx.tbDropLineClick();
    Run(QStringLiteral("12"), {{2, 2}});
    EXPECT_EQ(bx.Plot0->seriesList().size(), 10u);
    EXPECT_EQ(bx.Line0->legend(), QStringLiteral("Z=12.0"));
}

TEST_F(BxTest, DroppingEmptiesACurveFirstThenGivesItsColourBackLast)
{
    Run(QStringLiteral("1"), {{1, 1}});
    Run(QStringLiteral("2"), {{1, 1}}); // lime
    Run(QStringLiteral("3"), {{1, 1}}); // blue

    bx.tbDropLineClick();
    EXPECT_EQ(CurveColours().size(), 3);
    EXPECT_EQ(bx.Plot0->seriesList().back()->count(), 0);
    EXPECT_EQ(Legends().back(), QString());
    bx.tbDropLineClick();
    EXPECT_EQ(CurveColours(), (QList<QColor>{Qt::red, QColor(0, 255, 0)}));
    EXPECT_EQ(bx.FColors.back(), QColor(0, 0, 255));
    EXPECT_EQ(bx.Line0, bx.Plot0->seriesList().back().get());

    // Blue comes round again only after the other seven.
    Run(QStringLiteral("4"), {{1, 1}});
    EXPECT_EQ(CurveColours().back(), QColor(255, 0, 255));

    // Clearing leaves the red curve alone, empty and without legend, with every colour back.
    bx.tbClearLinesClick();
    EXPECT_EQ(CurveColours(), (QList<QColor>{Qt::red}));
    EXPECT_EQ(bx.Line0->count(), 0);
    EXPECT_EQ(bx.Line0->legend(), QString());
    EXPECT_EQ(bx.FColors.size(), 9u);
    // A single empty curve is never dropped.
    bx.tbDropLineClick();
    EXPECT_EQ(bx.Plot0->seriesList().size(), 1u);
}

TEST_F(BxTest, TheTableExportPutsEachCurveInItsOwnColumns)
{
    // No points: the header alone.
    EXPECT_EQ(bx.ExportLines(), QStringList{QStringLiteral("Z0, мм\tr0, мм\tB0, мТл")});

    std::vector<std::pair<double, double>> five, eight;
    for (int i = 0; i < 5; ++i)
        five.emplace_back(i * 10.25, i * 0.5);
    for (int i = 0; i < 8; ++i)
        eight.emplace_back(100 + i, -i * 1.125);
    Run(QStringLiteral("5"), five);
    Run(QStringLiteral("-7,5"), eight);

    const QStringList lines = bx.ExportLines();
    ASSERT_EQ(lines.size(), 9);
    EXPECT_EQ(lines[0], QStringLiteral("Z0, мм\tr0, мм\tB0, мТл\tZ1, мм\tr1, мм\tB1, мТл"));
    EXPECT_EQ(lines[1], QStringLiteral("5.0\t0.0\t0.00\t-7.5\t100.0\t0.00"));
    EXPECT_EQ(lines[5], QStringLiteral("5.0\t41.0\t2.00\t-7.5\t104.0\t-4.50"));
    // Past the first curve's points, the second curve's cells stand alone.
    EXPECT_EQ(lines[6], QStringLiteral("-7.5\t105.0\t-5.63"));

    Prompts.AnswerFile(Home.Path("bx"));
    bx.tbExportTable->click();
    EXPECT_EQ(Prompts.Records().last().File.Filter, QStringLiteral("Текстовые файлы (*.txt)|*.txt|Все файлы (*.*)|*.*"));
    EXPECT_EQ(Prompts.Records().last().File.Title, QStringLiteral("Экспорт данных"));
    EXPECT_EQ(Home.Read("bx"), (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
    // Cancel writes nothing.
    Prompts.AnswerFile(std::nullopt);
    bx.tbExportTable->click();

    // The picture: the window's client area as a bitmap file.
    bx.show();
    Prompts.AnswerFile(Home.Path("bx.bmp"));
    bx.tbExportPicture->click();
    EXPECT_EQ(Prompts.Records().last().File.Filter, QStringLiteral("Графические файлы (*.bmp)|*.bmp|Все файлы (*.*)|*.*"));
    QImage picture;
    ASSERT_TRUE(picture.loadFromData(Home.Read("bx.bmp"), "BMP"));
    EXPECT_EQ(picture.size(), bx.size());
}

TEST_F(BxTest, ALeftClickReadsRAndBUnderThePointer)
{
    bx.show();
    bx.Plot0->replotNow();
    const QRect field = bx.Plot0->fieldRect();
    const QPoint centre = field.center();
    const double r = bx.Plot0->bottomAxis().valueAtPixel(centre.x());
    const double b = bx.Plot0->leftAxis().valueAtPixel(centre.y());

    bx.Plot0MouseUp(Qt::RightButton, centre);
    EXPECT_FALSE(bx.pV->visible());
    bx.Plot0MouseUp(Qt::LeftButton, centre);
    EXPECT_EQ(bx.StatusBar1->currentMessage(), QStringLiteral("r, мм = %1\tВ, мТл = %2")
                                                   .arg(FormatFloat(QStringLiteral("0"), r),
                                                        FormatFloat(QStringLiteral("0.00"), b)));
    EXPECT_TRUE(bx.pV->visible());
    EXPECT_TRUE(bx.pH->visible());
    EXPECT_DOUBLE_EQ(bx.pV->position(), r);
    EXPECT_DOUBLE_EQ(bx.pH->position(), b);
}

TEST_F(BxTest, TheLegendBoxSitsAtTheFieldsLowerLeft)
{
    bx.show();
    Run(QStringLiteral("3"), {{50, 0}, {150, 1}});
    bx.Plot0->replotNow();
    const QImage picture = bx.Plot0->grabImage();
    const QRect field = bx.Plot0->fieldRect();
    const int bottom = field.top() + field.height() - 6;
    // Inside the box just above its bottom edge: silver; its bottom-left corner: the frame.
    EXPECT_EQ(picture.pixelColor(field.left() + 6 + 2, bottom - 3), QColor(192, 192, 192));
    EXPECT_EQ(picture.pixelColor(field.left() + 6, bottom - 1), QColor(Qt::black));
    // Nothing of it at the top left.
    EXPECT_NE(picture.pixelColor(field.left() + 8, field.top() + 8), QColor(192, 192, 192));
}

TEST_F(BxTest, ZoomStepsAreUndoneOneAtATimeAndClosingOnlyHides)
{
    chart::Axis& left = bx.Plot0->leftAxis();
    chart::Axis& bottom = bx.Plot0->bottomAxis();
    bool allowed = true, vetoed = false;
    bx.Plot0AxisZoom(left, -1, 1, allowed);
    left.setMinMax(-1, 1);
    bx.Plot0AxisZoom(bottom, 10, 20, vetoed); // a zoom that does not happen is not remembered
    bx.Plot0AxisZoom(left, 0, 1, allowed);
    left.setMinMax(0, 1);
    bottom.setMinMax(10, 20);

    bx.Plot0DblClick();
    EXPECT_DOUBLE_EQ(left.min(), -1);
    EXPECT_DOUBLE_EQ(left.max(), 1);
    EXPECT_DOUBLE_EQ(bottom.min(), 10) << "the bottom axis has no step to undo";
    bx.Plot0DblClick();
    EXPECT_DOUBLE_EQ(left.min(), -5);
    bx.Plot0DblClick();
    EXPECT_DOUBLE_EQ(left.min(), -5);

    bx.show();
    EXPECT_FALSE(bx.close());
    EXPECT_FALSE(bx.isVisible());
}

} // namespace
