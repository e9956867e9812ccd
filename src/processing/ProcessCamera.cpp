// What the camera window and the picture mark-up window write into the processing table: the
// read-outs of the mark-up lists in the camera columns, and the save point that stores the
// camera's picture in the current row and starts a fresh one.

#include "platform/Action.h"
#include "platform/MemTable.h"
#include "processing/ProcessFM.h"
#include "processing/PictureCells.h"
#include "services/Numbers.h"
#include "windows/BitmapFile.h"
#include "windows/MainServices.h"
#include "windows/MyExperiment.h"

#include <QLabel>

void TfmProcess::BuildCamera()
{
    acTableSavePoint->OnExecute = [this](QObject* sender) { acTableSavePointExecute(sender); };
    acTableSavePoint->OnUpdate = [this](tAction* action) { acTableSavePointUpdate(action); };
    ilPhoto = {PictureCellIcon(false), PictureCellIcon(true)};
}

void TfmProcess::SetFieldValue(const QString& fieldName, double value)
{
    tField* field = jvmdTable.FindField(fieldName);
    if (!field)
        return;
    jvmdTable.Edit();
    field->SetAsFloat(value);
    jvmdTable.Post();
}

void TfmProcess::AddCameraObjects(const std::vector<tMarkupRow>& Rows, const QString& Prefix,
                                  const QStringList& ColumnNames, bool AppendRows)
{
    const bool editMode = FTableMode == int(tTableWriteMode::Edit);
    for (size_t index = 0; index < Rows.size(); ++index) {
        const tMarkupRow& row = Rows[index];
        if (AppendRows) {
            jvmdTable.Append();
            jvmdTable.Post();
        }
        // In the Edit mode the user picks the rows that go into the preset records.
        if (editMode && !row.selected && !row.focused)
            continue;
        const QString suffix = QLatin1Char('_') + QString::number(index);
        for (qsizetype i = 0; i < ColumnNames.size(); ++i) {
            // A missing sub-item reads as an empty text, which is no number.
            const QString text = i == 0 ? row.caption : row.subItems.value(i - 1);
            const double value = StrToFloatEx(text);
            const QString name = Prefix + ColumnNames[i];
            SetFieldValue(name, value);
            SetFieldValue(name + suffix, value);
        }
    }
}

bool TfmProcess::RunSavePoint()
{
    if (!acTableSavePoint->OnExecute)
        return false;
    acTableSavePoint->OnExecute(acTableSavePoint);
    return true;
}

void TfmProcess::DropRecord()
{
    acTableDropRecord->Execute();
}

void TfmProcess::acTableSavePointExecute(QObject*)
{
    tField* photo = jvmdTable.FindField(QStringLiteral("_Camera_Photo"));
    jvmdTable.Edit();
    if (photo) {
        // The stream replaces what the field held: no picture leaves it empty.
        const QByteArray bytes = BitmapFileBytes(imPhoto->pixmap().toImage());
        if (bytes.isEmpty())
            photo->Clear();
        else
            photo->SetAsBytes(bytes);
    }
    jvmdTable.Post();
    // The next readings go into a row of their own.
    jvmdTable.Append();
    jvmdTable.Post();
}

void TfmProcess::acTableSavePointUpdate(tAction* action)
{
    if (!action)
        return;
    bool enabled = false;
    if (FMain) {
        bool cameraOnly = false;
        // The catalogue is read without adding a record for an id it does not hold.
        const auto& catalogue = FMain->Catalogue();
        const auto it = catalogue.find(FMain->ExperimentID());
        if (it != catalogue.end()) {
            const std::vector<tMySensor>& sensors = it->second.Sensors;
            cameraOnly = sensors.size() == 1 && sensors.front().Name == QLatin1String("CAMERA");
        }
        const bool autoAdd =
            FMain->ExperimentProcessValue(QStringLiteral("UseAutoAdd")).toUpper() == QLatin1String("TRUE");
        enabled = (FMain->IsMeasuring() || cameraOnly) && autoAdd;
    }
    action->SetEnabled(enabled);
}
