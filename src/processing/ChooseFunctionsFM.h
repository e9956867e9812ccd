#pragma once
#include <QDialog>
#include <QStringList>

class QListWidget;
class QPushButton;

// "Выбор функций": which built-in fit functions a chart offers. It reads and writes the chart's
// key list itself (FunctionCount, Function<k>); the first item, "<Собственная>", stands for a
// function of the template's own and is never loaded or written.
class TfmChooseFunctions : public QDialog {
    Q_OBJECT
public:
    explicit TfmChooseFunctions(QWidget* owner = nullptr);

    // Ticks every item (from the second on) named by one of the list's Function<k>,
    // k < FunctionCount; names that match no item are ignored.
    void LoadFunctions(const QStringList& keys);
    // Writes the ticked items (from the second on) as Function0, Function1, ... in item order and
    // FunctionCount as their number. Function<k> entries at or above that number stay.
    void SaveFunctions(QStringList& keys) const;

    QListWidget* chFuncView = nullptr;
    QPushButton* bbOk = nullptr;
    QPushButton* bbCancel = nullptr;
};
