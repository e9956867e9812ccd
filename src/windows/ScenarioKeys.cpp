/*
 * Moves settings between dialog controls and an experiment's stored parameters by means of a table
 * of keys. ScopeScenarioKeys builds that table for the oscilloscope dialog, and ReadScenarioKeys
 * and WriteScenarioKeys walk the same table in opposite directions, so a key added there is both
 * loaded and saved. Each entry's kind decides which control type is expected and how its value is
 * converted.
 */
#include "windows/ScenarioKeys.h"
#include "platform/IniFile.h"
#include "windows/MySensor.h"
#include "windows/ScopeParamsForm.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace {

// The editable case takes any text; a fixed list can only select an item with that text, and is
// left without a selection if there is none.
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
    // qobject_cast gives null for a null pointer as well as for another widget type, so both end
    // here with an empty text.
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
            // Default is an integer and has no part in texts: without the key the control keeps
            // the text it already shows.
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

// The entries hold plain pointers to the form's controls, so the table must not be used after the
// form is destroyed.
std::vector<tScenarioKey> ScopeScenarioKeys(tScopeParamsForm& Form)
{
    using K = tScenarioKey::tKind;
    // "StartDrection" is the key's spelling in the scenario files.
    std::vector<tScenarioKey> keys{
        {QStringLiteral("Mode"), K::Index, Form.cbMode, 0},
        {QStringLiteral("TimePerCell"), K::Index, Form.cbFreq, 0},
        {QStringLiteral("StartChannel"), K::Index, Form.cbChStartup, 0},
        {QStringLiteral("StartLevel"), K::Text, Form.cbStartupLevel, 0},
        {QStringLiteral("StartDrection"), K::Index, Form.cbSignalType, 0},
        {QStringLiteral("StartPosition"), K::Index, Form.cbStartupPos, 0},
    };
    const struct {
        QWidget *Channel, *Gain, *Zero, *DrawZero, *DrawSignal, *Coupling;
    } channels[] = {
        {Form.chChannel0, Form.cbGain0, Form.cbZeroPosition0, Form.chDrawZeroLine0, Form.chDrawSignal0, Form.cbSignalType0},
        {Form.chChannel1, Form.cbGain1, Form.cbZeroPosition1, Form.chDrawZeroLine1, Form.chDrawSignal1, Form.cbSignalType1},
    };
    for (int c = 0; c < 2; ++c) {
        const auto& ch = channels[c];
        // Key suffixes count from 0 while the captions count from 1: "Channel0" belongs to "Канал
        // №1".
        const QString n = QString::number(c);
        keys.push_back({QStringLiteral("Channel") + n, K::Check, ch.Channel, 1});
        // The dialogs with sensitivity and coupling keep them too; a scenario without them gets
        // "1" V per division and, as the files have it, the alternating coupling.
        if (ch.Gain)
            keys.push_back({QStringLiteral("Gain") + n, K::Index, ch.Gain, 2});
        // Item 5 of the list "5" .. "-5" is "0", so a missing key puts the zero line at the
        // centre.
        keys.push_back({QStringLiteral("ZeroPosition") + n, K::Index, ch.Zero, 5});
        keys.push_back({QStringLiteral("DrawZero") + n, K::Check, ch.DrawZero, 1});
        keys.push_back({QStringLiteral("DrawChannel") + n, K::Check, ch.DrawSignal, 1});
        // This is the channel's coupling; the trigger edge, whose control is cbSignalType without
        // a number, is stored under "StartDrection".
        if (ch.Coupling)
            keys.push_back({QStringLiteral("SignalType") + n, K::Index, ch.Coupling, 1});
    }
    return keys;
}
