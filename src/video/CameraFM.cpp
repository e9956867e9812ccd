/*
 * Drives the camera window: a live page that previews, records and grabs frames through
 * FCaptureManager, and a file page that plays a video or shows a still picture with markup over
 * it. The constructor builds the actions, pages and timers and joins the player and FController to
 * the view by callbacks; AfterConstruction then makes the capture manager and starts the device. A
 * finished recording or a saved frame is opened on the file page, so the live page feeds the file
 * page through files on disk. The timers refresh the status bar, the markup lists, an attached
 * label and the run backwards. FAviInfo holds the open video's rate and size, and ShowCurrentFrame
 * has to fill it before a time is worked out from a frame number.
 */
#include "video/CameraFM.h"

#include "platform/Action.h"
#include "platform/ActionList.h"
#include "platform/EnableTimer.h"
#include "platform/Exception.h"
#include "platform/FileError.h"
#include "platform/Guard.h"
#include "platform/JpegCodec.h"
#include "platform/PanelStatusBar.h"
#include "platform/TextFile.h"
#include "platform/chart/ChartTypes.h"
#include "services/FormatDateTime.h"
#include "services/FormatFloat.h"
#include "services/Numbers.h"
#include "services/Paths.h"
#include "services/UiPrompts.h"
#include "video/DxCaptureManager.h"
#include "video/MarkupList.h"
#include "video/MarkupView.h"
#include "video/VideoFileInfoFM.h"
#include "video/VideoPlayer.h"
#include "video/VideoStepFM.h"
#include "windows/BitmapFile.h"
#include "windows/MeasureMDIFM.h"
#include "windows/WindowMessages.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QPixmap>
#include <QProgressBar>
#include <QScrollArea>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// The live picture's scroll box asks for room for the whole picture, so the window opens showing
// all of it (a scroll area's own hint is a fixed small size).
class tPictureScroll : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    // Adds the frame on both sides to the widget's own size; without a widget the base class
    // answers. With NoFrame set in BuildLayout the frame width is 0, so the 800 x 600 panel asks
    // for just that.
    QSize sizeHint() const override
    {
        const int frame = 2 * frameWidth();
        return widget() ? widget()->size() + QSize(frame, frame) : QScrollArea::sizeHint();
    }
};

const QString kPageCamera = QStringLiteral("&Камера");
const QString kPageFile = QStringLiteral("&Файл");

// acViewRecordExecute hands the chosen name on without asking about an existing file, so
// OverwritePrompt is where the user agrees to replace one.
tFileDialogOptions RecordingOptions()
{
    tFileDialogOptions options;
    options.DefaultExt = QStringLiteral("avi");
    options.Filter = QStringLiteral("AVI-файлы (*.avi)|*.avi|Архивы изображений (*.bpz, *.jpz)|*.bpz, *.jpz|Все файлы (*.*)|*.*");
    options.OverwritePrompt = true;
    options.InitialDir = ProgramFolder();
    return options;
}

// What a recording whose writing failed left: why, where its frames are and that the file it was
// to replace is untouched.
QString RecordingFailureText(const tRecordingEnd& end)
{
    QString text = QStringLiteral("Запись видео прервана.\r\n") + end.Failure;
    if (end.KeptFileName.isEmpty())
        text += QStringLiteral("\r\nЗаписанное не сохранено: в файл не попало ни одного кадра.");
    else
        text += QStringLiteral("\r\nЗаписанное до сбоя сохранено в файле '%1'.").arg(end.KeptFileName);
    // A recording that ended under its own name has replaced the file, and a name nobody used
    // before has no earlier file: in both cases this sentence would be untrue, hence the two
    // conditions.
    if (end.KeptFileName != end.FileName && QFileInfo::exists(end.FileName))
        text += QStringLiteral("\r\nПрежний файл '%1' не изменён.").arg(end.FileName);
    return text;
}

// A picture file opened and saved as JPEG; any other name is a Windows bitmap.
bool IsJpegName(const QString& fileName)
{
    // The text after the last dot decides, in any letter case: "x.JPG" is JPEG, while "x.jpg.bmp"
    // is a bitmap.
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    return suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg");
}

tFileDialogOptions StillOptions()
{
    tFileDialogOptions options;
    options.DefaultExt = QStringLiteral("bmp");
    options.Filter = QStringLiteral("BMP-файлы (*.bmp)|*.bmp|Все файлы (*.*)|*.*");
    options.OverwritePrompt = true;
    return options;
}

// The filter index counts from 1 in the order of the Filter string. acFileOpenExecute switches on
// the same numbers, so a filter added or moved here has to be matched there.
tFileDialogOptions OpenOptions(int filterIndex)
{
    tFileDialogOptions options;
    options.DefaultExt = QStringLiteral("avi");
    options.Filter = QStringLiteral("Видеофайлы (*.avi)|*.avi|Графические файлы (*.BMP; *.JPG)|*BMP; *JPG|Все файлы (*.*)|*.*");
    options.FilterIndex = filterIndex;
    options.FileMustExist = true;
    return options;
}

QWidget* BlackPanel(const char* name, QWidget* parent)
{
    auto* panel = new QWidget(parent);
    panel->setObjectName(QLatin1String(name));
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, Qt::black);
    panel->setPalette(palette);
    // A plain child widget does not paint its palette's background unless it is told to fill it.
    panel->setAutoFillBackground(true);
    return panel;
}

} // namespace

// Shortens a path to at most size - 1 characters and keeps the file name in preference to the
// folders. With size 25 the room is 24: "/home/user/videos/experiment.avi" has a name part of 15
// with its slash, which leaves 24 - 3 - 15 = 6 for the head and gives "/home/.../experiment.avi".
QString CompactPath(const QString& path, int size)
{
    if (size <= 0)
        return QString();
    const int room = size - 1; // the end of the string takes a place
    if (path.size() <= room)
        return path;
    const QString dots = QStringLiteral("...");
    const qsizetype slash = path.lastIndexOf(u'/');
    const QString name = slash >= 0 ? path.mid(slash) : path; // with its slash
    const qsizetype head = room - dots.size() - name.size();
    if (slash > 0 && head > 0)
        return path.left(head) + dots + name;
    // No part of the folder fits beside the dots, so the name goes alone, without its slash.
    const QString bare = slash >= 0 ? path.mid(slash + 1) : path;
    if (bare.size() <= room)
        return bare;
    // Even the name is too long: its end is cut for the dots, and where the room is under three
    // characters the dots are cut as well. Size 3 gives "..", size 1 an empty string.
    return bare.left(qMax<qsizetype>(0, room - dots.size())) + dots.left(qMin<qsizetype>(room, dots.size()));
}

// Whole frames per second, never below 1, since callers divide by it and take it as a step length.
// A header with a zero rate or scale counts as 1; rate 25 over scale 1 gives 25, and a rate of one
// frame in several seconds is lifted to 1.
int FramesPerSecond(const tAviFileInfo& info)
{
    if (info.dwRate == 0 || info.dwScale == 0)
        return 1;
    return qMax(1, RoundValue(double(info.dwRate) / double(info.dwScale)));
}

TfmCamera::TfmCamera(IMainServices* mainServices, QWidget* parent, std::unique_ptr<tPlayerTicker> ticker)
    : TfmMDI(mainServices, parent),
      FController(tMarkupPolicy::Camera([this](tGraphicObject& shape) { StampShape(shape); })),
      FPlayer(std::make_unique<tVideoPlayer>(std::move(ticker)))
{
    setObjectName(QStringLiteral("fmCamera"));
    SetCaption(QStringLiteral("Устройство видеозахвата"));
    // The camera window is the one window of Tag -1, whoever made it.
    SetTag(-1);
    // The actions come before the layout because BuildLayout and BuildFilePage put them on the
    // toolbars. The callbacks below come after it, as they use pbView and the lists that it makes.
    BuildCameraActions();
    BuildControlActions();
    BuildProcessActions();
    BuildLayout();

    // The player reports in two ways: OnFrame brings pictures to show, OnNotify says that its
    // state changed, and MediaPlayer1Notify then brings the window in line once the player is at
    // rest.
    FPlayer->OnNotify = [this] { MediaPlayer1Notify(); };
    FPlayer->OnFrame = [this](const QImage& frame, int64_t) { ShowFrame(frame); };
    FController.OnRepaint = [this] { pbView->update(); };
    FController.OnShapeAdded = [this](tMarkupKind kind, tGraphicObject* shape) { List(kind)->AddRow(shape, FController.Axis()); };
    FController.OnRefreshRows = [this] { RefreshLists(); };
    // A drag does not rebuild the lists at each mouse step. It starts tmUpdate, which refreshes
    // them every 100 ms until the drag has ended.
    FController.OnDragStep = [this] { EnableTimer(*tmUpdate); };
    FController.OnToolChanged = [this](tMarkupTool tool) { ShowTool(tool); };
    // The view asks for the frame number when it needs it, so it cannot hold a stale one; a still
    // picture, having no player open, counts as frame 0.
    pbView->CurrentFrame = [this] { return VideoOpen() ? static_cast<int>(FPlayer->Position()) : 0; };
}

TfmCamera::~TfmCamera()
{
    // The rows point at the shapes; the capture goes before the panel it paints into.
    FCaptureManager.reset();
}

void TfmCamera::BuildCameraActions()
{
    alCamera = new tActionList(this, QStringLiteral("alCamera"));
    const auto add = [this](const char* name, const QString& caption, const QString& hint) {
        tAction* a = alCamera->Add(QString::fromLatin1(name), caption, hint);
        a->setProperty("Category", QStringLiteral("Video"));
        return a;
    };
    acViewStart = add("acViewStart", QStringLiteral("&Пуск"), QStringLiteral("Запустить захват видео"));
    acViewStop = add("acViewStop", QStringLiteral("&Стоп"), QStringLiteral("Остановить захват видео"));
    acViewSetup = add("acViewSetup", QStringLiteral("&Настройки..."), QStringLiteral("Изменить настройки устройства видеозахвата"));
    acViewRecord = add("acViewRecord", QStringLiteral("&Запись"), QStringLiteral("Записывает данные с камеры в файл"));
    acViewCompress = add("acViewCompress", QStringLiteral("&Сжатие..."), QStringLiteral("Выбор алгоритма сжатия"));
    acViewDisplay = add("acViewDisplay", QStringLiteral("&Дисплей..."),
                        QStringLiteral("Изменить настройки отображения устройства видеозахвата"));
    // The form left this action its identifier as caption; users see what its hint says it does.
    acViewSource = add("acViewSource", QStringLiteral("&Источник..."), QStringLiteral("Изменить параметры источника видео"));
    acViewSource->setIcon(style()->standardIcon(QStyle::SP_ComputerIcon));
    acVideoFileParam = add("acVideoFileParam", QStringLiteral("&Параметры видеофайла "),
                           QStringLiteral("Задать параметры видеофайла для захвата"));
    acViewSave = add("acViewSave", QStringLiteral("&Сохранить"), QStringLiteral("Сохранить изображение в файл"));

    for (tAction* a : {acViewStart, acViewStop}) {
        a->SetEnabled(false);
        a->SetVisible(false);
    }
    acViewDisplay->SetVisible(false);
    acVideoFileParam->SetVisible(false);
    // The check mark shows while a recording runs.
    acViewRecord->SetChecked(false);
    acViewRecord->setCheckable(true);

    acViewRecord->OnExecute = [this](QObject*) { acViewRecordExecute(); };
    acViewSave->OnExecute = [this](QObject*) { acViewSaveExecute(); };
    acViewSetup->OnExecute = [this](QObject*) { acViewSetupExecute(); };
    acViewSource->OnExecute = [this](QObject*) { acViewSourceExecute(); };
    acViewCompress->OnExecute = [this](QObject*) { acViewCompressExecute(); };
    acViewDisplay->OnExecute = [](QObject*) {};
    acVideoFileParam->OnExecute = [](QObject*) {};

    // This action stays enabled while a recording runs, because the same command stops it.
    acViewRecord->OnUpdate = [this](tAction* a) { a->SetEnabled(DeviceChosen()); };
    // These would change the graph or the file page under a running recording, so they wait until
    // it has ended.
    for (tAction* a : {acViewSetup, acVideoFileParam, acViewCompress, acViewDisplay, acViewSource, acViewSave})
        a->OnUpdate = [this](tAction* action) { action->SetEnabled(DeviceChosen() && !Recording()); };
}

void TfmCamera::BuildControlActions()
{
    alControl = new tActionList(this, QStringLiteral("alControl"));
    const auto add = [this](const char* name, const QString& caption, const QString& hint, QStyle::StandardPixmap icon) {
        tAction* a = alControl->Add(QString::fromLatin1(name), caption, hint);
        a->setIcon(style()->standardIcon(icon));
        return a;
    };
    acFileOpen = add("acFileOpen", QStringLiteral("&Открыть..."), QStringLiteral("Открыть файл для обработки"), QStyle::SP_DialogOpenButton);
    acFileClose = add("acFileClose", QStringLiteral("&Закрыть"), QStringLiteral("Закрыть файл и удалить все данные обработки"),
                      QStyle::SP_DialogCloseButton);
    acVideoPlay = add("acVideoPlay", QStringLiteral("П&роигрывание"), QStringLiteral("Проиграть открытый файл"), QStyle::SP_MediaPlay);
    acVideoStop = add("acVideoStop", QStringLiteral("С&топ"), QStringLiteral("Остановить проигрывание файла"), QStyle::SP_MediaStop);
    acVideoPause = add("acVideoPause", QStringLiteral("&Пауза"), QStringLiteral("Приостановить/возобновить проигрывание файла"),
                       QStyle::SP_MediaPause);
    acVideoStep = add("acVideoStep", QStringLiteral("Шаг &вперед"), QStringLiteral("Переместиться на шаг вперед"),
                      QStyle::SP_MediaSkipForward);
    acVideoBack = add("acVideoBack", QStringLiteral("Шаг &назад"), QStringLiteral("Переместиться на шаг назад"),
                      QStyle::SP_MediaSkipBackward);
    acVideoPlayStep = add("acVideoPlayStep", QStringLiteral("П&роигрывание до..."), QStringLiteral("Проиграть вперед до точки останова"),
                          QStyle::SP_MediaSeekForward);
    acVideoPlayStepBack = add("acVideoPlayStepBack", QStringLiteral("П&роигрывание назад..."),
                              QStringLiteral("Проиграть назад до точки останова"), QStyle::SP_MediaSeekBackward);
    acVideoStepSize = add("acVideoStepSize", QStringLiteral("&Длина шага..."), QStringLiteral("Задать длину шага"),
                          QStyle::SP_FileDialogDetailedView);
    acProcessInfo = add("acProcessInfo", QStringLiteral("&Информация о файле..."), QStringLiteral("Вывести информацию об открытом файле"),
                        QStyle::SP_FileDialogInfoView);
    acAddProcessSheet = add("acAddProcessSheet", QStringLiteral("&Добавить"), QStringLiteral("Добавить лист обработки"),
                            QStyle::SP_FileIcon);
    acDropProcessSheet = add("acDropProcessSheet", QStringLiteral("&Удалить"), QStringLiteral("Удалить лист обработки"),
                             QStyle::SP_TrashIcon);
    acAddProcessSheet->SetVisible(false);
    acDropProcessSheet->SetVisible(false);

    acFileOpen->OnExecute = [this](QObject*) { acFileOpenExecute(); };
    acFileClose->OnExecute = [this](QObject*) { acFileCloseExecute(); };
    acVideoPlay->OnExecute = [this](QObject*) { acVideoPlayExecute(); };
    acVideoStop->OnExecute = [this](QObject*) { acVideoStopExecute(); };
    acVideoPause->OnExecute = [this](QObject*) { acVideoPauseExecute(); };
    acVideoStep->OnExecute = [this](QObject*) { acVideoStepExecute(); };
    acVideoBack->OnExecute = [this](QObject*) { acVideoBackExecute(); };
    acVideoPlayStep->OnExecute = [this](QObject*) { acVideoPlayStepExecute(); };
    acVideoPlayStepBack->OnExecute = [this](QObject*) { acVideoPlayStepBackExecute(); };
    acVideoStepSize->OnExecute = [this](QObject*) { acVideoStepSizeExecute(); };
    acProcessInfo->OnExecute = [this](QObject*) { acProcessInfoExecute(); };

    // The OnUpdate handlers below read the player's mode afresh each time, so no command here has
    // to switch the buttons itself.
    const auto mode = [this] { return FPlayer->Mode(); };
    for (tAction* a : {acVideoPlay, acVideoStepSize})
        a->OnUpdate = [this](tAction* action) { action->SetEnabled(StoppedOrPaused()); };
    for (tAction* a : {acVideoStop, acVideoPause})
        a->OnUpdate = [mode](tAction* action) {
            action->SetEnabled(mode() == tVideoPlayer::tMode::Playing || mode() == tVideoPlayer::tMode::Paused);
        };
    // The position can equal Length, one past the last frame, and there is nothing ahead from
    // there.
    for (tAction* a : {acVideoStep, acVideoPlayStep})
        a->OnUpdate = [this](tAction* action) {
            action->SetEnabled(VideoOpen() && FPlayer->Position() < FPlayer->Length() && StoppedOrPaused());
        };
    acVideoBack->OnUpdate = [this](tAction* a) { a->SetEnabled(VideoOpen() && FPlayer->Position() > 0 && StoppedOrPaused()); };
    // A run backwards is made of single seeks by tmPlayBack, not of the player's Playing mode.
    // With the player paused, the timer is what tells a run under way from a rest.
    acVideoPlayStepBack->OnUpdate = [this, mode](tAction* a) {
        a->SetEnabled(VideoOpen() && FPlayer->Position() > 0
                      && (mode() == tVideoPlayer::tMode::Stopped
                          || (mode() == tVideoPlayer::tMode::Paused && !tmPlayBack->isActive())));
    };
    acProcessInfo->OnUpdate = [this](tAction* a) { a->SetEnabled(VideoOpen()); };
    // Goes by the picture and not by the player, since a still picture is open without any video.
    acFileClose->OnUpdate = [this](tAction* a) { a->SetEnabled(!Picture().isNull()); };
}

void TfmCamera::BuildLayout()
{
    tbMDI->setToolButtonStyle(Qt::ToolButtonTextOnly);
    tbMDI->addActions({acViewStart, acViewStop, acViewRecord, acViewSave});
    tbMDI->addSeparator();
    tbMDI->addActions({acViewSetup, acViewCompress, acViewDisplay, acViewSource, acVideoFileParam});
    cbCamera = new QComboBox(cbMDI);
    cbCamera->setObjectName(QStringLiteral("cbCamera"));
    cbCamera->setEditable(false);
    cbCamera->setFixedWidth(181);
    AddBand(cbCamera);
    // The activated signal comes from a choice by the user, not from setCurrentIndex, which is why
    // AfterConstruction calls cbCameraChange itself after selecting a device.
    connect(cbCamera, &QComboBox::activated, this, GuardedSlot([this] { cbCameraChange(); }));

    pcMain = new QTabWidget(this);
    pcMain->setObjectName(QStringLiteral("pcMain"));
    ClientLayout()->addWidget(pcMain);

    tsCamera = new QWidget(pcMain);
    tsCamera->setObjectName(QStringLiteral("tsCamera"));
    scbCamera = new tPictureScroll(tsCamera);
    scbCamera->setObjectName(QStringLiteral("scbCamera"));
    scbCamera->setWidgetResizable(false);
    // The live picture stays in the middle of the page however the page is sized.
    scbCamera->setAlignment(Qt::AlignCenter);
    scbCamera->setFrameShape(QFrame::NoFrame);
    QPalette black = scbCamera->palette();
    black.setColor(QPalette::Window, Qt::black);
    scbCamera->setPalette(black);
    scbCamera->setBackgroundRole(QPalette::Window);
    scbCamera->viewport()->setPalette(black);
    scbCamera->viewport()->setAutoFillBackground(true);
    pnCamera = BlackPanel("pnCamera", scbCamera);
    // The size has to be set by now: AfterConstruction hands this panel and its rectangle to the
    // capture manager as the place to paint.
    pnCamera->setFixedSize(800, 600);
    scbCamera->setWidget(pnCamera);
    auto* cameraLayout = new QVBoxLayout(tsCamera);
    cameraLayout->setContentsMargins(0, 0, 0, 0);
    cameraLayout->addWidget(scbCamera);
    pcMain->addTab(tsCamera, kPageCamera);

    BuildFilePage();

    stbCamera = new tPanelStatusBar(this);
    stbCamera->setObjectName(QStringLiteral("stbCamera"));
    stbCamera->setSizeGripEnabled(false);
    // Panel 0 takes the width the others leave, panel 1 shows the time and panel 2 the frame
    // numbers; tmTimer and UpdateStatusBar address them by these indices.
    stbCamera->AddPanel({QString(), 50, Qt::AlignLeft, true});
    stbCamera->AddPanel({QString(), 50, Qt::AlignHCenter, true});
    stbCamera->AddPanel({QString(), 50, Qt::AlignHCenter, true});
    connect(stbCamera, &tPanelStatusBar::Resized, this, GuardedSlot([this] { UpdateStatusBar(); }));
    FormLayout()->addWidget(stbCamera);

    // Makes a stopped timer that calls a method of the window through GuardedSlot. The commands
    // start the timers when there is work for them.
    const auto timer = [this](const char* name, int interval, void (TfmCamera::*handler)()) {
        auto* t = new QTimer(this);
        t->setObjectName(QLatin1String(name));
        t->setInterval(interval);
        connect(t, &QTimer::timeout, this, GuardedSlot([this, handler] { (this->*handler)(); }));
        return t;
    };
    tmUpdate = timer("tmUpdate", 100, &TfmCamera::tmUpdateTimer);
    tm = timer("tm", 500, &TfmCamera::tmTimer);
    tmGrabFrame = timer("tmGrabFrame", 100, &TfmCamera::tmGrabFrameTimer);
    tmPlayBack = timer("tmPlayBack", 100, &TfmCamera::tmPlayBackTimer);
    resize(1000, 720);
}

void TfmCamera::BuildFilePage()
{
    tsFile = new QWidget(pcMain);
    tsFile->setObjectName(QStringLiteral("tsFile"));
    slH = new QSplitter(Qt::Horizontal, tsFile);
    slH->setObjectName(QStringLiteral("slH"));

    auto* pnFile = new QWidget(slH);
    pnFile->setObjectName(QStringLiteral("pnFile"));
    slV = new QSplitter(Qt::Vertical, pnFile);
    slV->setObjectName(QStringLiteral("slV"));
    scbFile = new QScrollArea(slV);
    scbFile->setObjectName(QStringLiteral("scbFile"));
    scbFile->setWidgetResizable(false);
    scbFile->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    pbView = new tMarkupView(FController, scbFile);
    pbView->setObjectName(QStringLiteral("pbView"));
    scbFile->setWidget(pbView);

    pnControl = new QWidget(slV);
    pnControl->setObjectName(QStringLiteral("pnControl"));
    pbNavigate = new QProgressBar(pnControl);
    pbNavigate->setObjectName(QStringLiteral("pbNavigate"));
    pbNavigate->setTextVisible(false);
    pbNavigate->setRange(0, 100);
    pbNavigate->setValue(0);
    pbNavigate->setMaximumHeight(12);
    tbViewControl = new QToolBar(pnControl);
    tbViewControl->setObjectName(QStringLiteral("tbViewControl"));
    tbViewControl->setToolButtonStyle(Qt::ToolButtonIconOnly);
    tbViewControl->addActions({acFileOpen, acFileClose});
    tbViewControl->addSeparator();
    tbViewControl->addActions({acVideoPlay, acVideoPause, acVideoPlayStepBack, acVideoPlayStep, acVideoStop});
    tbViewControl->addSeparator();
    tbViewControl->addActions({acVideoBack, acVideoStep});
    // The two sheet actions after this separator are hidden, so it is hidden too; otherwise two
    // separators would stand side by side.
    tbViewControl->addSeparator()->setVisible(false);
    tbViewControl->addActions({acAddProcessSheet, acDropProcessSheet});
    tbViewControl->addSeparator();
    tbViewControl->addActions({acVideoStepSize, acProcessInfo});
    auto* controlLayout = new QVBoxLayout(pnControl);
    controlLayout->setContentsMargins(2, 2, 2, 2);
    controlLayout->setSpacing(2);
    controlLayout->addWidget(pbNavigate);
    controlLayout->addWidget(tbViewControl);
    controlLayout->addStretch(1);
    // Extra height goes to the picture, while the control strip below keeps its own. The
    // horizontal splitter does the same between the picture and the lists.
    slV->setStretchFactor(0, 1);
    slV->setStretchFactor(1, 0);
    auto* fileLayout = new QVBoxLayout(pnFile);
    fileLayout->setContentsMargins(0, 0, 0, 0);
    fileLayout->addWidget(slV);

    pnProcess = new QWidget(slH);
    pnProcess->setObjectName(QStringLiteral("pnProcess"));
    pcFile = new QTabWidget(pnProcess);
    pcFile->setObjectName(QStringLiteral("pcFile"));
    pcFile->setTabPosition(QTabWidget::South);
    const tMarkupPages pages = AddMarkupPages(*pcFile);
    lvPoints = pages.Points;
    lvLines = pages.Lines;
    lvAngles = pages.Angles;
    lvCircle = pages.Circles;
    pcFile->setCurrentIndex(static_cast<int>(FController.Policy().FirstPage));
    ClearSelectionOnLeave(*pcFile);
    // All four lists share one handler, which learns from its argument which list the selection
    // changed in.
    for (tMarkupList* list : {lvPoints, lvLines, lvAngles, lvCircle})
        connect(list, &QTreeWidget::itemSelectionChanged, this, GuardedSlot([this, list] { RowSelectionChanged(list); }));
    tbProcess = BuildProcessToolBar(pnProcess);
    auto* processLayout = new QVBoxLayout(pnProcess);
    processLayout->setContentsMargins(0, 0, 0, 0);
    processLayout->setSpacing(0);
    processLayout->addWidget(tbProcess);
    processLayout->addWidget(pcFile);
    slH->setStretchFactor(0, 1);
    slH->setStretchFactor(1, 0);
    // The two widths add up to the 1000 pixels that BuildLayout gives the window.
    slH->setSizes({620, 380});

    auto* pageLayout = new QVBoxLayout(tsFile);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->addWidget(slH);
    pcMain->addTab(tsFile, kPageFile);
}

// Second stage of the start, which may fail without losing the window: on an exception the capture
// side is taken down, the reason is shown and the file page can still be used. FInitializing stays
// set meanwhile, so that naming the device does not build the graph before the compressor and
// sound names are known.
void TfmCamera::AfterConstruction()
{
    try {
        FCaptureManager = std::make_unique<TdxCaptureManager>(pnCamera, pnCamera->rect(), true);
        FCompressDialog = new TfmVideoCompress(this);

        // The "no device" entry stands first, so index 0 means that nothing is chosen and
        // DeviceChosen can test for an index above 0.
        QStringList devices{kNoVideoDevice};
        FCaptureManager->EnumVideoCaptureDevices(devices);
        cbCamera->clear();
        cbCamera->addItems(devices);
        // Takes the first real device if there is one: with two cameras the list has three entries
        // and index 1 is selected; with none, index 0.
        cbCamera->setCurrentIndex(devices.size() >= 2 ? 1 : 0);
        cbCameraChange();

        QStringList compressors{kNoVideoDevice};
        FCaptureManager->EnumVideoCompressDevices(compressors);
        FCompressDialog->lbVideoCompress->clear();
        FCompressDialog->lbVideoCompress->addItems(compressors);
        // The row is set before GetCompressorName is asked on the next line, so the manager starts
        // with the first entry, the one that stands for none.
        FCompressDialog->lbVideoCompress->setCurrentRow(0);
        FCaptureManager->SetVideoCompressDeviceName(FCompressDialog->GetCompressorName());
        FCaptureManager->SetAudioCaptureDeviceName(kNoVideoDevice);
        FCaptureManager->SetAudioCompressDeviceName(kNoVideoDevice);

        // With no device chosen a failed build is expected and stays silent.
        if (Rebuild([this] { return FCaptureManager->ConstructGraph(true, true); }) != 0 && DeviceChosen())
            Prompts().Warning(QStringLiteral("Невозможно запустить устройство видеозахвата \"%1\".\r\nПричина: %2")
                                  .arg(cbCamera->currentText(), FCaptureManager->LastError()));
    } catch (const Exception& e) {
        Guard([this] { Cleanup(); });
        Prompts().Warning(e.Message());
    } catch (const std::exception& e) {
        Guard([this] { Cleanup(); });
        Prompts().Warning(QString::fromLocal8Bit(e.what()));
    }
    // Cleared after a failure as well. The handlers then find no capture manager and return at
    // once.
    FInitializing = false;
}

// Undoes a start that failed part way, so anything may be missing. The timers stop first, because
// their handlers use the manager and the player; the lists are emptied before the controller drops
// the shapes their rows point at.
void TfmCamera::Cleanup()
{
    for (QTimer* t : {tmUpdate, tm, tmGrabFrame, tmPlayBack})
        if (t)
            t->stop();
    FCaptureManager.reset();
    FPlayer->Close();
    ClearLists();
    FController.Clear();
}

void TfmCamera::FormClose()
{
    // The recording is finished before the window goes; there is no page left to show it on.
    if (Recording())
        Guard([this] { StopRecording(false); });
    TfmMDI::FormClose();
}

void TfmCamera::EndWithoutLoop()
{
    // Left to the process's end, the capture threads would write on while its data is torn down,
    // and the recording would stay a temporary file beside the one the user named.
    if (FCaptureManager)
        FCaptureManager->EndWithoutDisplay();
}

void TfmCamera::FormResize() { UpdateStatusBar(); }

// Runs a command that may replace the capture source and then connects to whatever source is
// there. Commands that touch the graph go through here; one that did not could leave a new source
// whose failures reach nobody. The command's result is passed on, 0 meaning success.
template <class F>
int TfmCamera::Rebuild(F&& build)
{
    const int result = build();
    WatchSource();
    return result;
}

void TfmCamera::WatchSource()
{
    tCaptureSource* source = FCaptureManager ? FCaptureManager->Source() : nullptr;
    // The same source is not connected again, or one failure would bring its warning twice.
    if (!source || source == FWatchedSource)
        return;
    FWatchedSource = source;
    connect(source, &tCaptureSource::Failed, this, GuardedSlot([this] { SourceFailed(); }));
    // A write that failed ends the recording at once, not at the user's Stop long after.
    connect(source, &tCaptureSource::RecordingFailed, this, GuardedSlot([this] {
        // A report that arrives after the recording has been stopped is passed over. Without the
        // test StopRecording would close whatever is open on the file page and open the last
        // recording again.
        if (Recording())
            StopRecording(true);
    }));
}

void TfmCamera::SourceFailed()
{
    tCaptureSource* source = FCaptureManager ? FCaptureManager->Source() : nullptr;
    // The reason is copied before StopRecording runs, since stopping goes through Rebuild and may
    // put another source in this one's place.
    const QString reason = source ? source->Error() : QString();
    Prompts().Warning(QStringLiteral("Устройство видеозахвата перестало передавать изображение.\r\nПричина: %1").arg(reason));
    if (Recording())
        StopRecording(true);
}

bool TfmCamera::DeviceChosen() const { return FCaptureManager && cbCamera->currentIndex() > 0; }

// The check mark is the recording state itself, not a picture of it. acViewRecordExecute and
// StopRecording set it; FormClose, tmTimer, the failure handlers and the enabling of the other
// actions read it.
bool TfmCamera::Recording() const { return acViewRecord->Checked(); }

bool TfmCamera::VideoOpen() const { return FPlayer->IsOpen(); }

bool TfmCamera::StoppedOrPaused() const
{
    return FPlayer->Mode() == tVideoPlayer::tMode::Stopped || FPlayer->Mode() == tVideoPlayer::tMode::Paused;
}

// The view owns the picture on show; it is null when nothing is open.
const QImage& TfmCamera::Picture() const { return pbView->Picture(); }

tMarkupList* TfmCamera::List(tMarkupKind kind) const
{
    // The braces fill the fields by position, so the four lists have to keep the order of
    // tMarkupPages.
    return tMarkupPages{lvPoints, lvLines, lvAngles, lvCircle}.Of(kind);
}

void TfmCamera::RefreshLists()
{
    for (tMarkupList* list : {lvPoints, lvLines, lvAngles, lvCircle})
        list->Refresh(FController.Axis());
}

void TfmCamera::ClearLists()
{
    // The null test is for Cleanup, which has to work whatever has been built.
    for (tMarkupList* list : {lvPoints, lvLines, lvAngles, lvCircle})
        if (list)
            list->clear();
}

// --- Live page -----------------------------------------------------------------------------------

void TfmCamera::cbCameraChange()
{
    // Cleanup drops the manager after a failed start while the combo box stays usable, so a choice
    // made then does nothing.
    if (!FCaptureManager)
        return;
    FCaptureManager->SetVideoCaptureDeviceName(cbCamera->currentText());
    // During the start the name is noted and no more; AfterConstruction builds the graph once,
    // when all the names are set.
    if (!FInitializing && Rebuild([this] { return FCaptureManager->ConstructGraph(true, false); }) != 0 && DeviceChosen())
        Prompts().Warning(QStringLiteral("Невозможно запустить устройство видеозахвата \"%1\".\r\nПричина: %2")
                              .arg(cbCamera->currentText(), FCaptureManager->LastError()));
    UpdateStatusBar();
    pcMain->setCurrentWidget(tsCamera);
}

void TfmCamera::acViewRecordExecute()
{
    if (!FCaptureManager)
        return;
    // The command is a toggle: the second press stops the recording and opens it on the file page.
    if (Recording()) {
        StopRecording(true);
        return;
    }
    const std::optional<QString> name = Prompts().SaveFile(RecordingOptions());
    if (!name)
        return;
    // An existing file of that name stays until the new recording has ended well (tAviWriter).
    FCaptureManager->FCaptureFileName = *name;
    if (Rebuild([this] { return FCaptureManager->StartCapture(); }) != 0) {
        // A recording that never started must not show as running; the preview comes back.
        const QString reason = FCaptureManager->LastError();
        // StopCapture returns nothing, so the lambda supplies the 0 that Rebuild expects. The
        // reason was copied before this, and nothing the stop does can change the text shown
        // below.
        Rebuild([this] {
            FCaptureManager->StopCapture();
            return 0;
        });
        acViewRecord->SetChecked(false);
        // The file's own failure names it already.
        Prompts().Warning(reason.contains(*name)
                              ? QStringLiteral("Невозможно начать запись видео.\r\n") + reason
                              : QStringLiteral("Невозможно начать запись видео в файл \"%1\".\r\nПричина: %2").arg(*name, reason));
        return;
    }
    acViewRecord->SetChecked(true);
    // Choosing another device would rebuild the graph in the middle of the recording.
    cbCamera->setEnabled(false);
    // While recording, tmTimer leaves the time and frame panels empty. The shorter interval lasts
    // until OpenVideo sets 500 ms again.
    tm->start(100);
}

// Ends the recording, tells of a write that failed and, with `reopen`, shows the result on the
// file page. FormClose passes false, as its window is going away.
void TfmCamera::StopRecording(bool reopen)
{
    // The mark goes first: a failure signal that arrives during the stop then finds Recording()
    // false and does not start a second stop.
    acViewRecord->SetChecked(false);
    if (FCaptureManager)
        Rebuild([this] {
            FCaptureManager->StopCapture();
            return 0;
        });
    cbCamera->setEnabled(true);
    // Asked for after StopCapture, because the outcome and the name of the kept file are known
    // once the file has been finished.
    const tRecordingEnd end = FCaptureManager ? FCaptureManager->LastRecording() : tRecordingEnd{};
    // A device that stopped has said why already, and the file it left ended well; a write that
    // failed has not.
    if (!end.Failure.isEmpty())
        Prompts().Warning(RecordingFailureText(end));
    if (!reopen) {
        tm->stop();
        return;
    }
    // The previous file and its markup go before the new one is opened. After a failure it is the
    // kept temporary that opens; where nothing was kept the page stays empty.
    acFileCloseExecute();
    if (!end.KeptFileName.isEmpty())
        OpenVideo(end.KeptFileName);
}

void TfmCamera::acViewSaveExecute()
{
    const std::optional<QString> name = Prompts().SaveFile(StillOptions());
    if (!name)
        return;
    // A frame is taken before anything of the file page goes: with none there is nothing to save.
    QImage frame;
    if (!GetFrame(frame) || frame.isNull()) {
        Prompts().Warning(QStringLiteral("Кадр с камеры ещё не получен."));
        return;
    }
    // The old markup belongs to the old picture. This may ask the user about keeping the axes, and
    // it comes after the frame was taken, so the time spent on the question does not change which
    // frame is saved.
    acFileCloseExecute();
    pcMain->setCurrentWidget(tsFile);
    FPlayer->Close();
    const QString error = QStringLiteral("Не удалось создать изображение.");
    // The file is written as its name says, since that is how it is opened again (here and by
    // any viewer): a frame named "x.jpg" is a JPEG picture whichever filter the dialog showed.
    if (IsJpegName(*name)) {
        const QByteArray bytes = tJpegCodec::Encode(frame);
        if (bytes.isEmpty())
            throw EFOpenError(error);
        WriteWholeFile(*name, [&bytes](const QString& path) { WriteTextFileRaw(path, bytes); });
    } else {
        SaveBitmapFile(*name, frame, error);
    }
    // The file is read back instead of showing the frame in memory, so the user marks up what was
    // really saved, JPEG losses included.
    OpenPicture(*name);
}

void TfmCamera::acViewSetupExecute()
{
    if (!FCaptureManager)
        return;
    // The stream's format can change here and the source with it, hence Rebuild; the device's own
    // properties in acViewSourceExecute are shown without it.
    if (Rebuild([this] { return FCaptureManager->DisplayVideoCapturePinPropertyPage(this); }) != 0)
        Prompts().Warning(QStringLiteral("Невозможно изменить параметры видеопотока."));
}

void TfmCamera::acViewSourceExecute()
{
    if (!FCaptureManager)
        return;
    if (FCaptureManager->DisplayVideoCaptureDeviceProperty(this) != 0)
        Prompts().Warning(QStringLiteral("Невозможно изменить параметры устройства видеозахвата."));
}

void TfmCamera::acViewCompressExecute()
{
    if (!FCaptureManager)
        return;
    // ConfigureCompressor shows its page over this dialog and names a compressor to the manager on
    // the way. After Cancel the remembered name is therefore set again, and the graph is rebuilt
    // in both cases.
    const QString remembered = FCompressDialog->GetCompressorName();
    if (Prompts().ExecDialog(*FCompressDialog) == QDialog::Accepted)
        FCaptureManager->SetVideoCompressDeviceName(FCompressDialog->GetCompressorName());
    else
        FCaptureManager->SetVideoCompressDeviceName(remembered);
    if (!FInitializing)
        Rebuild([this] { return FCaptureManager->ConstructGraph(false, false); });
}

void TfmCamera::ConfigureCompressor(const QString& name)
{
    if (!FCaptureManager || FInitializing)
        return;
    // The graph is built with the named compressor before its property page is asked for, so the
    // page belongs to that compressor and not to the one used before.
    FCaptureManager->SetVideoCompressDeviceName(name);
    Rebuild([this] { return FCaptureManager->ConstructGraph(false, false); });
    if (FCaptureManager->DisplayVideoCompressDeviceProperty(FCompressDialog) != 0)
        Prompts().Warning(QStringLiteral("Невозможно изменить параметры сжатия видео.\r\nКодек не содержит настраиваемых параметров."));
}

// False without a manager or when the manager reports an error. Callers test the image for null as
// well.
bool TfmCamera::GetFrame(QImage& Frame)
{
    if (!FCaptureManager)
        return false;
    return FCaptureManager->GetFrame(Frame) == 0;
}

// Shows live frames in another window's label, one every 100 ms, until DetachImage is called or
// the label is found to be gone.
void TfmCamera::AttachImage(QLabel* Label)
{
    FAttachedImage = Label;
    EnableTimer(*tmGrabFrame);
}

void TfmCamera::DetachImage()
{
    tmGrabFrame->stop();
    FAttachedImage = nullptr;
}

void TfmCamera::tmGrabFrameTimer() { GrabFrameToImage(); }

void TfmCamera::GrabFrameToImage()
{
    // The processing window may be gone with its picture: nothing is left to fill.
    if (!FAttachedImage) {
        tmGrabFrame->stop();
        return;
    }
    if (!FCaptureManager)
        return;
    QImage frame;
    // When no frame has come the label keeps the one it has and does not flicker to empty.
    if (FCaptureManager->GetFrame(frame) == 0 && !frame.isNull())
        FAttachedImage->setPixmap(QPixmap::fromImage(frame));
}

// --- File page -----------------------------------------------------------------------------------

void TfmCamera::ShowFrame(const QImage& frame) { pbView->SetPicture(frame); }

// Puts new axes near the bottom left corner, half an axis length in from the left and from the
// bottom; image y grows downwards, hence height minus half. With both axes 100 long and a height
// of 480 the move is to (50, 430).
void TfmCamera::PlaceAxis(int height)
{
    auto axis = std::make_unique<tAxis>(0, 0);
    axis->Move(axis->FAxisX.GetLength() / 2, height - axis->FAxisY.GetLength() / 2);
    FController.SetAxis(std::move(axis));
}

void TfmCamera::acFileOpenExecute()
{
    int filter = FOpenFilter;
    // The dialog writes the chosen filter into a copy. FOpenFilter takes it after the user has
    // confirmed, so Cancel leaves the remembered filter as it was.
    const std::optional<QString> name = Prompts().OpenFile(OpenOptions(FOpenFilter), &filter);
    if (!name)
        return;
    FOpenFilter = filter;
    acFileCloseExecute();
    pcMain->setCurrentWidget(tsFile);
    FPlayer->Close();
    switch (filter) {
    case 1:
        OpenVideo(*name);
        break;
    case 2:
        OpenPicture(*name);
        break;
    default:
        // Under "all files" the kind is found by trying. OpenPicture refuses a file before it
        // shows anything, so a failed try leaves no trace, and when both fail the user sees the
        // video reader's reason.
        try {
            OpenPicture(*name);
        } catch (...) {
            OpenVideo(*name);
        }
    }
}

void TfmCamera::OpenVideo(const QString& fileName)
{
    pcMain->setCurrentWidget(tsFile);
    FPlayer->Close();
    try {
        // From here on Position, Length and Frames count frames. The navigation bar, the stepping
        // and the time calculations below rely on that.
        FPlayer->SetTimeFormat(tVideoPlayer::tTimeFormat::Frames);
        FPlayer->Open(fileName);
        // Besides showing the first picture this fills FAviInfo, which the step length and the
        // axis position below are taken from.
        ShowCurrentFrame();
    } catch (...) {
        // A file that cannot be shown leaves nothing half open.
        FPlayer->Close();
        throw;
    }
    const int fps = FramesPerSecond(FAviInfo);
    // The default step is about one second, or a single frame where the clip is shorter than that:
    // at 25 frames per second a clip of 250 frames gets 25 and one of 10 frames gets 1.
    FPlayer->SetFrames(FPlayer->Length() < fps ? 1 : fps);
    // The range runs to Length and not to Length - 1, because the player can stand at the end
    // position.
    pbNavigate->setRange(0, static_cast<int>(FPlayer->Length()));
    pbNavigate->setValue(0);
    pcMain->setTabText(pcMain->indexOf(tsFile), CompactPath(fileName, 25));
    // StartCapture's 100 ms may still be set from a recording.
    tm->setInterval(500);
    EnableTimer(*tm);
    // Closing the previous file may have kept its axes and scale at the user's wish; new ones
    // would replace them.
    if (FController.Objects().empty())
        PlaceAxis(static_cast<int>(FAviInfo.dwHeight));
}

void TfmCamera::OpenPicture(const QString& fileName)
{
    QImage picture;
    if (IsJpegName(fileName)) {
        picture = tJpegCodec::DecodeFile(fileName);
    } else {
        // Read through the program's reader: a pipe, a folder or a huge file is refused with a
        // reason before the decoder sees a byte.
        QByteArray bytes = ReadFileBytes(fileName, kPictureFileLimit);
        const auto refuse = [&fileName](const QString& reason) {
            return Exception(QStringLiteral("Не удалось открыть рисунок \"%1\".\r\nПричина: %2").arg(fileName, reason));
        };
        // A file cut short would decode with black where its end was, and be marked up as if whole.
        if (!BitmapPixelsComplete(bytes))
            throw refuse(QStringLiteral("файл короче, чем указано в его заголовке"));
        // The buffer works on `bytes` itself, without a copy, so `bytes` has to live until the
        // reader has finished.
        QBuffer buffer(&bytes);
        QImageReader reader(&buffer, "bmp");
        // The reader goes by the format named above and does not choose one from the content.
        reader.setDecideFormatFromContent(false);
        picture = reader.read();
        if (picture.isNull())
            throw Exception(PictureFailure(fileName, QStringLiteral("BMP"), reader.errorString()));
    }
    ShowFrame(picture);
    pcMain->setTabText(pcMain->indexOf(tsFile), CompactPath(fileName, 25));
    if (FController.Objects().empty())
        PlaceAxis(picture.height());
}

void TfmCamera::ShowCurrentFrame()
{
    tAviReader* reader = FPlayer->Reader();
    if (!reader)
        return;
    // A copy, so the dialogs and the time calculations do not depend on the reader staying open.
    FAviInfo = reader->Info();
    const int64_t length = reader->FrameCount();
    int64_t index = FPlayer->TimeFormat() == tVideoPlayer::tTimeFormat::Frames ? FPlayer->Position()
                                                                                : FPlayer->MsToFrames(FPlayer->Position());
    // The end position shows the last frame.
    if (index == length)
        --index;
    // This also catches a file without frames: its position 0 equals the length 0, has just become
    // -1 and ends here.
    if (index < 0 || index >= length)
        throw Exception(QStringLiteral("Cannot get AVI frame"));
    ShowFrame(reader->Frame(index));
}

// Scale over rate is the length of one frame in seconds: at 1 / 25, position 50 is 50 * 1 / 25 = 2
// seconds. A zero rate gives 0 and no division.
double TfmCamera::PositionSeconds() const
{
    if (!VideoOpen() || FAviInfo.dwRate == 0)
        return 0;
    return double(FPlayer->Position()) * FAviInfo.dwScale / FAviInfo.dwRate;
}

// The leading :: in the body picks the free function; without it the name would mean this method.
void TfmCamera::PostMarkerMoved(double seconds)
{
    ::PostMarkerMoved({-1, seconds, int(chart::MarkerRole::Moving)});
}

void TfmCamera::UpdateMarkerAndPost()
{
    LineMarker0 = PositionSeconds();
    PostMarkerMoved(LineMarker0);
}

// Runs a player command without letting MediaPlayer1Notify post the marker. The step commands post
// once themselves afterwards, and SyncLineMarker posts nothing, so a marker that came from
// elsewhere is not sent back.
template <class F>
void TfmCamera::Quietly(F&& command)
{
    // The earlier value is put back, not false, so a quiet command inside another does not end the
    // outer one's silence.
    const bool quiet = FQuiet;
    FQuiet = true;
    struct tRestore {
        bool& Flag;
        bool Value;
        // A destructor does the restoring, so a seek that throws cannot leave the window silent
        // for good.
        ~tRestore() { Flag = Value; }
    } restore{FQuiet, quiet};
    command();
}

void TfmCamera::MediaPlayer1Notify()
{
    // During playback the pictures come through OnFrame and the status through tm. At rest this
    // brings the exact frame, the panels and LineMarker0 up to date together.
    if (!StoppedOrPaused())
        return;
    ShowCurrentFrame();
    pbView->update();
    tmTimer();
    if (!FQuiet)
        PostMarkerMoved(LineMarker0);
}

void TfmCamera::acVideoPlayExecute()
{
    if (!StoppedOrPaused())
        return;
    const int64_t length = FPlayer->Length();
    // From the end position playing starts over. With 100 frames and the position at 100 this
    // becomes Play(0, 99), the last argument being the last frame's index.
    const int64_t from = FPlayer->Position() == length ? 0 : FPlayer->Position();
    FPlayer->Play(from, length - 1);
}

void TfmCamera::acVideoPauseExecute()
{
    // One button for both directions; when the player is stopped it does nothing.
    if (FPlayer->Mode() == tVideoPlayer::tMode::Paused)
        FPlayer->Resume();
    else if (FPlayer->Mode() == tVideoPlayer::tMode::Playing)
        FPlayer->Pause();
}

void TfmCamera::acVideoStopExecute()
{
    if (FPlayer->Mode() == tVideoPlayer::tMode::Playing || FPlayer->Mode() == tVideoPlayer::tMode::Paused)
        FPlayer->Stop();
}

void TfmCamera::acVideoStepExecute()
{
    if (!VideoOpen())
        return;
    Quietly([this] {
        // A step that would pass the end goes to the end instead: with 100 frames and a step of
        // 25, position 70 steps to 95 and position 90 seeks to 100.
        if (FPlayer->Position() + FPlayer->Frames() > FPlayer->Length())
            FPlayer->Seek(FPlayer->Length());
        else
            FPlayer->Step(FPlayer->Frames());
    });
    UpdateMarkerAndPost();
}

void TfmCamera::acVideoBackExecute()
{
    if (!VideoOpen())
        return;
    Quietly([this] {
        // The same at the beginning: position 10 with a step of 25 would be -15, so it goes to 0.
        if (FPlayer->Position() - FPlayer->Frames() < 0)
            FPlayer->Seek(0);
        else
            FPlayer->Step(-FPlayer->Frames());
    });
    UpdateMarkerAndPost();
}

void TfmCamera::acVideoPlayStepExecute()
{
    if (!VideoOpen())
        return;
    const int64_t position = FPlayer->Position();
    // Plays one step length forward and stops there, or at the end if that comes first.
    FPlayer->Play(position, std::min<int64_t>(position + FPlayer->Frames(), FPlayer->Length()));
}

void TfmCamera::acVideoPlayStepBackExecute()
{
    if (!VideoOpen())
        return;
    // The player is not asked to play backwards: the target frame is kept here and tmPlayBack
    // seeks towards it. From position 100 with a step of 25 the target is 75.
    tmPlayBackTag = static_cast<int>(std::max<int64_t>(FPlayer->Position() - FPlayer->Frames(), 0));
    // One frame per tick at about the video's own speed: 1000 / 25 gives 40 ms. FramesPerSecond is
    // at least 1, so the division is defined.
    tmPlayBack->setInterval(1000 / FramesPerSecond(FAviInfo));
    EnableTimer(*tmPlayBack);
}

void TfmCamera::tmPlayBackTimer()
{
    if (!VideoOpen()) {
        tmPlayBack->stop();
        return;
    }
    const int64_t position = FPlayer->Position();
    // Each tick goes one frame back. The tick that finds the target reached, or already passed by
    // another command, stops the timer and posts the resting place once more.
    if (tmPlayBackTag < position)
        Quietly([&] { FPlayer->Seek(position - 1); });
    else
        tmPlayBack->stop();
    UpdateMarkerAndPost();
}

void TfmCamera::acVideoStepSizeExecute()
{
    if (!VideoOpen())
        return;
    // The step can be viewed as frames or as time, but the result is read from udFrames, so that
    // field has to hold the answer when the dialog is accepted.
    TfmVideoStep dialog(this, FramesPerSecond(FAviInfo), static_cast<int>(FPlayer->Length()));
    dialog.rbFrames->setChecked(true);
    dialog.udFrames->SetPosition(FPlayer->Frames());
    const double seconds = FAviInfo.dwRate ? double(FPlayer->Frames()) * FAviInfo.dwScale / FAviInfo.dwRate : 0.0;
    dialog.edTime->setText(FormatFloat(QStringLiteral("0.000"), seconds));
    if (Prompts().ExecDialog(dialog) == QDialog::Accepted)
        FPlayer->SetFrames(dialog.udFrames->Position());
}

void TfmCamera::acProcessInfoExecute()
{
    if (!VideoOpen())
        return;
    TfmVideoFileInfo dialog(this, FAviInfo, FPlayer->FileName());
    Prompts().ExecDialog(dialog);
}

// Empties the file page in an order that matters: playback and its timer first, then the tool and
// the switches, the picture, the rows and last the shapes. The opening and saving commands and
// StopRecording call it too, so it also has to work when nothing is open.
void TfmCamera::acFileCloseExecute()
{
    acVideoStopExecute();
    tmPlayBack->stop();
    FController.ToolChanged(tMarkupTool::Move);
    FController.SetPinned(false);
    FController.SetFrameFilter(false);
    ShowTool(tMarkupTool::Move);
    acActionsPin->SetChecked(false);
    acActionsHide->SetChecked(false);
    // Stopped before the question below, whose dialog lets timers run; a tick in the meantime
    // would fill the status panels again.
    tm->stop();
    ShowFrame(QImage());
    // The rows point at the shapes: they go before any shape does.
    ClearLists();
    const bool keep = !FController.Objects().empty()
                      && Prompts().Confirm(QStringLiteral("Сохранить положение осей координат и масштабный отрезок?"));
    // With `keep` the axes and the scale segment outlive the file, and the next open then finds
    // objects and places no new axes.
    FController.Clear(keep);
    for (int i = 1; i < stbCamera->PanelCount(); ++i)
        stbCamera->SetPanelText(i, QString());
    pcMain->setTabText(pcMain->indexOf(tsFile), QStringLiteral("Файл"));
    pbNavigate->setValue(0);
    UpdateStatusBar();
    FPlayer->Close();
}

void TfmCamera::tmTimer()
{
    // Both texts start empty and are written in any case, so a recording or a closed video clears
    // the panels.
    QString position, frames;
    if (!Recording() && VideoOpen()) {
        // The length of one frame as a fraction of a day, the unit FormatDateTime takes; a day has
        // 86400 seconds. At 25 frames per second, position 50 comes to two seconds, and
        // multiplying by 86400 again gives LineMarker0 in seconds.
        const double day = FAviInfo.dwRate ? double(FAviInfo.dwScale) / FAviInfo.dwRate / 86400.0 : 0.0;
        const int64_t at = FPlayer->Position(), length = FPlayer->Length();
        position = FormatDateTime(QStringLiteral("nn:ss.zzz"), at * day) + QStringLiteral(" / ")
                   + FormatDateTime(QStringLiteral("nn:ss.zzz"), length * day);
        frames = QString::number(at) + QStringLiteral(" / ") + QString::number(length);
        pbNavigate->setValue(static_cast<int>(at));
        LineMarker0 = at * day * 86400.0;
    }
    stbCamera->SetPanelText(1, position);
    stbCamera->SetPanelText(2, frames);
    UpdateStatusBar();
}

void TfmCamera::tmUpdateTimer()
{
    // Refreshes before it looks whether the drag has ended, so the final position of the shape
    // still reaches the lists.
    RefreshLists();
    if (!FController.Dragging())
        tmUpdate->stop();
}

// Fits the right-hand panels to their texts with a fifth to spare and leaves the rest to panel 0.
// In a bar 1000 pixels wide, texts of 100 and 50 pixels get 120 and 60, and the first panel 820.
void TfmCamera::UpdateStatusBar()
{
    if (!stbCamera)
        return;
    int used = 0;
    for (int i = stbCamera->PanelCount() - 1; i >= 1; --i) {
        const int width = static_cast<int>(1.2 * stbCamera->fontMetrics().horizontalAdvance(stbCamera->PanelText(i)));
        stbCamera->SetPanelWidth(i, width);
        used += width;
    }
    stbCamera->SetPanelWidth(0, stbCamera->width() - used);
}

// Follows a marker moved elsewhere: its time in seconds becomes a frame and the player seeks
// there. The fraction is dropped, so at 0.04 s per frame a marker at 2.03 s gives frame 50, and
// LineMarker0 becomes 2.0 s.
void TfmCamera::SyncLineMarker(const tMarkerMoved& marker)
{
    if (!VideoOpen()) {
        LineMarker0 = 0;
        return;
    }
    // With an unusable rate or scale FramesPerSecond returns 1, so a frame counts as one second
    // and the division below stays defined.
    const double frameSeconds = FAviInfo.dwRate && FAviInfo.dwScale ? double(FAviInfo.dwScale) / FAviInfo.dwRate
                                                                     : 1.0 / FramesPerSecond(FAviInfo);
    const int64_t frame = static_cast<int64_t>(marker.Position / frameSeconds);
    Quietly([&] { FPlayer->Seek(frame); });
    // Taken from where the player stands after the seek and not from the frame asked for, so the
    // marker agrees with the picture on show.
    LineMarker0 = FPlayer->Position() * frameSeconds;
}

// The static marker moves nothing in the player; its place is just remembered.
void TfmCamera::SyncStaticMarker(const tMarkerMoved& marker) { StaticMarker0 = marker.Position; }
