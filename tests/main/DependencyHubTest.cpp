// The dependency windows against the simulated hub: with experiment 9 the induction plot draws
// the D959 window's B against the J357 window's r, two Q757 thermometers fill the two-thermometer
// window, whose marker button writes and rewrites the processing table, and mode 4 draws two
// quantities against a third in the template window's percent view.
#include "main/ExperimentKit.h"
#include "platform/MemTable.h"
#include "platform/chart/Axis.h"
#include "platform/chart/LineMarker.h"
#include "platform/chart/Series.h"
#include "processing/ProcessFM.h"
#include "scenarios/BxFM.h"
#include "scenarios/PreProcessTplFM.h"
#include "scenarios/RangeLabel.h"
#include "services/FormatFloat.h"
#include "scenarios/TtFM.h"
#include "sensors/calibrated/MagnetSensorFM.h"
#include "sensors/decimal/J357FM.h"
#include "windows/CalibratedSensorFM.h"
#include "windows/PreProcessSetupFM.h"

#include <QComboBox>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <map>

namespace {

class DependencyHubTest : public tMainHubFixture {
protected:
    // Compares exactly, which works only for values that were copied from one curve to another
    // without arithmetic. The tests also pass a dependency curve's x here, since its abscissa is a
    // reading that another window plotted as y.
    static bool Holds(const chart::Series& line, double y)
    {
        for (int i = 0; i < line.count(); ++i)
            if (line.y(i) == y)
                return true;
        return false;
    }
    // For values that went through a conversion and back and may differ in the last digits. The
    // tolerance is relative above 1 and absolute below: 1.8e-7 for 180, but 1e-9 for 0.5.
    static bool HoldsNear(const chart::Series& line, double y)
    {
        for (int i = 0; i < line.count(); ++i)
            if (std::abs(line.y(i) - y) < 1e-9 * std::max(1.0, std::abs(y)))
                return true;
        return false;
    }
    static QPoint At(chart::Plot& plot, double x)
    {
        // The tests change the axis limits just before asking for a position, so the plot is
        // redrawn first and the pixel is worked out from the new limits.
        plot.replotNow();
        return QPoint(int(std::lround(plot.bottomAxis().pixelOfValue(x))), plot.fieldRect().center().y());
    }
};

TEST_F(DependencyHubTest, ExperimentNineAsksForZAndPlotsBAgainstR)
{
    hubsim::tHubConfig config = hubsim::MakeConfig({"J357", "D959"});
    config.FramePeriodMs = 5;
    config.Ports[0].Wave = {hubsim::eWave::Ramp, 0, 20, 2.0};
    config.Ports[1].Wave = {hubsim::eWave::Ramp, -4, 4, 3.0};
    config.Ports[1].Period = config.Ports[1].MinPeriod = 20000;
    StartHubs({config});
    auto main = Make();
    main->acMeasureConnect->Execute();
    ShowConnected(*main);
    // The sensor windows are numbered in the order of the hub's ports, so row 0 is J357 and row 1
    // is D959.
    auto* motor = qobject_cast<TfmJ357*>(main->FindSensorWindow(0));
    auto* magnet = qobject_cast<TfmMagnetSensor*>(main->FindSensorWindow(1));
    ASSERT_NE(motor, nullptr);
    ASSERT_NE(magnet, nullptr);

    // The creator and the experiment number must both be in place before the pre-process command,
    // which opens the window from them.
    TfmMain::SetDependencyCreator([](TfmMain& owner) -> IDependencyWindow* { return new TfmBX(&owner, &owner); });
    main->FExperimentID = 9;
    main->acDataPreProcessExecute(nullptr);
    auto* bx = qobject_cast<TfmBX*>(main->FPreProcessForm.data());
    ASSERT_NE(bx, nullptr);
    EXPECT_EQ(bx->Tag(), -2);
    EXPECT_TRUE(bx->isVisible());

    // The actions are updated by hand, so that the start action's state is current when it is
    // read.
    main->alMain->UpdateAll();
    ASSERT_TRUE(main->acMeasureStart->Enabled());
    // The start command asks for Z before it returns, so the answer has to be waiting. It is typed
    // with a decimal comma, and the curve's legend must show it with a point, as Z=12.5.
    Prompts.AnswerInput(QStringLiteral("12,5"));
    main->acMeasureStart->Execute();
    ASSERT_EQ(Prompts.Records().size(), 1);
    EXPECT_EQ(Prompts.Records()[0].Text, QStringLiteral("Введите Z-координату датчика:"));
    EXPECT_FALSE(bx->tbClearLines->isEnabled());
    EXPECT_TRUE(PumpEventsWhileProgressing([&] { return bx->Line0->count() >= 8; },
                                           [&] { return qint64(bx->Line0->count()); }, 15000));
    main->acMeasureStop->Execute();
    EXPECT_TRUE(bx->tbClearLines->isEnabled());

    // Every point pairs a position the motor window plotted with a value the magnet window
    // plotted, on the form's own red curve, labelled with the Z entered.
    const chart::Series& curve = *bx->Line0;
    // The wait above only records a failure and lets the test go on, and the loop below would pass
    // on an empty curve, so the count is asserted here.
    ASSERT_GE(curve.count(), 8);
    EXPECT_EQ(bx->Plot0->seriesList().size(), 1u);
    EXPECT_EQ(curve.legend(), QStringLiteral("Z=12.5"));
    for (int i = 0; i < curve.count(); ++i) {
        EXPECT_TRUE(Holds(*motor->Line0, curve.x(i))) << i;
        EXPECT_TRUE(Holds(*magnet->Line0, curve.y(i))) << i;
    }
    // A point uses up one reading from each window, so the curve cannot be longer than the shorter
    // of the two: 12 positions and 9 field values give at most 9 points.
    EXPECT_LE(curve.count(), std::min(motor->Line0->count(), magnet->Line0->count()));
}

TEST_F(DependencyHubTest, TwoThermometersFillTheirWindowWhoseButtonWritesTheTable)
{
    hubsim::tHubConfig config = hubsim::MakeConfig({"Q757", "Q757"});
    config.FramePeriodMs = 5;
    // The first ramp goes from 20 to 80 and the second from 60 to 30, so the port that is colder
    // at the start is the hotter one at the end.
    config.Ports[0].Wave = {hubsim::eWave::Ramp, 20, 80, 2.0};
    config.Ports[1].Wave = {hubsim::eWave::Ramp, 60, 30, 2.0};
    for (auto& port : config.Ports)
        port.Period = port.MinPeriod = 20000;
    StartHubs({config});
    auto main = Make();
    main->acMeasureConnect->Execute();
    ShowConnected(*main);

    // The record is inserted through the map itself and not by the Experiment look-up, so its ID
    // is set by hand.
    tMyExperiment& e = DataModule.Experiments()[9];
    e.ID = 9;
    e.Process = {"tsTable.TabVisible=true", "tsTable.Mode=Rewrite"};
    e.Table = {"FieldCount=7"};
    // The order here fixes the column numbers used below: 2 and 3 are the lower and the higher
    // temperature, 4 their difference, 5 and 6 the changes of each since the row above.
    const QStringList names = {"N", "_T_Q757", "_Q757_1", "_Q757_2", "dT", "d1", "d2"};
    for (int i = 0; i < names.size(); ++i)
        e.Table << QStringLiteral("Field%1_Name=%2").arg(i).arg(names[i])
                << QStringLiteral("Field%1_Type=FLOAT").arg(i) << QStringLiteral("Field%1_Visible=true").arg(i);
    // Both creators and the chooser are set before the choose command, which opens the processing
    // window and the dependency window in one go. The chooser returns 9 in place of a dialog.
    TfmMain::SetProcessCreator(
        [](TfmMain& owner, const tMyExperiment& x) { return CreateProcessWindow(&owner, &owner, x); });
    TfmMain::SetDependencyCreator([](TfmMain& owner) -> IDependencyWindow* { return new TfmTT(&owner, &owner); });
    TfmMain::SetExperimentChooser([](TfmMain&) { return 9; });
    main->acMeasureChooseExperimentExecute(nullptr);
    auto* tt = qobject_cast<TfmTT*>(main->FPreProcessForm.data());
    ASSERT_NE(tt, nullptr);
    ASSERT_NE(main->ProcessWindow(), nullptr);
    auto* t1 = qobject_cast<TfmCalibratedSensor*>(main->FindSensorWindow(0));
    auto* t2 = qobject_cast<TfmCalibratedSensor*>(main->FindSensorWindow(1));
    ASSERT_NE(t1, nullptr);
    ASSERT_NE(t2, nullptr);

    main->alMain->UpdateAll();
    ASSERT_TRUE(main->acMeasureStart->Enabled());
    main->acMeasureStart->Execute();
    EXPECT_FALSE(tt->bb0->isVisible());
    EXPECT_TRUE(PumpEventsWhileProgressing([&] { return tt->Line0->count() >= 6 && tt->Line1->count() >= 6; },
                                           [&] { return qint64(tt->Line0->count()) + tt->Line1->count(); }, 15000));
    main->acMeasureStop->Execute();

    // The curves are the thermometers' own points; their buttons give way to this window's.
    ASSERT_EQ(tt->Line0->count(), t1->Line0->count());
    ASSERT_EQ(tt->Line1->count(), t2->Line0->count());
    for (int i = 0; i < tt->Line0->count(); ++i)
        ASSERT_DOUBLE_EQ(tt->Line0->y(i), t1->Line0->y(i)) << i;
    EXPECT_TRUE(tt->bb0->isVisible());
    EXPECT_TRUE(t1->bb0->isHidden());
    EXPECT_TRUE(t2->bb0->isHidden());

    // Points 1 to 3 marked on the plot (spread over its width); the thermometers follow.
    tt->Plot0->bottomAxis().setMinMax(0, tt->Line0->x(5));
    // The right button places the static marker and the left one the line marker. Their tags hold
    // the index of the point they stand on, here 1 and 3.
    tt->Plot0MouseUp(Qt::RightButton, At(*tt->Plot0, tt->Line0->x(1)));
    tt->Plot0MouseUp(Qt::LeftButton, At(*tt->Plot0, tt->Line0->x(3)));
    ASSERT_EQ(tt->LineMarker0->tag(), 3);
    ASSERT_EQ(tt->StaticMarker0->tag(), 1);
    EXPECT_EQ(t2->LineMarker0->tag(), 3);
    EXPECT_EQ(t1->StaticMarker0->tag(), 1);

    QTest::mouseClick(tt->bb0, Qt::LeftButton);
    IProcessWindow* process = main->ProcessWindow();
    tMemTable& table = process->Table();
    // Both marked points count, so points 1, 2 and 3 give three rows, and table row 0 belongs to
    // point 1.
    ASSERT_EQ(table.RecordCount(), 3);
    for (int row = 0; row < 3; ++row) {
        const double a = t1->Line0->y(1 + row), b = t2->Line0->y(1 + row);
        EXPECT_DOUBLE_EQ(table.RowValue(row, 2).toDouble(), std::min(a, b)) << row;
        EXPECT_DOUBLE_EQ(table.RowValue(row, 3).toDouble(), std::max(a, b)) << row;
        EXPECT_DOUBLE_EQ(table.RowValue(row, 4).toDouble(), std::abs(a - b)) << row;
    }
    // The first row has no row above it to take a change from, so d1 is null there. In row 2, d2
    // is the higher temperature at point 3 less the higher one at point 2.
    EXPECT_TRUE(table.RowValue(0, 5).isNull());
    EXPECT_DOUBLE_EQ(table.RowValue(2, 6).toDouble(),
                     std::max(t1->Line0->y(3), t2->Line0->y(3)) - std::max(t1->Line0->y(2), t2->Line0->y(2)));
    EXPECT_EQ(process->WriteMode(), int(tTableWriteMode::Rewrite));
}

TEST_F(DependencyHubTest, ModeFourDrawsTwoQuantitiesAsPercentagesOfTheirRangesAgainstAThird)
{
    // The mass window (the temperature window's stream and form) gives the abscissa; a voltage
    // window and a calibrated thermometer the ordinates: windows that hand their newest value to
    // the X-Y modes.
    hubsim::tHubConfig config = hubsim::MakeConfig({"L357", "V253", "Q757"});
    config.FramePeriodMs = 5;
    config.Ports[0].Wave = {hubsim::eWave::Ramp, 20, 180, 2.0};
    config.Ports[1].Wave = {hubsim::eWave::Ramp, -8, 8, 1.5};
    config.Ports[2].Wave = {hubsim::eWave::Ramp, 20, 60, 3.0};
    for (auto& port : config.Ports)
        port.Period = port.MinPeriod = 35000;
    StartHubs({config});
    auto main = Make();
    main->acMeasureConnect->Execute();
    ShowConnected(*main);
    // The main line of each sensor window, by source number.
    std::map<int, const chart::Series*> sensorLines;
    for (int tag : {0, 1, 2}) {
        TfmMeasureMDI* window = main->FindSensorWindow(tag);
        ASSERT_NE(window, nullptr) << tag;
        // The three windows are of different classes, so the plot and its line are found by object
        // name through the common base.
        sensorLines[tag] = window->findChild<chart::Plot*>(QStringLiteral("Plot0"))->series(QStringLiteral("Line0"));
    }
    const chart::Axis& massAxis = main->FindSensorWindow(0)->findChild<chart::Plot*>(QStringLiteral("Plot0"))->leftAxis();
    const QString xCaption = massAxis.caption();
    // Nothing in the program makes the template window: the test does, and the main window finds
    // it among the open forms.
    QPointer<TfmPreProcessTpl> tpl = new TfmPreProcessTpl(main.get(), main.get());

    int offered = 0;
    Prompts.AnswerDialog([&](QDialog& dialog) {
        auto& setup = dynamic_cast<TfmPreProcessSetup&>(dialog);
        offered = setup.cbX->count();
        // The entry is looked up by its text, so the test does not depend on the order in which
        // the sensors are offered.
        setup.cbX->setCurrentIndex(setup.cbX->findText(QStringLiteral("L357"), Qt::MatchContains));
        return QDialog::Accepted;
    });
    main->cbMode->setCurrentIndex(4);
    // Qt emits activated only for a user's choice, not for setCurrentIndex, so the handler is
    // called directly. The dialog's answer must be set up by then.
    main->cbModeChange();
    // A QPointer turns null when its window is deleted, so this shows that the mode change kept
    // the test's window and did not replace it.
    ASSERT_FALSE(tpl.isNull());
    EXPECT_EQ(offered, 3);
    EXPECT_EQ(main->FPreProcessForm.data(), tpl.data());
    EXPECT_EQ(tpl->Tag(), -2);
    ASSERT_TRUE(tpl->PercentMode());
    EXPECT_EQ(tpl->Plot0->bottomAxis().caption(), xCaption);

    // One label and one curve per ordinate, the label naming the quantity (blanks as U+00A0) and
    // its chart's range.
    struct tOrdinate {
        // The axis caption with no-break spaces, as in the label. The legends, the status line and
        // the exports below are expected to use this form, while xCaption keeps its ordinary
        // blanks.
        QString Name;
        chart::Series* Curve = nullptr;
        const chart::Series* Sensor = nullptr;
    };
    std::vector<tOrdinate> ordinates;
    for (const tVerticalLabel* label : tpl->RangeLabels()) {
        // The tag is the source number and ties the parts together: the same value finds the
        // sensor window, its main line and the template's curve.
        const chart::Axis& axis = main->FindSensorWindow(label->Tag())->findChild<chart::Plot*>()->leftAxis();
        QString name = axis.caption();
        name.replace(u' ', QChar(0xA0));
        EXPECT_EQ(label->Text(), name + QStringLiteral(" ( ") + FormatFloat(QStringLiteral("0.###"), axis.min())
                                     + QStringLiteral(" .. ") + FormatFloat(QStringLiteral("0.###"), axis.max())
                                     + QStringLiteral(" )"));
        tOrdinate ordinate{name, nullptr, sensorLines[label->Tag()]};
        for (const auto& curve : tpl->Plot0->seriesList())
            if (curve->tag() == label->Tag())
                ordinate.Curve = curve.get();
        ASSERT_NE(ordinate.Curve, nullptr) << label->Tag();
        ordinates.push_back(ordinate);
    }
    // Three sources less the one chosen as abscissa.
    ASSERT_EQ(ordinates.size(), 2u);
    ASSERT_EQ(tpl->Plot0->seriesList().size(), 2u);
    chart::Series& line0 = *tpl->Line0();
    EXPECT_EQ(ordinates[0].Curve, &line0);

    main->alMain->UpdateAll();
    ASSERT_TRUE(main->acMeasureStart->Enabled());
    main->acMeasureStart->Execute();
    EXPECT_FALSE(tpl->tbExportTable->isEnabled());
    for (const tOrdinate& o : ordinates)
        EXPECT_EQ(o.Curve->legend(), QStringLiteral("Зависимость ") + ExtractSeriesName(o.Name) + u'('
                                         + ExtractSeriesName(xCaption) + u')');
    EXPECT_TRUE(PumpEventsWhileProgressing(
        [&] { return ordinates[0].Curve->count() >= 8 && ordinates[1].Curve->count() >= 8; },
        [&] { return qint64(ordinates[0].Curve->count()) + ordinates[1].Curve->count(); }, 15000));
    main->acMeasureStop->Execute();
    EXPECT_TRUE(tpl->tbExportTable->isEnabled());

    // Every point is a mass the mass window plotted against readings the other windows plotted,
    // kept as percentages of their labels' ranges and read back in real units.
    for (const tOrdinate& o : ordinates)
        for (int i = 0; i < o.Curve->count(); ++i) {
            EXPECT_TRUE(Holds(*sensorLines[0], o.Curve->x(i))) << i;
            // The curve's own y is a percentage, so the reading comes from GetSeriesValue: on an
            // axis of -10 to 10 a reading of 5 is kept as 75. The way there and back can round,
            // hence the tolerance, while x is stored as it came and is compared exactly.
            EXPECT_TRUE(HoldsNear(*o.Sensor, tpl->GetSeriesValue(o.Curve, i))) << i;
        }

    const auto f = [](double v) { return FormatFloat(QStringLiteral("0.000"), v); };
    // The status line shows the newest values. Each curve is read at its own last point, because
    // one may be a point ahead of the other.
    QString status = xCaption + u'=' + f(line0.x(line0.count() - 1));
    for (const tOrdinate& o : ordinates)
        status += u' ' + o.Name + u'=' + f(tpl->GetSeriesValue(o.Curve, o.Curve->count() - 1));
    EXPECT_EQ(tpl->stb->currentMessage(), status);

    // The table has a row only where both curves have a point: counts of 9 and 8 give 8 rows.
    const int rows = std::min(ordinates[0].Curve->count(), ordinates[1].Curve->count());
    tpl->Plot0->bottomAxis().setMinMax(line0.x(0), line0.x(rows - 1));
    tpl->Plot0MouseUp(Qt::LeftButton, At(*tpl->Plot0, line0.x(2)));
    ASSERT_EQ(tpl->LineMarker0->tag(), 2);
    // Once the marker stands on point 2, each legend changes from the name of the dependency to
    // the values at that point, the ordinate first and the abscissa after four blanks.
    const QString dt = QStringLiteral("    ") + xCaption + u'=' + f(line0.x(2));
    for (const tOrdinate& o : ordinates)
        EXPECT_EQ(o.Curve->legend(), o.Name + u'=' + f(tpl->GetSeriesValue(o.Curve, 2)) + dt);

    QStringList expected{xCaption + QStringLiteral("\t0:") + ordinates[0].Name + QStringLiteral("\t1:")
                         + ordinates[1].Name};
    for (int r = 0; r < rows; ++r) {
        expected << f(line0.x(r));
        for (const tOrdinate& o : ordinates)
            expected.last() += u'\t' + f(tpl->GetSeriesValue(o.Curve, r));
    }
    Prompts.AnswerFile(Home.Path("dependency.txt"));
    tpl->tbExportTable->click();
    // Rows end in CR LF, the last one included, which the join alone would leave out.
    EXPECT_EQ(QString::fromUtf8(Home.Read("dependency.txt")), expected.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    // The main window's export of mode 4 reads the same names and values.
    expected[0] = xCaption + u'\t' + ordinates[0].Name + u'\t' + ordinates[1].Name;
    // Only the header differs from the file: this export has no 0: and 1: before the names, so the
    // data rows built above are used again.
    EXPECT_EQ(main->CollectExportData(), expected);
}

} // namespace
