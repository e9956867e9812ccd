#include "platform/Exception.h"
#include "services/LogFile.h"
#include "services/Paths.h"
#include "services/Settings.h"
#include "services/StringTable.h"

#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <memory>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Вельтрана - 1"));
    try {
        auto log = std::make_unique<tLogFile>(ProgramPath(QStringLiteral(".log")));
        Log = log.get();
        LogWrite(LoadStr(5000));
        tSettings settings(false);
        settings.Load(ProgramPath(QStringLiteral(".cfg")));
        QMainWindow window;
        window.setWindowTitle(QStringLiteral("Вельтрана - 1"));
        window.resize(1024, 700);
        window.show();
        const int rc = app.exec();
        LogWrite(LoadStr(5001));
        Log = nullptr;
        return rc;
    } catch (const Exception& e) {
        QMessageBox::critical(nullptr, LoadStr(20000), e.Message());
        Log = nullptr;
        return 1;
    }
}
