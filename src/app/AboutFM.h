#pragma once
#include <QDialog>
#include <QString>
#include <functional>

class QLabel;
class QPushButton;

// One value of the program's version information by key (FileDescription, FileVersion,
// LegalCopyright); "" when there is none.
using tVersionReader = std::function<QString(const QString& key)>;

// The program's own version information.
tVersionReader ProgramVersionReader();

// The modal About box: the program's title, version and rights notice.
class TfmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfmAbout(QWidget* owner, const tVersionReader& version = ProgramVersionReader());

private:
    QLabel* imLogo = nullptr;
    QLabel* lbFileName = nullptr;
    QLabel* lbVersion = nullptr;
    QLabel* lbCopyright = nullptr;
    QPushButton* bnOk = nullptr;
};
