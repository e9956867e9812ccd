/*
 * Builds the dialog that composes the name of a sensor column. The open windows are read once, in
 * the constructor, to fill the combo box, so windows opened later do not appear in it.
 * GetColumnName then joins a prefix taken from the radio buttons with the chosen item's text.
 */
#include "processing/SensorFieldFM.h"

#include "platform/DialogButtons.h"
#include "windows/CameraWindow.h"
#include "windows/DialogControls.h"
#include "windows/MainServices.h"
#include "windows/MeasureMDIFM.h"

#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

QStringList SensorItems(IMainServices* main)
{
    QStringList items;
    if (!main)
        return items;
    for (TfmMDI* window : main->MdiWindows()) {
        // The sensor test comes first, so a window gives at most one item, and windows of other
        // kinds give none. Two sensor windows with the same model code give two equal items.
        if (auto* sensor = qobject_cast<TfmMeasureMDI*>(window))
            items << sensor->GetModelCode();
        else if (dynamic_cast<ICameraWindow*>(window))
            items << QStringLiteral("Camera");
    }
    return items;
}

QRadioButton* MakeRadio(QWidget* parent, const char* name, const QString& caption)
{
    auto* radio = new QRadioButton(caption, parent);
    radio->setObjectName(QLatin1String(name));
    return radio;
}

} // namespace

TfmSensor::TfmSensor(IMainServices* mainServices, QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("fmSensor"));
    setWindowTitle(QStringLiteral("Настройки поля датчика"));
    auto* group = new QGroupBox(QStringLiteral("Датчик"), this);
    const QStringList items = SensorItems(mainServices);
    cbSensor = MakeCombo(group, "cbSensor", items, items.isEmpty() ? -1 : 0);
    cbSensor->setMinimumContentsLength(16);
    rbData = MakeRadio(group, "rbData", QStringLiteral("Значение"));
    rbTime = MakeRadio(group, "rbTime", QStringLiteral("Время"));
    rbAmp = MakeRadio(group, "rbAmp", QStringLiteral("Амплитуда"));
    rbData->setChecked(true);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(cbSensor);
    groupLayout->addWidget(rbData);
    groupLayout->addWidget(rbTime);
    groupLayout->addWidget(rbAmp);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(OkCancelRow(this, bbOk, bbCancel));
    // bbOk is null until OkCancelRow has set it, so it can be named only afterwards.
    bbOk->setObjectName(QStringLiteral("bbOk"));
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QString TfmSensor::GetColumnName() const
{
    // The three buttons share one parent and exclude each other, so when neither time nor
    // amplitude is checked the plain value is meant.
    const QString prefix = rbTime->isChecked() ? QStringLiteral("_T_")
                           : rbAmp->isChecked() ? QStringLiteral("_AMP_")
                                                : QStringLiteral("_");
    return prefix + cbSensor->currentText();
}
