#pragma once
// Small builders for the set-up dialogs of the sensor windows: named controls and labelled rows.
#include <QString>
#include <QStringList>

class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QWidget;

// A drop-down list with its object name, items and initial choice (-1: none).
QComboBox* MakeCombo(QWidget* parent, const char* name, const QStringList& items, int chosen);
// A line edit with its object name and text.
QLineEdit* MakeEdit(QWidget* parent, const char* name, const QString& text = QString());
// A row of the form: the caption (its '&' key focusing the field) and the field.
QLabel* AddLabelledRow(QFormLayout* form, const QString& caption, QWidget* field);
