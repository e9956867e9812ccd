/*
 * Shows the catalogue as a tree for choosing one experiment, and carries the operations that add,
 * rename and delete scenarios. A choice runs through acOK: selecting a node updates it, and the
 * button or a double click executes it, which closes the dialog as accepted. Add, edit and delete
 * keep the scenario file, the index of files, the shared catalogue map and the tree node in step.
 * The order of their steps matters: add writes the index after the file, and delete writes it
 * before removing the file, so that the index does not name an unfinished or missing scenario.
 */
#include "scenarios/ExperimentFM.h"

#include "platform/Action.h"
#include "platform/ActionList.h"
#include "platform/Exception.h"
#include "platform/Guard.h"
#include "platform/IniFile.h"
#include "scenarios/ExperimentTree.h"
#include "scenarios/ScenarioFiles.h"
#include "services/Guarded.h"
#include "services/LogFile.h"
#include "services/Numbers.h"
#include "services/Settings.h"
#include "services/UiPrompts.h"
#include "windows/CameraWindow.h"
#include "windows/MainServices.h"
#include "windows/MeasureMDIFM.h"
#include "windows/ProcessSetupEditor.h"

#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
const QString kGeneral = QStringLiteral("General");
const QString kInputCaption = QStringLiteral("Ввод данных");
const QString kInputPrompt = QStringLiteral("Введите название эксперимента:");
constexpr int kGroupImage = 0;
constexpr int kExperimentImage = 1;

QToolButton* SpeedButton(QWidget* parent, const char* name, QStyle::StandardPixmap glyph)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setIcon(parent->style()->standardIcon(glyph));
    button->setAutoRaise(true);
    return button;
}
} // namespace

// The catalogue is held by reference and changed in place, so the map must outlive the dialog.
TfmExperiment::TfmExperiment(QWidget* owner, std::map<int, tMyExperiment>& catalogue, IMainServices* main)
    : QDialog(owner), FCatalogue(catalogue), FMain(main)
{
    setObjectName(QStringLiteral("fmExperiment"));
    setWindowTitle(QStringLiteral("Выбор эксперимента"));
    setWindowIcon(QApplication::windowIcon());
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    resize(568, 360);

    tvExperiments = new QTreeWidget(this);
    tvExperiments->setObjectName(QStringLiteral("tvExperiments"));
    tvExperiments->setHeaderHidden(true);
    tvExperiments->setColumnCount(1);
    tvExperiments->setIndentation(19);
    tvExperiments->setSelectionMode(QAbstractItemView::SingleSelection);
    // Names are not edited in place: sbEditClick must also write the scenario file and the
    // catalogue.
    tvExperiments->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvExperiments->setSortingEnabled(false);

    sbAdd = SpeedButton(this, "sbAdd", QStyle::SP_FileDialogNewFolder);
    sbDelete = SpeedButton(this, "sbDelete", QStyle::SP_TrashIcon);
    sbEdit = SpeedButton(this, "sbEdit", QStyle::SP_FileDialogDetailedView);
    connect(sbAdd, &QToolButton::clicked, this, GuardedSlot([this] { sbAddClick(); }));
    connect(sbDelete, &QToolButton::clicked, this, GuardedSlot([this] { sbDeleteClick(); }));
    connect(sbEdit, &QToolButton::clicked, this, GuardedSlot([this] { sbEditClick(); }));

    alMain = new tActionList(this, QStringLiteral("alMain"));
    acOK = alMain->Add(QStringLiteral("acOK"), QStringLiteral("OK"));
    acOK->OnExecute = [this](QObject* sender) { acOKExecute(sender); };
    acOK->OnUpdate = [this](tAction* action) { acOKUpdate(action); };

    bbOk = new QPushButton(QStringLiteral("OK"), this);
    bbOk->setObjectName(QStringLiteral("bbOk"));
    bbOk->setDefault(true);
    // The button shows its action: enabled with it, and a press runs it.
    connect(acOK, &QAction::changed, bbOk, [this] { bbOk->setEnabled(acOK->isEnabled()); });
    connect(bbOk, &QPushButton::clicked, this, GuardedSlot([this] { acOK->Execute(bbOk); }));
    bbCancel = new QPushButton(QStringLiteral("Отмена"), this);
    bbCancel->setObjectName(QStringLiteral("bbCancel"));
    connect(bbCancel, &QPushButton::clicked, this, &QDialog::reject);

    connect(tvExperiments, &QTreeWidget::itemDoubleClicked, this, GuardedSlot([this] { tvExperimentsDblClick(); }));
    // acOK->Update ends in acOKUpdate, and the action's changed signal then carries the new state
    // to bbOk.
    connect(tvExperiments, &QTreeWidget::itemSelectionChanged, this, [this] { acOK->Update(); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(sbAdd);
    buttons->addWidget(sbDelete);
    buttons->addWidget(sbEdit);
    buttons->addStretch(1);
    buttons->addWidget(bbOk);
    buttons->addWidget(bbCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tvExperiments, 1);
    layout->addLayout(buttons);

    BuildTree();
    // Scenarios are edited by whoever prepares the lessons, not in the chooser.
    sbAdd->hide();
    sbDelete->hide();
    sbEdit->hide();
    // Nothing is selected yet, so OK starts disabled.
    acOK->Update();
}

void TfmExperiment::BuildTree()
{
    tvExperiments->setUpdatesEnabled(false);
    const std::vector<tExperimentNode> nodes = BuildExperimentTree(FCatalogue);
    std::vector<QTreeWidgetItem*> items;
    items.reserve(nodes.size());
    for (const tExperimentNode& node : nodes) {
        // items runs parallel to nodes, so a Parent index finds its item directly. This needs
        // parents before children: for the node at index 3, Parent can only be -1 or 0 to 2.
        QTreeWidgetItem* parent = node.Parent < 0 ? nullptr : items[size_t(node.Parent)];
        items.push_back(AddNode(parent, node.Name, node.Id, node.Group ? kGroupImage : kExperimentImage));
    }
    tvExperiments->setUpdatesEnabled(true);
}

QTreeWidgetItem* TfmExperiment::AddNode(QTreeWidgetItem* parent, const QString& text, int id, int image)
{
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tvExperiments);
    item->setText(0, text);
    item->setData(0, IdRole, id);
    item->setData(0, ImageRole, image);
    item->setIcon(0, style()->standardIcon(image == kGroupImage ? QStyle::SP_DirIcon : QStyle::SP_FileIcon));
    return item;
}

QTreeWidgetItem* TfmExperiment::Selected() const
{
    const QList<QTreeWidgetItem*> selected = tvExperiments->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

int TfmExperiment::SelectedId() const
{
    const QTreeWidgetItem* node = Selected();
    return node ? node->data(0, IdRole).toInt() : -1;
}

void TfmExperiment::acOKExecute(QObject*) { done(QDialog::Accepted); }

void TfmExperiment::acOKUpdate(tAction* action)
{
    const QTreeWidgetItem* node = Selected();
    // Only a leaf can be chosen; the test is the number of children, not ImageRole.
    action->SetEnabled(node && node->childCount() == 0);
}

// A double click on a node with children only opens or closes it: OK is disabled there.
void TfmExperiment::tvExperimentsDblClick() { acOK->Execute(tvExperiments); }

// Reads into a local first, so an exception leaves the old entry untouched. The error is not
// passed on: sbAddClick and sbEditClick carry on after the message.
void TfmExperiment::LoadExperiment(int id, const QString& iniFileName)
{
    try {
        tMyExperiment read = ReadScenario(id, iniFileName);
        FCatalogue.insert_or_assign(id, std::move(read));
    } catch (...) {
        const QString text = ExceptionText(std::current_exception());
        LogWrite(text);
        Prompts().Error(text);
    }
}

// The leading :: picks the free function; without it the method would call itself.
void TfmExperiment::WriteSection(tIniFile& ini, const QString& section, const QStringList& lines)
{
    ::WriteSection(ini, section, lines);
}

// Without FMain the list is empty, and sbAddClick then writes SensorCount=0 and skips the editor.
QList<TfmMDI*> TfmExperiment::ScenarioWindows() const
{
    QList<TfmMDI*> windows;
    if (!FMain)
        return windows;
    // Counted and written by one rule, so the sections always run from SensorCount-1 down to 0.
    for (TfmMDI* window : FMain->MdiWindows()) {
        // A measuring window counts with a Tag of 0 or more, a camera window only with exactly -1.
        const bool sensor = qobject_cast<TfmMeasureMDI*>(window) && window->Tag() >= 0;
        const bool camera = dynamic_cast<ICameraWindow*>(window) && window->Tag() == -1;
        if (sensor || camera)
            windows.append(window);
    }
    return windows;
}

// A missing creator and a creator that returns null end in the same exception, so callers need not
// test the result.
std::unique_ptr<IProcessSetupEditor> TfmExperiment::MakeEditor()
{
    const tProcessSetupEditorCreator& creator = FindProcessSetupEditorCreator();
    std::unique_ptr<IProcessSetupEditor> editor = creator ? creator(this, FMain) : nullptr;
    if (!editor)
        throw Exception(QStringLiteral("The processing set-up editor is not available."));
    return editor;
}

bool TfmExperiment::WriteProcessingAndSensors(const QString& path, const QList<TfmMDI*>& windows)
{
    const int count = int(windows.size());
    std::unique_ptr<IProcessSetupEditor> editor = MakeEditor();
    editor->SetSynch(count > 1, count > 1);
    // A cancelled Exec ends here: SaveToFile is not called and no sensor section is written.
    if (!editor->Exec() || !editor->SaveToFile(path))
        return false;
    editor.reset();
    // Opened after the editor wrote its sections, so the sensor writes keep them.
    tIniFile ini(path);
    int counter = count;
    for (TfmMDI* window : windows) {
        // Numbers count down, so the first window gets the highest: three windows give Sensor2,
        // Sensor1 and Sensor0, matching SensorCount=3.
        const QString section = QStringLiteral("Sensor%1").arg(--counter);
        if (auto* sensor = qobject_cast<TfmMeasureMDI*>(window))
            sensor->SaveExperiment(ini, section);
        else if (auto* camera = dynamic_cast<ICameraWindow*>(window))
            camera->SaveExperiment(ini, section);
    }
    return true;
}

// Writes the General section, then processing and sensors, and only then the index line, so a
// cancelled editor leaves the experiment out of the index, the catalogue and the tree.
void TfmExperiment::sbAddClick()
{
    // The index is read first: one that cannot be read stops the add before anything is written.
    QStringList index = ReadExperimentIndex();
    const int id = NewExperimentId(FCatalogue, index);
    const std::optional<QString> title =
        Prompts().InputBox(kInputCaption, kInputPrompt, QStringLiteral("Новый эксперимент"));
    if (!title)
        return;
    // `stored` is the text the index keeps and LoadExperiment takes; `path` is its resolved form
    // for opening the file.
    const QString stored = ScenarioPathText(id);
    const QString path = ResolveScenarioPath(stored);
    EnsureScenarioFolder(path);
    // Taken once, so the SensorCount in the file and the sections written later describe the same
    // windows.
    const QList<TfmMDI*> windows = ScenarioWindows();
    {
        // The block closes this tIniFile before the editor writes to the same file.
        tIniFile ini(path);
        WriteSection(ini, kGeneral,
                     {QStringLiteral("ID=%1").arg(id), QStringLiteral("ParentID=-1"), QStringLiteral("Name=") + *title,
                      QStringLiteral("Visible=1"), QStringLiteral("SensorCount=%1").arg(windows.size())});
    }
    if (!windows.isEmpty() && !WriteProcessingAndSensors(path, windows))
        return;
    index.append(QString::number(id) + u'=' + stored);
    WriteExperimentIndex(index);
    LoadExperiment(id, stored);
    AddNode(nullptr, *title, id, kExperimentImage);
    acOK->Update();
}

// The new name is saved before the processing editor opens, so cancelling the editor does not undo
// the renaming.
void TfmExperiment::sbEditClick()
{
    QTreeWidgetItem* node = Selected();
    if (!node)
        return;
    const int id = node->data(0, IdRole).toInt();
    const std::optional<QString> title = Prompts().InputBox(kInputCaption, kInputPrompt, node->text(0));
    if (!title)
        return;
    const QString stored = ScenarioPathText(id);
    const QString path = ResolveScenarioPath(stored);
    EnsureScenarioFolder(path);
    // The whole section is read and written back with one value changed, so its other keys
    // survive.
    QStringList general = ReadSectionLines(tIniFile(path), kGeneral);
    // Set here although LoadExperiment reads the entry again at the end: the editor is initialised
    // from it, and the name stays if that read fails.
    FCatalogue[id].Name = *title;
    SetListValue(general, QStringLiteral("Name"), *title);
    {
        tIniFile ini(path);
        WriteSection(ini, kGeneral, general);
    }
    node->setText(0, *title);
    // A missing or non-numeric SensorCount counts as 0, and a scenario without sensors does not
    // open the editor.
    if (StrToIntDef(ListValue(general, QStringLiteral("SensorCount")), 0) != 0) {
        std::unique_ptr<IProcessSetupEditor> editor = MakeEditor();
        editor->InitExperiment(FCatalogue[id]);
        if (editor->Exec())
            editor->SaveToFile(path);
    }
    LoadExperiment(id, stored);
}

// Removes the index line, the file, the catalogue entry and the node, in that order. If no index
// line has this id, nothing is changed.
void TfmExperiment::sbDeleteClick()
{
    QTreeWidgetItem* node = Selected();
    if (!node)
        return;
    if (!Prompts().Confirm(QStringLiteral("Вы действительно хотите удалить эксперимент\r\n'") + node->text(0)
                           + QStringLiteral("'?")))
        return;
    QStringList index = ReadExperimentIndex();
    const int id = node->data(0, IdRole).toInt();
    for (qsizetype i = 0; i < index.size(); ++i) {
        if (IndexLineId(index.at(i)) != id)
            continue;
        const QString stored = SettingValue(index.at(i));
        index.removeAt(i);
        // The index first: when it cannot be written nothing else has changed.
        WriteExperimentIndex(index);
        if (!stored.trimmed().isEmpty()) {
            // A file that cannot be removed is only logged: the index no longer names it, so the
            // rest of the delete goes on.
            QFile file(ResolveScenarioPath(stored));
            if (file.exists() && !file.remove())
                LogWrite(QStringLiteral("Scenario file not deleted: ") + file.fileName() + QStringLiteral(": ")
                         + file.errorString());
        }
        FCatalogue.erase(id);
        // The item's destructor takes it out of the tree; `node` must not be used from here on.
        delete node;
        acOK->Update();
        // Leaves the loop because removeAt has shifted the indices it walks over.
        return;
    }
}

int ChooseExperiment(QWidget* owner, std::map<int, tMyExperiment>& catalogue, IMainServices* main)
{
    TfmExperiment fm(owner, catalogue, main);
    if (Prompts().ExecDialog(fm) != QDialog::Accepted)
        return -1;
    return fm.SelectedId();
}
