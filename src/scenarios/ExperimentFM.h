#pragma once
#include "windows/MyExperiment.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>

class IMainServices;
class IProcessSetupEditor;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TfmMDI;
class tAction;
class tActionList;
class tIniFile;

// The experiment chooser "Выбор эксперимента": the catalogue as a tree of groups and experiments,
// of which the user picks one with OK or a double click. It also carries the add, edit and delete
// operations on scenario files, whose buttons the constructor hides.
//
//   TfmExperiment fm(owner, dmMain->Experiments(), main);
//   if (Prompts().ExecDialog(fm) == QDialog::Accepted) use(fm.SelectedId());
class TfmExperiment : public QDialog {
    Q_OBJECT
public:
    // Data of a node: the experiment id; the node's image (0 group, 1 experiment).
    static constexpr int IdRole = Qt::UserRole;
    static constexpr int ImageRole = Qt::UserRole + 1;

    // `catalogue` is the data module's map, which add, edit and delete change; `main` gives the
    // open windows whose sensors a new scenario takes.
    TfmExperiment(QWidget* owner, std::map<int, tMyExperiment>& catalogue, IMainServices* main);

    // Fills the catalogue entry for id from the scenario file (the path as stored in the index);
    // an error is shown and the entry keeps what it had.
    void LoadExperiment(int id, const QString& iniFileName);
    void WriteSection(tIniFile& ini, const QString& section, const QStringList& lines);

    void sbAddClick();
    void sbEditClick();
    void sbDeleteClick();

    // The selected node, or null.
    QTreeWidgetItem* Selected() const;
    // The selected node's id; -1 when none is selected.
    int SelectedId() const;

    QTreeWidget* tvExperiments = nullptr;
    QToolButton* sbAdd = nullptr;
    QToolButton* sbDelete = nullptr;
    QToolButton* sbEdit = nullptr;
    QPushButton* bbOk = nullptr;
    QPushButton* bbCancel = nullptr;
    tActionList* alMain = nullptr;
    tAction* acOK = nullptr;

protected:
    void acOKExecute(QObject* sender);
    void acOKUpdate(tAction* action);
    void tvExperimentsDblClick();

private:
    void BuildTree();
    QTreeWidgetItem* AddNode(QTreeWidgetItem* parent, const QString& text, int id, int image);
    // The open windows a scenario takes a sensor section from, in MDI-child order.
    QList<TfmMDI*> ScenarioWindows() const;
    std::unique_ptr<IProcessSetupEditor> MakeEditor();
    // The editor and the sensor sections of a new scenario; false when the user cancelled or the
    // processing sections could not be written.
    bool WriteProcessingAndSensors(const QString& path, const QList<TfmMDI*>& windows);

    std::map<int, tMyExperiment>& FCatalogue;
    IMainServices* FMain;
};

// Shows the chooser over `owner`; the chosen experiment's id, or -1 when nothing was chosen.
int ChooseExperiment(QWidget* owner, std::map<int, tMyExperiment>& catalogue, IMainServices* main);
