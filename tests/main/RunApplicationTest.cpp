#include "app/RunApplication.h"

#include "app/SingleInstance.h"
#include "main/MainDM.h"
#include "main/MainFM.h"
#include "platform/Action.h"
#include "platform/ActionList.h"
#include <QMdiArea>
#include "platform/Exception.h"
#include "platform/SystemError.h"
#include "services/Format.h"
#include "services/Paths.h"
#include "services/StringTable.h"
#include "support/UiFixture.h"
#include "video/CameraFM.h"
#include "video/VideoDevices.h"
#include "windows/PictureMarkup.h"
#include "windows/ProcessSetupEditor.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <QLabel>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QPushButton>

namespace {
class RunApplicationTest : public tUiFixture {
protected:
    RunApplicationTest() { Home.Write(QStringLiteral("veltrana.cfg"), QByteArrayLiteral("UseFTDI=0\r\n")); }

    int Run(std::function<void(TfmMain&)> loop)
    {
        tApplicationOptions options;
        options.InstanceFolder = Instances.Root();
        options.TranslationsFolder = Translations;
        options.Loop = std::move(loop);
        return RunApplication(options);
    }

    TestDir Instances;
    QString Translations = tQtTranslation::DefaultFolder();
};

// The buttons and labels of the next modal dialog, read as soon as it shows; the dialog is then
// cancelled.
QStringList TextsOfTheNextModal(const std::function<void()>& open)
{
    QStringList texts;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        for (const QPushButton* button : dialog->findChildren<QPushButton*>())
            if (button->isVisible())
                texts << button->text().remove(u'&');
        for (const QLabel* label : dialog->findChildren<QLabel*>())
            if (label->isVisible() && !label->text().isEmpty())
                texts << label->text().remove(u'&');
        dialog->reject();
    });
    poll.start(10);
    open();
    return texts;
}
} // namespace

TEST_F(RunApplicationTest, ANormalRunLogsStartAndStopAndLetsTheNextStartIn)
{
    bool looped = false;
    QString versionShown;
    EXPECT_EQ(Run([&](TfmMain& window) {
                  looped = true;
                  EXPECT_EQ(fmMain, &window);
                  EXPECT_NE(dmMain, nullptr);
                  // The About command opens the program's About box.
                  Prompts.AnswerDialog([&](QDialog& about) {
                      versionShown = about.findChild<QLabel*>(QStringLiteral("lbVersion"))->text();
                      return int(QDialog::Accepted);
                  });
                  EXPECT_TRUE(window.acHelpAbout->Execute());
                  // The camera command opens the camera window, once, as the window of Tag -1.
                  tFixedVideoDevices noCameras({});
                  tScopedVideoDeviceSource useNoCameras(noCameras);
                  window.alMain->UpdateAll();
                  ASSERT_TRUE(window.acMeasureCamera->Enabled());
                  EXPECT_TRUE(window.acMeasureCamera->Execute());
                  auto* camera = window.ClientArea()->findChild<TfmCamera*>();
                  ASSERT_NE(camera, nullptr);
                  EXPECT_EQ(camera->Tag(), -1);
                  EXPECT_EQ(window.CameraWindow(), static_cast<ICameraWindow*>(camera));
                  window.alMain->UpdateAll();
                  EXPECT_FALSE(window.acMeasureCamera->Enabled());
                  // The processing window makes its picture mark-up window through the creator.
                  ASSERT_TRUE(FindPictureMarkupCreator());
                  EXPECT_NE(FindPictureMarkupCreator()(&window), nullptr);
                  // The experiment chooser makes the processing set-up editor through its creator.
                  ASSERT_TRUE(FindProcessSetupEditorCreator());
                  EXPECT_NE(FindProcessSetupEditorCreator()(&window, &window), nullptr);
              }),
              0);
    EXPECT_TRUE(looped);
    EXPECT_TRUE(versionShown.startsWith(LoadStr(5002)));
    EXPECT_EQ(fmMain, nullptr);
    EXPECT_EQ(dmMain, nullptr);
    EXPECT_EQ(Log, nullptr);
    const QString log = LogText();
    EXPECT_TRUE(log.contains(LoadStr(5000)));
    EXPECT_TRUE(log.endsWith(LoadStr(5001) + QStringLiteral("\r\n\r\n"))) << log.right(60).toStdString();

    tSingleInstance next(Instances.Root());
    EXPECT_TRUE(next.Acquire());
}

namespace {
// The tails of copies a person makes of the settings: dated as `date` writes dates, numbered,
// words with digits, the names the saves gave their temporaries until now, and near misses of the
// name they give them today.
const QStringList kCopyTails = {
    ".241216", ".171226", ".161224", ".20241216", ".2024-12-16", ".16.12.2024", ".16-12-24", ".bak", ".old",
    ".backup", ".orig", ".tmp", ".1", ".12345", ".old123", ".copy01", ".save01", ".v2", ".1abc123", ".1a2b3c4",
    ".1k3z9q2", ".z3k9qp", ".4fzyo8", ".1K3Z9Q2", "~", ".~1~", ".~veltrana-save-", ".~veltrana-save-0123456789a",
    ".~veltrana-save-0123456789abc", ".~veltrana-save-0123456789AB", ".~veltrana-save-0123456789a_",
    ".~veltrana-save-0123456789ab.bak", ".veltrana-save-0123456789ab", ".~veltrana-save-0123456789ab~"};
// The tail a save's temporary has today.
const QString kLeftoverTail = QStringLiteral(".~veltrana-save-k3j9x0q2m1zt");

// Bytes no two files share, with a NUL and a byte that is no UTF-8, to be compared byte for byte.
QByteArray ContentsOf(const QString& name) { return name.toUtf8() + QByteArrayLiteral("\r\n\0\xff[a]\r\nb=1\r\n"); }

// Sets the time a file last changed to an hour ago, as for a save that ended then.
void MakeOld(const QString& path)
{
    const timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 3600, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0) << path.toStdString();
}

// Every entry of `folder` with its contents: a link as what it points to, a folder as "/".
QMap<QString, QByteArray> Contents(const QString& folder)
{
    QMap<QString, QByteArray> contents;
    for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden)) {
        QFile file(info.filePath());
        if (info.isSymLink()) {
            contents[info.fileName()] = "-> " + QFile::encodeName(info.symLinkTarget());
        } else if (info.isDir()) {
            contents[info.fileName()] = "/";
        } else {
            contents[info.fileName()] = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("unreadable");
        }
    }
    return contents;
}

// `after` holds every entry of `before` unchanged and nothing else, the log apart.
void ExpectKept(const QMap<QString, QByteArray>& before, const QMap<QString, QByteArray>& after, const QString& log)
{
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (it.key() == log)
            continue;
        EXPECT_EQ(after.value(it.key(), "gone"), it.value()) << it.key().toStdString();
    }
    for (const QString& name : after.keys())
        EXPECT_TRUE(before.contains(name) || name == log) << name.toStdString();
}
} // namespace

// A copy killed while it saved the settings left the save's temporary beside them; the next start
// removes it, and nothing else: every copy a person made, read-only or not, beside the settings
// or beside the file a link of theirs points to, keeps every byte; so do the leftovers of the
// names the saves gave their temporaries before, the temporary of a save another copy is still
// writing, another file's temporary, and links and folders of the temporaries' form.
TEST_F(RunApplicationTest, AStartRemovesOnlyTheTemporaryOfASettingsSaveThatDidNotEnd)
{
    const QString ini = QFileInfo(ProgramPath(QStringLiteral(".ini"))).fileName();
    const QString logName = QFileInfo(ProgramPath(QStringLiteral(".log"))).fileName();
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "the settings are a link" : "the settings are a file");
        TestDir elsewhere, linkTargets;
        const TestDir& saved = linked ? elsewhere : Home;
        const QString savedName = linked ? QStringLiteral("школа.ini") : ini;
        QFile::remove(Home.Path(ini));
        saved.Write(savedName, ContentsOf(savedName));
        if (linked) {
            ASSERT_TRUE(QFile::link(saved.Path(savedName), Home.Path(ini)));
        }
        for (const QString& tail : kCopyTails) {
            Home.Write(ini + tail, ContentsOf(ini + tail));
            saved.Write(savedName + tail, ContentsOf(savedName + tail));
        }
        ASSERT_EQ(::chmod(QFile::encodeName(saved.Path(savedName + ".241216")).constData(), 0444), 0);
        saved.Write("other.ini" + kLeftoverTail, ContentsOf("other"));
        MakeOld(saved.Path("other.ini" + kLeftoverTail));
        const QString pointedTo = linkTargets.Write(QStringLiteral("x"), QByteArrayLiteral("kept"));
        ASSERT_TRUE(QFile::link(pointedTo, saved.Path(savedName + ".~veltrana-save-linklinklink")));
        ASSERT_TRUE(QDir(saved.Root()).mkdir(savedName + ".~veltrana-save-folderfolder"));
        // A save going on in another copy: its temporary is still locked by its writer, or it
        // changed a moment ago.
        const QString held = saved.Write(savedName + ".~veltrana-save-heldheldheld", ContentsOf("held"));
        MakeOld(held);
        QFile writer(held);
        ASSERT_TRUE(writer.open(QIODevice::ReadWrite));
        ASSERT_EQ(::flock(writer.handle(), LOCK_EX | LOCK_NB), 0);
        saved.Write(savedName + ".~veltrana-save-freshfreshfr", ContentsOf("fresh"));
        const QMap<QString, QByteArray> before = Contents(saved.Root());
        const QMap<QString, QByteArray> besideLinkBefore = Contents(Home.Root());

        const QString leftover = saved.Write(savedName + kLeftoverTail, ContentsOf("left"));
        MakeOld(leftover);
        QMap<QString, QByteArray> seen, seenBesideLink;
        EXPECT_EQ(Run([&](TfmMain&) {
                      seen = Contents(saved.Root());
                      seenBesideLink = Contents(Home.Root());
                  }),
                  0);
        EXPECT_FALSE(seen.contains(QFileInfo(leftover).fileName()));
        ExpectKept(before, seen, logName);
        ExpectKept(besideLinkBefore, seenBesideLink, logName);
        EXPECT_EQ(QFileInfo(saved.Path(savedName + ".241216")).permissions() & QFileDevice::WriteOwner, 0);
        EXPECT_EQ(linkTargets.Read(QStringLiteral("x")), QByteArrayLiteral("kept"));
        EXPECT_TRUE(LogText().contains(leftover)) << leftover.toStdString();

        ::chmod(QFile::encodeName(saved.Path(savedName + ".241216")).constData(), 0644);
        for (const QString& name : QDir(Home.Root()).entryList(QDir::Files | QDir::Hidden | QDir::System))
            if (name != QStringLiteral("veltrana.cfg") && name != logName)
                QFile::remove(Home.Path(name));
    }
}

TEST_F(RunApplicationTest, ErrorsThatReachTheTopAreShownAnAbortSilently)
{
    EXPECT_EQ(Run([](TfmMain&) { throw EAbort(); }), 0);
    EXPECT_TRUE(Prompts.Records().isEmpty());

    Prompts.AnswerMessage(mbOK);
    EXPECT_EQ(Run([](TfmMain&) { throw Exception(QStringLiteral("Сбой")); }), 0);
    ASSERT_EQ(Prompts.Records().size(), 1);
    EXPECT_EQ(Prompts.Records()[0].Kind, tMsgKind::Error);
    EXPECT_EQ(Prompts.Records()[0].CaptionId, 20000);
    EXPECT_EQ(Prompts.Records()[0].Text, QStringLiteral("Сбой"));
    EXPECT_TRUE(LogText().contains(QStringLiteral("Сбой")));

    Prompts.AnswerMessage(mbOK);
    EXPECT_EQ(Run([](TfmMain&) { throw 42; }), 0);
    ASSERT_EQ(Prompts.Records().size(), 2);
    EXPECT_EQ(Prompts.Records()[1].Text, QStringLiteral("Non-VCL Exception"));

    // Every way out released the single-instance lock.
    tSingleInstance next(Instances.Root());
    EXPECT_TRUE(next.Acquire());
}

TEST_F(RunApplicationTest, AMissingSettingsFileIsReportedAfterCleanup)
{
    QFile::remove(Home.Path(QStringLiteral("veltrana.cfg")));
    Prompts.AnswerMessage(mbOK);
    bool looped = false;
    EXPECT_EQ(Run([&](TfmMain&) { looped = true; }), 0);
    EXPECT_FALSE(looped);
    const QString expected = FormatStr(LoadStr(1004), {ProgramPath(QStringLiteral(".cfg"))});
    ASSERT_EQ(Prompts.Records().size(), 1);
    EXPECT_EQ(Prompts.Records()[0].CaptionId, 20000);
    EXPECT_EQ(Prompts.Records()[0].Text, expected);
    const QString log = LogText();
    EXPECT_LT(log.indexOf(QStringLiteral("TfmMain::Cleanup")), log.indexOf(expected));
    EXPECT_GE(log.indexOf(QStringLiteral("TfmMain::Cleanup")), 0);
}

TEST_F(RunApplicationTest, ASecondStartRaisesTheFirstAndEndsWithoutLogging)
{
    tSingleInstance first(Instances.Root());
    ASSERT_TRUE(first.Acquire());
    QSignalSpy restored(&first, &tSingleInstance::RestoreRequested);
    const QString logBefore = LogText();

    bool looped = false;
    EXPECT_EQ(Run([&](TfmMain&) { looped = true; }), 0);
    EXPECT_FALSE(looped);
    EXPECT_TRUE(restored.wait(3000));
    EXPECT_EQ(LogText(), logBefore);
    EXPECT_TRUE(Prompts.Records().isEmpty());
}

TEST_F(RunApplicationTest, ALockThatCannotBeTakenIsASystemFailureNotASecondCopy)
{
    // Something that is no lock file where the lock belongs; a folder that cannot exist.
    TestDir file;
    file.Write(QStringLiteral("plain"), QByteArray("x"));
    struct tCase {
        const char* Name;
        QString Folder;
        int Error;
    };
    QDir().mkpath(Instances.Path(tSingleInstance::Name() + QStringLiteral(".lock")));
    const tCase cases[] = {
        {"a folder at the lock's place", Instances.Root(), EISDIR},
        {"a folder under a file", file.Path(QStringLiteral("plain/instances")), ENOTDIR},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Prompts.Clear();
        Prompts.AnswerMessage(mbOK);
        tApplicationOptions options;
        options.InstanceFolder = c.Folder;
        bool looped = false;
        options.Loop = [&](TfmMain&) { looped = true; };
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(RunApplication(options), 0);
        EXPECT_LT(clock.elapsed(), 2000) << "no copy was waited for";
        EXPECT_FALSE(looped);
        ASSERT_EQ(Prompts.Records().size(), 1);
        EXPECT_EQ(Prompts.Records()[0].CaptionId, 20000);
        EXPECT_EQ(Prompts.Records()[0].Text, LoadStr(903) + LoadStr(1002) + SystemErrorText(c.Error));
    }
}

TEST_F(RunApplicationTest, TheRunningCopyRestoresItsWindowWhenAskedEvenUnderAModalBox)
{
    bool restored = false;
    Run([&](TfmMain& window) {
        window.showMinimized();
        // Device discovery is not what this test is about.
        window.tmStartup->stop();
        QDialog box(&window);
        box.setModal(true);
        box.show();
        tSingleInstance later(Instances.Root());
        EXPECT_FALSE(later.Acquire());
        restored = QTest::qWaitFor([&] { return !window.isMinimized(); }, 3000);
        box.close();
    });
    EXPECT_TRUE(restored);
}

TEST_F(RunApplicationTest, TheChooserAddsAScenarioAndItsChoiceIsApplied)
{
    // The choose command stays disabled in this program: its handler is reached as the action would.
    struct tOpenMain : TfmMain {
        using TfmMain::acMeasureChooseExperimentExecute;
    };
    Run([&](TfmMain& window) {
        window.tmStartup->stop();
        window.alMain->UpdateAll();
        EXPECT_FALSE(window.acMeasureChooseExperiment->Enabled());
        Prompts.AnswerDialog([&](QDialog& dialog) {
            auto* add = dialog.findChild<QToolButton*>(QStringLiteral("sbAdd"));
            auto* tree = dialog.findChild<QTreeWidget*>(QStringLiteral("tvExperiments"));
            EXPECT_TRUE(add && tree && add->isHidden());
            if (!add || !tree)
                return int(QDialog::Rejected);
            add->click();
            tree->setCurrentItem(tree->topLevelItem(0));
            dialog.findChild<QPushButton*>(QStringLiteral("bbOk"))->click();
            return dialog.result();
        });
        Prompts.AnswerInput(QStringLiteral("Маятник"));
        (window.*&tOpenMain::acMeasureChooseExperimentExecute)(nullptr);
        EXPECT_EQ(window.GetExperimentID(), 2);
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Вельтрана - 1 - [Маятник]"));
        ASSERT_NE(dmMain->FindExperiment(2), nullptr);
        EXPECT_EQ(dmMain->FindExperiment(2)->Name, QStringLiteral("Маятник"));
    });
    EXPECT_EQ(Home.Read("experiments.txt"), "2=.\\scenario\\002scn.ini\r\n");
    EXPECT_TRUE(QFile::exists(Home.Path("scenario/002scn.ini")));
}

// The window system shows a window's title followed by the application's display name when one
// was set apart from the program's name; the program's own start-up sets none, so the main window
// names the program once, with an experiment's name after it too.
TEST_F(RunApplicationTest, TheMainWindowsTitleNamesTheProgramOnce)
{
    Run([&](TfmMain& window) {
        window.tmStartup->stop();
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Вельтрана - 1"));
        const QString name = QCoreApplication::applicationName();
        EXPECT_EQ(name, QStringLiteral("Вельтрана - 1"));
        // A display name that only follows the application's name is none of its own.
        QCoreApplication::setApplicationName(QStringLiteral("probe"));
        const QString display = QGuiApplication::applicationDisplayName();
        QCoreApplication::setApplicationName(name);
        EXPECT_EQ(display, QStringLiteral("probe"));
    });
}

TEST_F(RunApplicationTest, QtsOwnDialogsSpeakRussianAndWithoutTheCatalogueTheProgramStillStarts)
{
    QStringList save, box;
    Run([&](TfmMain& window) {
        window.tmStartup->stop();
        tQtPrompts real;
        tFileDialogOptions options;
        options.Filter = QStringLiteral("Текстовые файлы (*.txt)|*.txt");
        options.InitialDir = Home.Root();
        save = TextsOfTheNextModal([&] { EXPECT_FALSE(real.SaveFile(options)); });
        box = TextsOfTheNextModal([&] { real.Confirm(QStringLiteral("Сохранить изменения?")); });
    });
    EXPECT_TRUE(save.contains(QStringLiteral("Сохранить")) && save.contains(QStringLiteral("Отмена")))
        << save.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(save.contains(QStringLiteral("Имя файла:"))) << save.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(box.mid(0, 2), QStringList({QStringLiteral("Да"), QStringLiteral("Нет")}));
    EXPECT_FALSE(LogText().contains(QStringLiteral("qtbase_ru")));
    // After the run the program's translation is gone again.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));

    TestDir empty;
    Translations = empty.Root();
    bool looped = false;
    Run([&](TfmMain& window) {
        window.tmStartup->stop();
        looped = true;
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
    });
    EXPECT_TRUE(looped);
    EXPECT_EQ(LogText().count(QStringLiteral("qtbase_ru not found")), 1);
    EXPECT_TRUE(Prompts.Records().isEmpty());
}
