/*
 * Builds and runs the calibration dialog, in which the grid vleData is the only store of the
 * table: the buttons, the file functions and the row count all work on it directly. Handlers that
 * change the grid end in UpdateButtons, which derives the enabled buttons and the shown count from
 * the number of rows. Two panels share the bottom of the window and take turns, one with the
 * buttons and one with the gauge. Pressing OK starts the owner's upload and waits on the gauge,
 * closing the dialog only when every row has been counted.
 */
#include "windows/CalibrateFM.h"
#include "platform/Guard.h"
#include "platform/TextFile.h"
#include "platform/ValueListEditor.h"
#include "platform/WaitUntil.h"
#include "services/Guarded.h"
#include "services/Paths.h"
#include "services/StringTable.h"
#include "services/UiPrompts.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The edit is made without a parent; it gets one when the form layout is added to the dialog's
// layout, which then owns it through the dialog.
QLineEdit* LabelledEdit(QFormLayout* form, const char* name, const QString& label, bool readOnly)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(QString::fromLatin1(name));
    edit->setReadOnly(readOnly);
    form->addRow(label, edit);
    return edit;
}

QToolButton* SpeedButton(QHBoxLayout* row, const char* name, const QString& hint, QStyle::StandardPixmap icon)
{
    auto* button = new QToolButton;
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(hint);
    button->setIcon(QApplication::style()->standardIcon(icon));
    row->addWidget(button);
    return button;
}

const char* const kFilter = "Текстовые файлы (*.txt)|*.txt|Все файлы (*.*)|*.*";

} // namespace

TfmCalibrate::TfmCalibrate(QWidget* parent, char Table, ICalibrationOwner* Owner)
    : QDialog(parent), FTable(Table), FOwner(Owner)
{
    setObjectName(QStringLiteral("fmCalibrate"));
    setWindowTitle(QStringLiteral("Калибровка"));
    auto* layout = new QVBoxLayout(this);

    vleData = new tValueListEditor(this);
    vleData->setObjectName(QStringLiteral("vleData"));
    vleData->SetTitles(QStringLiteral("Значение"), QStringLiteral("Величина"));
    layout->addWidget(vleData);

    auto* form = new QFormLayout;
    lbeCount = LabelledEdit(form, "lbeCount", QStringLiteral("Всего точек :"), true);
    lbeCurrent = LabelledEdit(form, "lbeCurrent", QStringLiteral("Значение АЦП, В :"), true);
    lbeMin = LabelledEdit(form, "lbeMin", QStringLiteral("Диапазон значений &от :"), false);
    lbeMax = LabelledEdit(form, "lbeMax", QStringLiteral("до :"), false);
    layout->addLayout(form);

    pnButtons = new QWidget(this);
    pnButtons->setObjectName(QStringLiteral("pnButtons"));
    auto* row = new QHBoxLayout(pnButtons);
    row->setContentsMargins(0, 0, 0, 0);
    sbAddPoint = SpeedButton(row, "sbAddPoint", QStringLiteral("Добавить точку в таблицу"), QStyle::SP_FileDialogNewFolder);
    sbDropPoint = SpeedButton(row, "sbDropPoint", QStringLiteral("Удалить точку из таблицы"), QStyle::SP_DialogDiscardButton);
    sbDropAll = SpeedButton(row, "sbDropAll", QStringLiteral("Очистить калибровочную таблицу"), QStyle::SP_TrashIcon);
    sbLoad = SpeedButton(row, "sbLoad", QStringLiteral("Загрузить калибровочную таблицу из файла"), QStyle::SP_DialogOpenButton);
    sbSave = SpeedButton(row, "sbSave", QStringLiteral("Сохранить калибровочную таблицу в файл"), QStyle::SP_DialogSaveButton);
    row->addStretch();
    bbOk = new QPushButton(QStringLiteral("OK"), pnButtons);
    bbOk->setObjectName(QStringLiteral("bbOk"));
    bbCancel = new QPushButton(QStringLiteral("Отмена"), pnButtons);
    bbCancel->setObjectName(QStringLiteral("bbCancel"));
    row->addWidget(bbOk);
    row->addWidget(bbCancel);
    layout->addWidget(pnButtons);

    pnProgress = new QWidget(this);
    pnProgress->setObjectName(QStringLiteral("pnProgress"));
    auto* progressRow = new QHBoxLayout(pnProgress);
    progressRow->setContentsMargins(0, 0, 0, 0);
    Gauge = new QProgressBar(pnProgress);
    Gauge->setObjectName(QStringLiteral("Gauge"));
    // A placeholder range; bbOkClick sets one that fits the row count before it starts an upload.
    Gauge->setRange(1, 1);
    Gauge->setValue(1);
    progressRow->addWidget(Gauge);
    layout->addWidget(pnProgress);

    connect(sbAddPoint, &QToolButton::clicked, this, GuardedSlot([this](bool) { sbAddPointClick(); }));
    connect(sbDropPoint, &QToolButton::clicked, this, GuardedSlot([this](bool) { sbDropPointClick(); }));
    connect(sbDropAll, &QToolButton::clicked, this, GuardedSlot([this](bool) { sbDropAllClick(); }));
    connect(sbLoad, &QToolButton::clicked, this, GuardedSlot([this](bool) { sbLoadClick(); }));
    connect(sbSave, &QToolButton::clicked, this, GuardedSlot([this](bool) { sbSaveClick(); }));
    connect(bbOk, &QPushButton::clicked, this, GuardedSlot([this](bool) { bbOkClick(); }));
    connect(bbCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Rows typed into the grid count as well.
    connect(vleData, &QTableWidget::itemChanged, this, [this] { UpdateButtons(); });

    vleData->Clear();
    // The dialog opens with its buttons hidden. Within this class only an unfinished OK brings
    // them back, so whoever fills the table has to call ShowProgress(false) afterwards.
    ShowProgress(true);
    setFixedSize(420, 460);
    UpdateButtons();
}

int TfmCalibrate::RowCount() const
{
    return vleData->RowCount();
}

void TfmCalibrate::ShowProgress(bool progress)
{
    pnProgress->setVisible(progress);
    pnButtons->setVisible(!progress);
}

void TfmCalibrate::UpdateButtons()
{
    const int rows = RowCount();
    sbDropPoint->setEnabled(rows > 0);
    sbDropAll->setEnabled(rows > 0);
    sbSave->setEnabled(rows > 0);
    // At 62 rows a point can still be added, at 63 the button goes grey. The limit holds for this
    // button alone: rows loaded from a file or typed into the grid are not counted against it
    // here.
    sbAddPoint->setEnabled(rows < MaxAddedRows);
    // An empty table can be confirmed only for 'U'; for other tables OK needs at least one row.
    bbOk->setEnabled(rows > 0 || FTable == 'U');
    lbeCount->setText(QString::number(rows));
}

void TfmCalibrate::sbAddPointClick()
{
    // The reading is taken once, before the box opens. The live value may change while the user
    // types, and the new row must carry the key that the prompt showed.
    const QString raw = lbeCurrent->text().trimmed();
    const std::optional<QString> text =
        Prompts().InputBox(LoadStr(20005), LoadStr(15007).replace(QStringLiteral("%s"), raw), QString());
    // Cancel adds nothing, whereas an empty text that was accepted still makes a row with an empty
    // value.
    if (text) {
        QString value = *text;
        // Values are kept with a decimal point whichever separator was typed: "12,5" is stored as
        // "12.5".
        value.replace(QLatin1Char(','), QLatin1Char('.'));
        vleData->InsertRow(raw, value, true);
    }
    UpdateButtons();
}

void TfmCalibrate::sbDropPointClick()
{
    if (RowCount() > 0)
        vleData->DeleteRow(vleData->currentRow());
    UpdateButtons();
}

void TfmCalibrate::sbDropAllClick()
{
    vleData->Clear();
    UpdateButtons();
}

void TfmCalibrate::SaveToFile(const QString& path)
{
    // Works on a copy of the rows, so the range lines reach the file without appearing as points
    // in the grid.
    QStringList lines = vleData->Strings();
    // The range rides along as two more rows, replacing ones of that name where they stand.
    const auto setRow = [&lines](const QString& name, const QString& value) {
        // An empty range text writes no line and leaves a row of that name, if the grid has one,
        // as it is.
        if (value.isEmpty())
            return;
        const QString line = name + QLatin1Char('=') + value;
        // Names are compared up to the first '=' and without regard to case, so a row "min=0"
        // becomes "Min=5" in its own place. The first match ends the search; without a match the
        // line goes to the end.
        for (QString& existing : lines)
            if (existing.section(QLatin1Char('='), 0, 0).compare(name, Qt::CaseInsensitive) == 0) {
                existing = line;
                return;
            }
        lines << line;
    };
    setRow(QStringLiteral("Min"), lbeMin->text());
    setRow(QStringLiteral("Max"), lbeMax->text());
    WriteTextFile(path, lines);
}

void TfmCalibrate::LoadFromFile(const QString& path)
{
    // The file is read before the grid is touched, so a read that raises leaves the current table
    // as it was.
    const QStringList lines = ReadTextFile(path, kTableFileLimit);
    vleData->SetStrings(lines);
    // Moves a range row out of the grid into its edit, since left there it would count as a
    // calibration point. The lines "1.5=20", "Min=0" and "Max=100" end as one row with 0 and 100
    // in the edits. A missing row gives an empty text, which clears the range left from an earlier
    // table.
    const auto takeRow = [this](const QString& name) {
        const int row = vleData->FindRow(name);
        if (row < 0)
            return QString();
        const QString value = vleData->Value(row);
        vleData->DeleteRow(row);
        return value;
    };
    lbeMin->setText(takeRow(QStringLiteral("Min")));
    lbeMax->setText(takeRow(QStringLiteral("Max")));
    UpdateButtons();
}

void TfmCalibrate::sbSaveClick()
{
    tFileDialogOptions options;
    options.Title = QStringLiteral("Экспорт таблицы");
    options.Filter = QString::fromUtf8(kFilter);
    options.DefaultExt = QStringLiteral("txt");
    options.InitialDir = ProgramFolder();
    options.OverwritePrompt = true;
    if (const std::optional<QString> path = Prompts().SaveFile(options))
        SaveToFile(*path);
    UpdateButtons();
}

void TfmCalibrate::sbLoadClick()
{
    tFileDialogOptions options;
    options.Filter = QString::fromUtf8(kFilter);
    options.DefaultExt = QStringLiteral("txt");
    options.InitialDir = ProgramFolder();
    options.FileMustExist = true;
    if (const std::optional<QString> path = Prompts().OpenFile(options))
        LoadFromFile(*path);
    UpdateButtons();
}

void TfmCalibrate::bbOkClick()
{
    // With no owner there is nobody to write the rows, so OK simply closes the dialog as accepted.
    if (!FOwner) {
        accept();
        return;
    }
    const int rows = RowCount();
    ShowProgress(true);
    // The gauge starts at 1 and moves one step per row, so 5 rows end at 6 and "value > rows"
    // means all are written. An empty 'U' table meets that at once, as 1 > 0. Both calls must
    // precede StartUpload, or steps it makes straight away would be lost.
    Gauge->setRange(1, rows + 1);
    Gauge->setValue(1);
    FOwner->StartUpload();
    // The dialog may be destroyed during the wait. The condition tests self before it reaches for
    // Gauge or FOwner, and nothing after the wait may use a member until self is tested again.
    QPointer<TfmCalibrate> self(this);
    const bool done = WaitUntil([&] { return !self || Gauge->value() > rows || !FOwner->UploadPending(); },
                                UploadWaitMs, QPointer<QObject>(this));
    if (!self)
        return;
    // The wait also ends when the upload is no longer pending, so done alone does not mean
    // success: stopping at 3 of 5 rows ends the wait, but 3 > 5 fails and the dialog stays open.
    if (done && Gauge->value() > rows) {
        accept();
        return;
    }
    // The upload stopped early or took too long: the user keeps the table and may try again.
    ShowProgress(false);
    UpdateButtons();
}
