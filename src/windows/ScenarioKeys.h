#pragma once
#include <QString>
#include <vector>

class QWidget;
class tIniFile;
class tScopeParamsForm;
struct tMySensor;

// A window setting kept in an experiment's sensor parameters (the "_Params" section): the key,
// the control that holds the setting and how it is read.
struct tScenarioKey {
    enum class tKind {
        Index, // a combo box's item index: an integer, the default when missing or not a number
        Check, // a check box or radio button: an integer, checked unless 0
        Text,  // an editable combo box's or an edit's text, copied only when the key is present
    };
    QString Key;
    tKind Kind = tKind::Index;
    QWidget* Control = nullptr;
    int Default = 0;
};

// Puts the sensor record's values into the controls, in the table's order.
void ReadScenarioKeys(const std::vector<tScenarioKey>& Keys, const tMySensor& Sensor);
// Writes the controls into the section, in the table's order: indexes and 0/1 as integers, texts
// as strings.
void WriteScenarioKeys(const std::vector<tScenarioKey>& Keys, tIniFile& Ini, const QString& Section);

// The keys of the two-channel oscilloscope's settings dialog: mode, sweep and trigger, then per
// channel its keys (with the sensitivity "Gain<n>" and coupling "SignalType<n>" where the dialog
// has those rows).
std::vector<tScenarioKey> ScopeScenarioKeys(tScopeParamsForm& Form);
