#pragma once
#include "platform/DataGrid.h"
#include "platform/Exception.h"
#include "platform/MemTable.h"
#include "windows/ProcessWindow.h"

#include <QStringList>
#include <QWidget>
#include <memory>

// A processing window for tests: a real table and grid (and a second pair for the two-table
// kinds), with the kind, write mode and page count a test sets, and a record of the calls made.
//
//   tFakeProcessWindow process(tProcessKind::Plain, {"_T_Q717", "_Q717"});
//   process.Mode = int(tTableWriteMode::Append);
//   services.Process = &process;
class tFakeProcessWindow : public IProcessWindow {
public:
    explicit tFakeProcessWindow(tProcessKind kind = tProcessKind::Plain, const QStringList& fields = {},
                                const QStringList& fields2 = {})
        : FKind(kind)
    {
        Widget.setObjectName(QStringLiteral("fmProcess"));
        SetFields(FTable, fields);
        FGrid.SetDataSet(&FTable);
        if (kind != tProcessKind::Plain) {
            SetFields(FTable2, fields2);
            FGrid2.SetDataSet(&FTable2);
        }
        // The real window hangs its recalculation on both events; count the calls that got past
        // the flag.
        FTable.AfterPost = [this](tMemTable&) { Recalculated += RecalcOn ? 1 : 0; };
        FTable.AfterDelete = FTable.AfterPost;
    }

    QWidget Widget;
    int Mode = 0;
    int VisiblePages = 1;
    bool RecalcOn = true;
    int Recalculated = 0;       // after-post/delete calls made while the flag was set
    int RefreshCalls = 0;
    int ClearCalls = 0, Clear2Calls = 0;
    int ShowCalls = 0;
    bool ShownSecond = false;   // the page of the last ShowTablePage
    QList<bool> GuardChanges;   // every SetRecalcGuard in order
    std::vector<tPageSnapshot> Snapshots;

    // What the camera window sent, in order: "AddCameraObjects", "RunSavePoint", "DropRecord".
    QStringList CameraCalls;
    struct tCameraObjects {
        std::vector<tMarkupRow> Rows;
        QString Prefix;
        QStringList Names;
        bool Append = false;
    };
    QList<tCameraObjects> CameraObjects;
    // A save-point command is there (RunSavePoint runs it); its run posts the current record and
    // appends an empty one, as the real command does.
    bool HasSavePoint = false;
    // When set, AddCameraObjects throws it after recording the call (and writing nothing).
    QString CameraObjectsError;

    QWidget* Form() override { return &Widget; }
    tProcessKind Kind() const override { return FKind; }
    int GetVisiblePageCount() const override { return VisiblePages; }
    void RefreshActions() override { ++RefreshCalls; }
    tMemTable& Table() override { return FTable; }
    tDataGrid& Grid() override { return FGrid; }
    tMemTable* Table2() override { return FKind == tProcessKind::Plain ? nullptr : &FTable2; }
    tDataGrid* Grid2() override { return FKind == tProcessKind::Plain ? nullptr : &FGrid2; }
    int WriteMode() const override { return Mode; }
    void SetWriteMode(int mode) override { Mode = mode; }
    void ClearTable() override
    {
        ++ClearCalls;
        FTable.Clear();
    }
    void ClearTable2() override
    {
        ++Clear2Calls;
        FTable2.Clear();
    }
    bool RecalcGuard() const override { return RecalcOn; }
    void SetRecalcGuard(bool on) override
    {
        RecalcOn = on;
        GuardChanges.append(on);
    }
    void ShowTablePage(bool second) override
    {
        ++ShowCalls;
        ShownSecond = second;
    }
    std::vector<tPageSnapshot> PageSnapshots() const override { return Snapshots; }

    // Writes as the processing window does: with Append a posted record per row first; every
    // text under Prefix + name and Prefix + name + "_" + index, where such a field exists.
    void AddCameraObjects(const std::vector<tMarkupRow>& rows, const QString& prefix, const QStringList& names,
                          bool append) override
    {
        CameraCalls << QStringLiteral("AddCameraObjects");
        CameraObjects.append({rows, prefix, names, append});
        if (!CameraObjectsError.isEmpty())
            throw Exception(CameraObjectsError);
        for (size_t index = 0; index < rows.size(); ++index) {
            const tMarkupRow& row = rows[index];
            if (append) {
                FTable.Append();
                FTable.Post();
            }
            for (int i = 0; i < names.size(); ++i) {
                const QString text = i == 0 ? row.caption : row.subItems.value(i - 1);
                for (const QString& name : {prefix + names[i], prefix + names[i] + QLatin1Char('_') + QString::number(index)})
                    if (tField* field = FTable.FindField(name)) {
                        FTable.Edit();
                        field->SetAsString(text);
                        FTable.Post();
                    }
            }
        }
    }
    bool RunSavePoint() override
    {
        CameraCalls << QStringLiteral("RunSavePoint");
        if (!HasSavePoint)
            return false;
        FTable.Edit();
        FTable.Post();
        FTable.Append();
        FTable.Post();
        return true;
    }
    void DropRecord() override
    {
        CameraCalls << QStringLiteral("DropRecord");
        if (!FTable.IsEmpty())
            FTable.Delete();
    }

private:
    static void SetFields(tMemTable& table, const QStringList& fields)
    {
        for (const QString& name : fields)
            table.AddField(name, tFieldType::Float);
        table.Open();
    }

    tProcessKind FKind;
    tMemTable FTable, FTable2;
    tDataGrid FGrid, FGrid2;
};
