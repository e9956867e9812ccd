#pragma once
// The OK / "Отмена" row every modal dialog of the program ends with.

class QDialog;
class QHBoxLayout;
class QPushButton;

// Makes `bbOK` (default, accepts) and `bbCancel` (rejects) and returns them right-aligned in a row.
QHBoxLayout* OkCancelRow(QDialog* dialog, QPushButton*& ok, QPushButton*& cancel);
