#include "sensors/decimal/N757FM.h"
#include "platform/chart/Series.h"
#include "services/Numbers.h"
#include "windows/SensorWindowRegistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLayout>
#include <QMenu>
#include <QToolButton>
#include <array>

namespace {
const tSensorWindowRegistration registration("TfmN757", [](IMainServices* main) {
    return std::make_unique<TfmN757>(main);
});
} // namespace

TfmN757::TfmN757(IMainServices* mainServices, QWidget* parent)
    // The read-out's unit has the Latin "c", the export's and the axis' the Cyrillic "с".
    : TfmThreeAxisMDI(mainServices, parent,
                      tThreeAxisForm::Of(QStringLiteral("TfmN757"), QStringLiteral("Акселерометр"), QStringLiteral("a"),
                                         QStringLiteral(", м/c^2"), QStringLiteral(", м/с^2"),
                                         QStringLiteral("Ускорение")))
{
    pmZero = new QMenu(this);
    pmZero->setObjectName(QStringLiteral("pmZero"));
    pmZero->addAction(QStringLiteral("Относительные показания по:"));
    pmZero->addSeparator();
    const auto addItem = [this](const char* name, const char* caption) {
        QAction* item = pmZero->addAction(QString::fromUtf8(caption));
        item->setObjectName(QLatin1String(name));
        item->setCheckable(true);
        return item;
    };
    miXCoord = addItem("miXCoord", "Х - Координате"); // the first letter is the Cyrillic Х
    miYCoord = addItem("miYCoord", "Y - Координате");
    miZCoord = addItem("miZCoord", "Z - Координате");
    miSum = addItem("miSum", "Сумме координат");
    // The menu stays reachable during a run (an item checked then shifts the points that follow);
    // the button's own command is the action's and obeys its state.
    tbToolsChooseCoords->setMenu(pmZero);
    tbToolsChooseCoords->setPopupMode(QToolButton::MenuButtonPopup);

    cbRange = new QComboBox(cbMDI);
    cbRange->setObjectName(QStringLiteral("cbRange"));
    cbRange->setToolTip(QStringLiteral("Выбор диапазона измерений"));
    cbRange->addItems({QStringLiteral("±19.6 м/с^2 (2g)"), QStringLiteral("±39.2 м/с^2 (4g)"),
                       QStringLiteral("±78.4 м/с^2 (8g)"), QStringLiteral("±156.8 м/с^2 (16g)")});
    cbRange->setCurrentIndex(-1);
    AddBand(cbRange, cbMDI->layout()->indexOf(chIIR));

    // A range is its digit; any other single character names an index outside the list: no range
    // is selected. The range is asked before the mode.
    tModeSwitchRow range = ModeRow();
    range.Combo = cbRange;
    range.Query = "RANGE=?";
    range.Letters = "0123";
    range.Settings = {"RANGE=0", "RANGE=1", "RANGE=2", "RANGE=3"};
    range.OnUnknown = [this](const QByteArray& Answer) {
        if (Trim(Answer).size() == 1)
            cbRange->setCurrentIndex(-1);
    };
    AddModeSwitch(std::move(range));
    AddModeSwitch(ModeRow());
}

double TfmN757::AxisValue(int Axis, double Value, int Count)
{
    if (Count == 0)
        FReference[Axis] = Value; // the run's first sample, before any filtering
    const QAction* relative = std::array<QAction*, 3>{miXCoord, miYCoord, miZCoord}[size_t(Axis)];
    return relative->isChecked() ? Value - FReference[Axis] : Value;
}

double TfmN757::SumValue(double Magnitude)
{
    if (Line3->count() == 0)
        FSumReference = Magnitude;
    return miSum->isChecked() ? Magnitude - FSumReference : Magnitude;
}
