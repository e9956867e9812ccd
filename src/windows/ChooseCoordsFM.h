#pragma once
#include <QDialog>
#include <vector>

class QListWidget;
class QPushButton;
namespace chart {
class Series;
}

// "Выбор координат": which of a three-axis window's curves are shown, one check item per curve
// ("X-Координата", "Y-Координата", "Z-Координата", "Сумма"); result 1 (QDialog::Accepted) is OK.
class TfmChooseCoords : public QDialog {
    Q_OBJECT
public:
    explicit TfmChooseCoords(QWidget* owner = nullptr);

    QListWidget* List = nullptr;
    QPushButton* bbOk = nullptr;
    QPushButton* bbCancel = nullptr;

    bool Checked(int Item) const;
    void SetChecked(int Item, bool Checked);

    // The command: the dialog, owned by Owner, opens with an item checked for each shown curve of
    // Lines (in item order); OK shows or hides each curve by its item. A hidden curve keeps
    // receiving points. The dialog is freed in any case.
    static void Choose(QWidget& Owner, const std::vector<chart::Series*>& Lines);
};
