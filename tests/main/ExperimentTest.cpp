/*
 * Checks how the main window applies a chosen experiment, handles the measuring modes and point
 * requests, and sets up the plot of sensors over another sensor. A test fills the catalogue in
 * memory, installs hooks in place of the chooser and the feature windows, then calls an action's
 * handler directly and reads back the window's state. Answers to prompts are queued before the
 * call that asks. Sensor windows come either from simulated hub rows through the registered
 * classes or straight from AddSensor. The main window is a local of the test body, so it dies
 * before the fixture clears the hooks.
 */
#include "main/ExperimentKit.h"

#include "platform/Exception.h"
#include "platform/WaitUntil.h"
#include "support/FakeDependencyWindow.h"
#include "windows/BinMeasureMDIFM.h"
#include "windows/MDIFM.h"
#include "windows/PreProcessSetupFM.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QTreeWidget>

namespace {
// Windows whose class name decides how the mode change treats them.
class TfmCalibratedSensor : public tChartSensor {
    Q_OBJECT
public:
    using tChartSensor::tChartSensor;
};

// The second chart gives one window two channels: Plot0 is channel 0 with the range 0 to 100,
// Plot1 is channel 1 with -5 to 5. The constructor takes the main window alone because AddSensor
// creates its class as W(&main).
class TfmV957 : public tChartSensor {
    Q_OBJECT
public:
    explicit TfmV957(IMainServices* main) : tChartSensor(main)
    {
        AddChart(QStringLiteral("Plot1"), QStringLiteral("U2"), -5, 5);
    }
};

class ExperimentTest : public tMainHubFixture {
protected:
    ExperimentTest()
    {
        // Unknown codes and R657 open calibrated windows; R756 a bit-stream window.
        for (const char* name : {"TfmUnknown", "TfmR657"})
            Classes.Register(QLatin1String(name), [](IMainServices* main) {
                return std::make_unique<TfmCalibratedSensor>(main);
            });
        Classes.Register(QStringLiteral("TfmR756"), [](IMainServices* main) {
            return std::make_unique<TfmBinMeasureMDI>(main);
        });
    }

    // An experiment of the catalogue with its sensors (model codes) and list lines.
    tMyExperiment& AddExperiment(int id, const QStringList& codes, const QStringList& measure = {},
                                 const QStringList& process = {})
    {
        // Sensors are appended while the name and lists are overwritten, so use an id once per
        // test; a second call with the same id would leave the sensors of both.
        tMyExperiment& e = DataModule.Experiments()[id];
        e.ID = id;
        e.Name = QStringLiteral("Опыт %1").arg(id);
        for (const QString& code : codes) {
            tMySensor sensor;
            sensor.Name = code;
            e.Sensors.push_back(sensor);
        }
        e.Measure = measure;
        e.Process = process;
        return e;
    }

    static bool Checked(const TfmMain& main, int row)
    {
        return main.lvSensors->topLevelItem(row)->checkState(0) == Qt::Checked;
    }

    // Null has two meanings here: the row has no window, or its window is no tChartSensor, as with
    // the bit-stream window of R756.
    static tChartSensor* Sensor(TfmMain& main, int row) { return qobject_cast<tChartSensor*>(main.FindSensorWindow(row)); }

    // The chooser answers `id`; the process creator counts and makes nothing visible.
    void Choose(int id)
    {
        // The id is captured by value because the hook is called after Choose has returned.
        TfmMain::SetExperimentChooser([id](TfmMain&) { return id; });
    }
};

TEST_F(ExperimentTest, WithoutHooksTheChoiceIsInertAndStaysDisabled)
{
    auto main = Make();
    AddExperiment(5, {QStringLiteral("X001")});
    EXPECT_FALSE(main->acMeasureChooseExperiment->Enabled());
    EXPECT_FALSE(main->acMeasureChooseExperiment->Execute());
    // A direct call passes by the disabled action, so this shows that the handler itself copes
    // with a missing chooser and leaves the experiment at -1.
    main->acMeasureChooseExperimentExecute(main->acMeasureChooseExperiment);
    EXPECT_EQ(main->GetExperimentID(), -1);
    EXPECT_TRUE(main->CheckSetup());
    EXPECT_EQ(main->ProcessWindow(), nullptr);
    EXPECT_FALSE(main->DependencySetX(1));
    // As shipped: the time mode, the point commands hidden, the experiment commands disabled.
    EXPECT_EQ(main->cbMode->currentIndex(), 0);
    EXPECT_FALSE(main->acMeasureSavePoint->Visible());
    EXPECT_FALSE(main->acMeasureDropPoint->Visible());
    for (tAction* action : {main->acDataProcess, main->acDataPreProcess, main->acDataReport, main->acServiceRunExt})
        EXPECT_FALSE(action->Enabled()) << action->objectName().toStdString();
}

TEST_F(ExperimentTest, ACancelledChoiceLeavesNoExperimentAndNoFeatureWindows)
{
    auto main = Make();
    AddExperiment(9, {QStringLiteral("X001")});
    tFakeDependencyWindow* made = nullptr;
    TfmMain::SetDependencyCreator([&](TfmMain& owner) {
        made = new tFakeDependencyWindow(false, &owner);
        return made;
    });
    Choose(9);
    main->acMeasureChooseExperimentExecute(nullptr);
    ASSERT_NE(made, nullptr);
    // The QPointer turns null when the widget is destroyed, so the check after the second choice
    // tells a deleted window from one that is merely hidden. The raw pointer could not be examined
    // at that point.
    QPointer<QWidget> dependency = made;
    EXPECT_EQ(made->WindowTag, -2);
    EXPECT_TRUE(made->isVisible());
    EXPECT_EQ(main->windowTitle(), QStringLiteral("Вельтрана - 1 - [Опыт 9]"));

    // Without the creator the second choice can't make a new window, so the null FPreProcessForm
    // below comes from discarding the old one.
    TfmMain::SetDependencyCreator({});
    Choose(-1);
    main->acMeasureChooseExperimentExecute(nullptr);
    EXPECT_EQ(main->GetExperimentID(), -1);
    EXPECT_EQ(main->windowTitle(), QStringLiteral("Вельтрана - 1"));
    EXPECT_TRUE(dependency.isNull());
    EXPECT_TRUE(main->FPreProcessForm.isNull());
}

TEST_F(ExperimentTest, TheChoiceAppliesTheExperimentToRowsAndWindows)
{
    auto main = Connect({{"X001", "X002", "X001", "X001"}});
    ASSERT_EQ(main->lvSensors->topLevelItemCount(), 4);
    // Row 0 starts unchecked so that the choice has to check it again; left checked, the later
    // expectation would hold even if the choice did nothing to it.
    main->SetRowChecked(0, false);
    QCoreApplication::sendPostedEvents();
    // With the rows X001, X002, X001, X001 the two X001 entries claim rows 0 and 2. Row 1 matches
    // no entry and row 3 is one X001 too many, so the hide option unchecks both. The option's key
    // is in capitals and still has to work.
    AddExperiment(5, {QStringLiteral("X001"), QStringLiteral("_FAKE_"), QStringLiteral("X001"), QStringLiteral("CAMERA")},
                  {QStringLiteral("sensor_X001_window=Minimize")},
                  {QStringLiteral("HIDEUNUSEDSENSORS=1"), QStringLiteral("ExternalAppHint=Таблица")});
    const tMyExperiment* initialised = nullptr;
    int processWindows = 0;
    TfmMain::SetProcessCreator([&](TfmMain&, const tMyExperiment& e) -> IProcessWindow* {
        // Keeps the address of the catalogue entry, which DataModule owns, so its ID can still be
        // read after the choice. The null result stands for a process that opens no window.
        initialised = &e;
        ++processWindows;
        return nullptr;
    });
    Choose(5);
    main->acMeasureChooseExperimentExecute(nullptr);

    EXPECT_EQ(main->GetExperimentID(), 5);
    EXPECT_EQ(processWindows, 1);
    ASSERT_NE(initialised, nullptr);
    EXPECT_EQ(initialised->ID, 5);
    EXPECT_EQ(main->acServiceRunExt->Hint(), QStringLiteral("Таблица"));
    // The two X001 entries take the first two X001 rows (row 0 checked again); the rest go.
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(Checked(*main, 0));
    EXPECT_FALSE(Checked(*main, 1));
    EXPECT_TRUE(Checked(*main, 2));
    EXPECT_FALSE(Checked(*main, 3));
    for (int row : {0, 2}) {
        tChartSensor* sensor = Sensor(*main, row);
        ASSERT_NE(sensor, nullptr) << row;
        EXPECT_EQ(sensor->InitExperiments, 1);
        EXPECT_EQ(sensor->InitName, QStringLiteral("X001"));
        EXPECT_GE(sensor->UpdateChooses, 1);
        EXPECT_TRUE(sensor->parentWidget()->isMinimized());
    }
    // An unchecked row loses its window as well as its check mark.
    EXPECT_EQ(Sensor(*main, 3), nullptr);

    // "_FAKE_" and the missing camera are short of the set-up: the question decides.
    Prompts.AnswerMessage(mbNo);
    // The same incomplete set-up is asked about twice: No makes the check fail and Yes lets it
    // pass, so the result is the user's answer and not a fixed refusal.
    EXPECT_FALSE(main->CheckSetup());
    ASSERT_EQ(Prompts.Records().size(), 1);
    EXPECT_EQ(Prompts.Records()[0].CaptionId, 20003);
    EXPECT_EQ(Prompts.Records()[0].Text, QStringLiteral("Внимание! Установка собрана не полностью.\r\nЗапустить измерения?"));
    Prompts.AnswerMessage(mbYes);
    EXPECT_TRUE(main->CheckSetup());
}

TEST_F(ExperimentTest, TheSetUpCheckCountsTheCameraAndCheckedRows)
{
    auto main = Connect({{"X001", "X002"}});
    ShowConnected(*main);
    // X002 is found in row 1 but the camera is not there yet, so the first check below comes up
    // one short. Row 0 with X001 is unused by the experiment and tests the hide option.
    AddExperiment(6, {QStringLiteral("X002"), QStringLiteral("CAMERA")},
                  {}, {QStringLiteral("HideUnusedSensors=yes"), QStringLiteral("WindowArrange=cascade")});
    Choose(6);
    main->acMeasureChooseExperimentExecute(nullptr);
    QCoreApplication::sendPostedEvents();
    // A HideUnusedSensors that is no number reads as 0: the other row stays.
    EXPECT_TRUE(Checked(*main, 0));
    // Cascaded: the second window stands below and right of the first.
    const QList<QMdiSubWindow*> subs = main->ClientArea()->subWindowList(QMdiArea::CreationOrder);
    ASSERT_EQ(subs.size(), 2);
    EXPECT_GT(subs[1]->pos().x(), subs[0]->pos().x());
    EXPECT_GT(subs[1]->pos().y(), subs[0]->pos().y());

    Prompts.AnswerMessage(mbNo);
    EXPECT_FALSE(main->CheckSetup());
    // Any window with Tag -1 is the camera.
    auto* camera = new TfmMDI(main.get());
    camera->SetTag(-1);
    main->ClientArea()->addSubWindow(camera)->show();
    // No answer is queued because no question is due: row 1 supplies X002 and the window with Tag
    // -1 supplies the camera.
    EXPECT_TRUE(main->CheckSetup());
    // An unchecked row is no sensor of the set-up.
    main->SetRowChecked(1, false);
    // The camera is still there, so the renewed question comes from unchecking row 1 alone.
    Prompts.AnswerMessage(mbNo);
    EXPECT_FALSE(main->CheckSetup());
}

TEST_F(ExperimentTest, ReportAndExternalProgramFollowTheExperiment)
{
    auto main = Make();
    // The script writes to a relative path, so ran.txt turns up in the home folder only if the
    // program was started with that folder as its working directory.
    Home.Write(QStringLiteral("run.sh"), QByteArrayLiteral("#!/bin/sh\necho ran > ran.txt\n"));
    // The owner's execute permission is needed to start the script directly; a freshly written
    // file doesn't normally have it.
    QFile::setPermissions(Home.Path(QStringLiteral("run.sh")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    AddExperiment(5, {QStringLiteral("X001")}, {}, {QStringLiteral("ExternalApp=run.sh")});
    AddExperiment(7, {QStringLiteral("X001")}, {}, {QStringLiteral("ExternalApp=missing.exe"),
                                                    QStringLiteral("ReportTemplate=Lab.rtf")});
    QStringList templates;
    TfmMain::SetReportCreator([&](TfmMain& owner, const QString& name) {
        templates << name;
        return new QWidget(&owner, Qt::Window);
    });
    Choose(5);
    main->acMeasureChooseExperimentExecute(nullptr);
    main->alMain->UpdateAll();
    EXPECT_TRUE(main->acDataReport->Enabled());
    EXPECT_TRUE(main->acServiceRunExt->Enabled());
    // Experiment 5 gives no ExternalAppHint, so the default text stands.
    EXPECT_EQ(main->acServiceRunExt->Hint(), QStringLiteral("Запустить внешнюю программу"));
    main->acDataReportExecute(nullptr);
    main->acDataReportExecute(nullptr);
    // Two calls but one entry: the second call found the report window still open and did not ask
    // the creator again. The name is the default one, as experiment 5 sets no ReportTemplate.
    EXPECT_EQ(templates, QStringList{QStringLiteral("Template.rtf")});
    ASSERT_FALSE(main->FReportForm.isNull());
    EXPECT_TRUE(main->FReportForm->isVisible());

    // The program runs in the program's folder.
    main->acServiceRunExtExecute(nullptr);
    // The program runs as a separate process, so its file appears some time after the call
    // returns; the wait is limited to 5000 ms.
    EXPECT_TRUE(WaitUntil([&] { return QFile::exists(Home.Path(QStringLiteral("ran.txt"))); }, 5000, main.get()));

    // The next choice discards the report window; a missing program is only logged.
    Choose(7);
    main->acMeasureChooseExperimentExecute(nullptr);
    EXPECT_TRUE(main->FReportForm.isNull());
    main->acServiceRunExtExecute(nullptr);
    EXPECT_TRUE(LogText().contains(QStringLiteral("missing.exe")));
    main->acDataReportExecute(nullptr);
    EXPECT_EQ(templates.last(), QStringLiteral("Lab.rtf"));
}

TEST_F(ExperimentTest, PointRequestsAreTakenOncePerWindow)
{
    auto main = Make();
    AddSensor(*main, 1, QStringLiteral("X001"));
    // This is a plain tChartSensor that merely carries the code V957, so the two-channel rule
    // tested below can't depend on the window's class name.
    AddSensor(*main, 33, QStringLiteral("V957"));
    auto* camera = new TfmMDI(main.get());
    camera->SetTag(-1);
    main->ClientArea()->addSubWindow(camera)->show();
    main->cbMode->setCurrentIndex(1);
    main->FAbscissa = 4;
    main->acMeasureSavePointExecute(nullptr);
    main->acMeasureSavePointExecute(nullptr);
    // In mode 1 a request moves the abscissa on by one, so two requests take it from 4 to 6
    // although the first was not yet taken.
    EXPECT_DOUBLE_EQ(main->FAbscissa, 6);
    // Sensor 33 uses bit 1 as sensor 1 does; the camera raises no request.
    EXPECT_EQ(main->acMeasureSavePoint->Tag(), 0b10);

    double abscissa = 0;
    EXPECT_TRUE(main->TakeSavePoint(abscissa, 1, 0));
    EXPECT_DOUBLE_EQ(abscissa, 6);
    // The first take cleared the bit, so a second one for the same request finds nothing and one
    // request can't yield two points.
    EXPECT_FALSE(main->TakeSavePoint(abscissa, 1, 0));

    // A V957 window keeps its request until its second channel took it.
    main->acMeasureSavePointExecute(nullptr);
    // Channel 0 gets the point but leaves the bit set, channel 1 gets it and clears the bit, and
    // the third call therefore fails. Clearing it at channel 0 would lose the second channel's
    // point.
    EXPECT_TRUE(main->TakeSavePoint(abscissa, 33, 0));
    EXPECT_TRUE(main->TakeSavePoint(abscissa, 33, 1));
    EXPECT_FALSE(main->TakeSavePoint(abscissa, 33, 1));

    // Without a window the request is dropped.
    main->acMeasureSavePoint->SetTag(1 << 5);
    EXPECT_TRUE(main->TakeSavePoint(abscissa, 5, 0));
    EXPECT_EQ(main->acMeasureSavePoint->Tag(), 0);
}

TEST_F(ExperimentTest, TypedStepsAndAbscissasAreAskedUntilANumber)
{
    auto main = Make();
    AddSensor(*main, 0, QStringLiteral("X001"));
    main->cbMode->setCurrentIndex(2);
    main->FStep = 0.5;
    main->FAbscissa = 3;
    Prompts.AnswerInput(QStringLiteral("2"));
    main->acMeasureSavePointExecute(nullptr);
    // The typed step takes effect one point later: the old step 0.5 gives 3 + 0.5 = 3.5, and the
    // typed 2 is used by the next request, 3.5 + 2 = 5.5.
    EXPECT_DOUBLE_EQ(main->FAbscissa, 3.5);
    ASSERT_EQ(Prompts.Records().size(), 1);
    EXPECT_EQ(Prompts.Records()[0].Caption, QStringLiteral("Ввод данных"));
    EXPECT_EQ(Prompts.Records()[0].Text, QStringLiteral("Подтвердите значение шага:"));
    EXPECT_EQ(Prompts.Records()[0].Initial, QStringLiteral("0.5"));
    Prompts.AnswerInput(QStringLiteral("2"));
    main->acMeasureSavePointExecute(nullptr);
    EXPECT_DOUBLE_EQ(main->FAbscissa, 5.5);

    main->cbMode->setCurrentIndex(3);
    // Clears the request left by mode 2, so that the bit checked below can only come from the
    // typed abscissa.
    main->acMeasureSavePoint->SetTag(0);
    // Two refused answers are followed by a good one: "abc" and the empty text bring the question
    // back, and "1,25" is read with a decimal comma as 1.25.
    Prompts.AnswerInput(QStringLiteral("abc")).AnswerInput(QString()).AnswerInput(QStringLiteral("1,25"));
    main->acMeasureSavePointExecute(nullptr);
    EXPECT_DOUBLE_EQ(main->FAbscissa, 1.25);
    EXPECT_EQ(main->acMeasureSavePoint->Tag(), 1);
    // An empty optional is a cancelled prompt, unlike the empty text above. It ends the asking,
    // keeps the abscissa at 1.25 and raises no request.
    Prompts.AnswerInput(std::nullopt);
    main->acMeasureSavePoint->SetTag(0);
    main->acMeasureSavePointExecute(nullptr);
    EXPECT_DOUBLE_EQ(main->FAbscissa, 1.25);
    EXPECT_EQ(main->acMeasureSavePoint->Tag(), 0);
}

TEST_F(ExperimentTest, DroppingAPointKeepsLinesOfOnePoint)
{
    auto main = Make();
    tChartSensor* sensor = AddSensor(*main, 0, QStringLiteral("X001"));
    chart::Series* line = sensor->findChild<chart::Plot*>(QStringLiteral("Plot0"))->series(QStringLiteral("Line0"));
    line->addXY(1, 1);
    main->cbMode->setCurrentIndex(2);
    main->FStep = 2;
    main->FAbscissa = 5;
    main->acMeasureDropPointExecute(nullptr);
    EXPECT_EQ(line->count(), 1);
    // The abscissa steps back by FStep, 5 - 2 = 3, even though the line kept its single point.
    EXPECT_DOUBLE_EQ(main->FAbscissa, 3);
    line->addXY(2, 2);
    main->acMeasureDropPointExecute(nullptr);
    // With two points on the line the drop does remove one, so the limit lies at one point and
    // dropping as such works.
    EXPECT_EQ(line->count(), 1);
}

TEST_F(ExperimentTest, ManualModesCloseWindowsThatCannotFollowThem)
{
    auto main = Connect({{"R756", "X001"}});
    ShowConnected(*main);
    auto* camera = new TfmMDI(main.get());
    camera->SetTag(-1);
    main->ClientArea()->addSubWindow(camera)->show();
    ASSERT_NE(main->FindSensorWindow(0), nullptr);
    main->cbMode->setCurrentIndex(1);
    main->cbModeChange();
    // Closing a window may leave work in posted events, so they are delivered before the row and
    // its window are looked at.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(main->FindSensorWindow(0), nullptr);
    EXPECT_FALSE(Checked(*main, 0));
    // The camera is neither closed nor hidden, although it is no chart window either.
    EXPECT_FALSE(camera->IsTornDown());
    EXPECT_TRUE(camera->isVisible());
    EXPECT_TRUE(main->acMeasureSavePoint->Visible());
    EXPECT_TRUE(main->acMeasureDropPoint->Visible());

    auto* plot = main->FindSensorWindow(1)->findChild<chart::Plot*>(QStringLiteral("Plot0"));
    EXPECT_EQ(plot->bottomAxis().caption(), QStringLiteral("Номер"));
    EXPECT_TRUE(plot->series(QStringLiteral("Line0"))->pointsVisible());
    main->cbMode->setCurrentIndex(5);
    main->cbModeChange();
    // The letter after the comma is the Cyrillic U+0441, escaped because it looks like the Latin
    // c. The strings are compared by code, so swapping the two would break the check.
    EXPECT_EQ(plot->bottomAxis().caption(), QStringLiteral("t, \u0441"));
    EXPECT_FALSE(plot->series(QStringLiteral("Line0"))->pointsVisible());
    main->cbMode->setCurrentIndex(0);
    main->cbModeChange();
    EXPECT_EQ(plot->bottomAxis().caption(), QStringLiteral("t, c"));
    EXPECT_FALSE(main->acMeasureSavePoint->Visible());
}

// The dependency set-up of modes 4 and 5 over a template window (found among the open forms).
class DependencySetUpTest : public ExperimentTest {
protected:
    // The main window may already have deleted the template, and then the QPointer is null and the
    // delete does nothing. A plain pointer would be deleted twice.
    ~DependencySetUpTest() override { delete Window.data(); }
    // Made with the fixture, so it already exists when the test creates its main window and
    // changes the mode.
    QPointer<tFakeDependencyWindow> Window = new tFakeDependencyWindow(true);
};

TEST_F(DependencySetUpTest, OrdinatesGetLinesLabelsAndColours)
{
    auto main = Make();
    tChartSensor* x = AddSensor(*main, 2, QStringLiteral("X001"));
    x->findChild<chart::Plot*>()->leftAxis().setCaption(QStringLiteral("r, мм"));
    for (int tag : {4, 5, 6, 7})
        AddSensor<TfmV957>(*main, tag, QStringLiteral("V957"));
    QStringList items;
    Prompts.AnswerDialog([&](QDialog& dialog) {
        // A cast to a reference throws if another dialog comes up, so the test fails here instead
        // of going on with a wrong object.
        auto& setup = dynamic_cast<TfmPreProcessSetup&>(dialog);
        for (int i = 0; i < setup.cbX->count(); ++i)
            items << setup.cbX->itemText(i);
        setup.cbX->setCurrentIndex(static_cast<int>(items.indexOf(QStringLiteral("2 : X001 (r, мм)"))));
        return QDialog::Accepted;
    });
    main->cbMode->setCurrentIndex(4);
    main->cbModeChange();
    // One chart of sensor 2 and two charts for each of the four V957 windows make 1 + 4 * 2 = 9
    // choices. The one taken as abscissa leaves 8 ordinates, the number of labels and lines
    // expected below.
    ASSERT_EQ(items.size(), 9);
    EXPECT_TRUE(items.contains(QStringLiteral("4.1 : V957 (U2)")));
    EXPECT_TRUE(items.contains(QStringLiteral("7.0 : V957 (T, °C)")));
    ASSERT_FALSE(Window.isNull());
    EXPECT_EQ(main->FSensorX, 2);
    EXPECT_EQ(main->FSensorY, -10);
    EXPECT_EQ(Window->WindowTag, -2);
    EXPECT_TRUE(Window->isVisible());
    EXPECT_TRUE(Window->PercentMode);
    EXPECT_EQ(Window->Chart->bottomAxis().caption(), QStringLiteral("r, мм"));
    EXPECT_EQ(Window->Chart->leftAxis().max(), 100);

    ASSERT_EQ(Window->Labels.size(), 8);
    ASSERT_EQ(Window->Chart->seriesList().size(), 8u);
    // Six colours differ; the seventh and eighth lines share the same one, so lines past the sixth
    // can't be told apart by colour.
    const QList<QColor> colours = {Qt::red, Qt::blue, QColor(0, 255, 0), Qt::magenta, Qt::cyan, Qt::yellow,
                                   QColor(128, 0, 128), QColor(128, 0, 128)};
    QList<int> tags;
    for (int j = 0; j < 8; ++j) {
        EXPECT_EQ(Window->Labels[j].Colour, colours[j]) << j;
        const chart::Series& line = *Window->Chart->seriesList()[static_cast<size_t>(j)];
        EXPECT_EQ(line.tag(), Window->Labels[j].Tag) << j;
        if (j > 0) {
            // The first line is the template's own and keeps its name. Added lines are numbered
            // from 2, so j = 1 is Line2 and j = 7 is Line8, and there is no Line1.
            EXPECT_EQ(line.name(), QStringLiteral("Line%1").arg(j + 1));
            EXPECT_EQ(line.pen().color(), colours[j]) << j;
        }
        tags << Window->Labels[j].Tag;
    }
    // The second chart of a V957 window is channel 1 of that sensor; blanks of a caption stay
    // inside the name.
    ASSERT_TRUE(tags.contains(4 + 256));
    ASSERT_TRUE(tags.contains(4));
    EXPECT_EQ(Window->Labels[tags.indexOf(4 + 256)].Text, QStringLiteral("U2 ( -5 .. 5 )"));
    // The blank inside the caption becomes a no-break space, while those around the range stay
    // ordinary.
    EXPECT_EQ(Window->Labels[tags.indexOf(4)].Text, QStringLiteral("T,\u00A0°C ( 0 .. 100 )"));
}

TEST_F(DependencySetUpTest, WithoutChartsTheModeFallsBackToTime)
{
    auto main = Make();
    Prompts.AnswerMessage(mbOK);
    main->cbMode->setCurrentIndex(5);
    main->cbModeChange();
    EXPECT_EQ(Prompts.MessageTexts(), QStringList{QStringLiteral("Недостаточно датчиков для вывода данной зависимости.")});
    EXPECT_EQ(Prompts.Records()[0].CaptionId, 20001);
    EXPECT_EQ(main->cbMode->currentIndex(), 0);
    EXPECT_EQ(main->FSensorX, -100);
    // The template window is gone too, though the mode never got as far as using it.
    EXPECT_TRUE(Window.isNull());
}

TEST_F(DependencySetUpTest, AnR657IsTheFixedAbscissaAndCancelEndsTheMode)
{
    auto main = Make();
    AddSensor(*main, 1, QStringLiteral("X001"));
    AddSensor(*main, 3, QStringLiteral("R657"));
    Prompts.AnswerDialog([&](QDialog& dialog) {
        auto& setup = dynamic_cast<TfmPreProcessSetup&>(dialog);
        // With an R657 present the user can't pick the abscissa: the box is disabled and already
        // stands on sensor 3, although sensor 1 comes first.
        EXPECT_FALSE(setup.cbX->isEnabled());
        EXPECT_EQ(setup.cbX->currentText(), QStringLiteral("3 : R657 (T, °C)"));
        return QDialog::Rejected;
    });
    main->cbMode->setCurrentIndex(4);
    main->cbModeChange();
    // Cancelling has the same outcome as having no charts: back to mode 0, the template deleted
    // and the ordinate number at -100.
    EXPECT_EQ(main->cbMode->currentIndex(), 0);
    EXPECT_TRUE(Window.isNull());
    EXPECT_EQ(main->FSensorY, -100);
}

TEST_F(DependencySetUpTest, AKeyPressPointIsScaledToEachLinesRange)
{
    auto main = Make();
    tChartSensor* x = AddSensor(*main, 1, QStringLiteral("X001"));
    tChartSensor* y = AddSensor(*main, 3, QStringLiteral("X002"));
    x->Values[0] = 7;
    y->Values[0] = 20;
    // Makes the main window adopt the template as its FPreProcessForm, which the point requests
    // below then feed.
    main->acDataPreProcessExecute(nullptr);
    ASSERT_EQ(main->FPreProcessForm.data(), Window.data());
    chart::Series& line0 = *Window->Chart->series(QStringLiteral("Line0"));
    line0.setTag(3);
    chart::Series& flat = Window->Chart->addSeries(QStringLiteral("Line2"));
    // The tag names the sensor whose value the line plots, here sensor 1, which is also the
    // abscissa. Its label gets the range 5 to 5, whose zero width would mean dividing by zero.
    flat.setTag(1);
    Window->AddLabel(3, 10, 30);
    Window->AddLabel(1, 5, 5);
    // The index is set without calling cbModeChange, so no set-up dialog comes up; the two sensor
    // numbers it would have chosen are filled in by hand.
    main->cbMode->setCurrentIndex(5);
    main->FSensorX = 1;
    main->FSensorY = -10;
    main->acMeasureSavePointExecute(nullptr);
    ASSERT_EQ(line0.count(), 1);
    EXPECT_DOUBLE_EQ(line0.x(0), 7);
    // The ordinate is a percentage of the label's range: 20 within 10 to 30 gives (20 - 10) / (30
    // - 10) * 100 = 50. The abscissa 7 is plotted unscaled.
    EXPECT_DOUBLE_EQ(line0.y(0), 50);
    // A range of equal ends has no percentage: no point, a log line.
    EXPECT_EQ(flat.count(), 0);
    EXPECT_TRUE(LogText().contains(QStringLiteral("no width")));
    EXPECT_EQ(Window->StatusUpdates, 1);
    // A window that delivers nothing adds no point; dropping in mode 5 works on the plot.
    y->Values.clear();
    main->acMeasureSavePointExecute(nullptr);
    EXPECT_EQ(line0.count(), 1);
    line0.addXY(8, 60);
    main->acMeasureDropPointExecute(nullptr);
    EXPECT_EQ(line0.count(), 1);
}

TEST_F(ExperimentTest, CloneComponentCopiesALineOfTheSameKindOnly)
{
    auto main = Make();
    chart::Plot plot;
    chart::Series& source = plot.addSeries(QStringLiteral("Line0"), chart::SeriesKind::Ordered);
    source.setPen(QPen(Qt::green, 3));
    source.setPointsVisible(true);
    chart::Series& copy = plot.addSeries(QStringLiteral("Line2"), chart::SeriesKind::Ordered);
    main->CloneComponent(source, copy);
    EXPECT_EQ(copy.pen().width(), 3);
    EXPECT_TRUE(copy.pointsVisible());
    // The look is copied but the name is not; a copied name would leave two lines called Line0 in
    // one plot, where lines are looked up by name.
    EXPECT_EQ(copy.name(), QStringLiteral("Line2"));
    chart::Series& other = plot.addSeries(QStringLiteral("Line3"), chart::SeriesKind::Time);
    try {
        main->CloneComponent(source, other);
        // Reached when the call returns normally. Without it a missing exception would skip the
        // catch block and the test would pass.
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Типы клонируемых объектов не совместимы."));
    }
}

} // namespace

#include "ExperimentTest.moc"
