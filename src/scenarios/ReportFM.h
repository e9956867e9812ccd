#pragma once
#include <QString>
#include <QWidget>

class IMainServices;
class TfrReport;

// The window "Отчет" around the report editor. When it is shown or activated it brings the
// editor's insert commands in line with the windows open now, and an empty editor is filled from
// the experiment's RTF template with "%EXPERIMENT%", "%USER%" and "%DATE%" replaced. Closing only
// hides it: the main window keeps the one instance, so the document and its undo history stay.
class TfmReport : public QWidget {
    Q_OBJECT
public:
    // `templateName` is taken in the program's folder unless it is an absolute name.
    TfmReport(IMainServices* mainServices, const QString& templateName, QWidget* owner = nullptr);
    ~TfmReport() override;

    TfrReport* frReport1 = nullptr;

    const QString& TemplateFile() const { return FTemplateFile; }

    // Runs at every show and every activation.
    void FormShow();
    void frReport1acCopyExecute();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void RefreshInsertCommands();
    void FillFromTemplate();

    IMainServices* FMain;
    QString FTemplateFile;
    // The template whose failure was last shown: a box closing activates the window again, and
    // the same failure is not shown again until the window was hidden.
    QString FFailedTemplate;
    bool FInFormShow = false;
};
