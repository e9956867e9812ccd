#include "windows/ScenarioKeys.h"
#include "platform/IniFile.h"
#include "windows/MySensor.h"
#include "windows/ScopeParamsForm.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace {

void ReadText(QWidget* control, const QString& text)
{
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
        if (combo->isEditable())
            combo->setEditText(text);
        else
            combo->setCurrentIndex(combo->findText(text));
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        edit->setText(text);
    }
}

QString TextOf(QWidget* control)
{
    if (auto* combo = qobject_cast<QComboBox*>(control))
        return combo->currentText();
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        return edit->text();
    return QString();
}

} // namespace

void ReadScenarioKeys(const std::vector<tScenarioKey>& Keys, const tMySensor& Sensor)
{
    for (const tScenarioKey& k : Keys) {
        switch (k.Kind) {
        case tScenarioKey::tKind::Index:
            if (auto* combo = qobject_cast<QComboBox*>(k.Control))
                combo->setCurrentIndex(Sensor.ParamInt(k.Key, k.Default));
            break;
        case tScenarioKey::tKind::Check:
            if (auto* button = qobject_cast<QAbstractButton*>(k.Control))
                button->setChecked(Sensor.ParamInt(k.Key, k.Default) != 0);
            break;
        case tScenarioKey::tKind::Text:
            if (Sensor.HasParam(k.Key))
                ReadText(k.Control, Sensor.Param(k.Key));
            break;
        }
    }
}

void WriteScenarioKeys(const std::vector<tScenarioKey>& Keys, tIniFile& Ini, const QString& Section)
{
    for (const tScenarioKey& k : Keys) {
        switch (k.Kind) {
        case tScenarioKey::tKind::Index:
            if (auto* combo = qobject_cast<QComboBox*>(k.Control))
                Ini.WriteInteger(Section, k.Key, combo->currentIndex());
            break;
        case tScenarioKey::tKind::Check:
            if (auto* button = qobject_cast<QAbstractButton*>(k.Control))
                Ini.WriteInteger(Section, k.Key, button->isChecked() ? 1 : 0);
            break;
        case tScenarioKey::tKind::Text:
            Ini.WriteString(Section, k.Key, TextOf(k.Control));
            break;
        }
    }
}

std::vector<tScenarioKey> ScopeScenarioKeys(tScopeParamsForm& Form)
{
    using K = tScenarioKey::tKind;
    // "StartDrection" is the key's spelling in the scenario files.
    return {
        {QStringLiteral("Mode"), K::Index, Form.cbMode, 0},
        {QStringLiteral("TimePerCell"), K::Index, Form.cbFreq, 0},
        {QStringLiteral("StartChannel"), K::Index, Form.cbChStartup, 0},
        {QStringLiteral("StartLevel"), K::Text, Form.cbStartupLevel, 0},
        {QStringLiteral("StartDrection"), K::Index, Form.cbSignalType, 0},
        {QStringLiteral("StartPosition"), K::Index, Form.cbStartupPos, 0},
        {QStringLiteral("Channel0"), K::Check, Form.chChannel0, 1},
        {QStringLiteral("ZeroPosition0"), K::Index, Form.cbZeroPosition0, 5},
        {QStringLiteral("DrawZero0"), K::Check, Form.chDrawZeroLine0, 1},
        {QStringLiteral("DrawChannel0"), K::Check, Form.chDrawSignal0, 1},
        {QStringLiteral("Channel1"), K::Check, Form.chChannel1, 1},
        {QStringLiteral("ZeroPosition1"), K::Index, Form.cbZeroPosition1, 5},
        {QStringLiteral("DrawZero1"), K::Check, Form.chDrawZeroLine1, 1},
        {QStringLiteral("DrawChannel1"), K::Check, Form.chDrawSignal1, 1},
    };
}
