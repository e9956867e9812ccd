#pragma once
#include <QDialog>
#include <QStringList>

class QComboBox;
class QPushButton;

// The chooser behind the title of a linearisation column ("_Linearization..."): the expressions
// the template offers for the column, by caption. The column is computed with the chosen one.
class TfmLinearization : public QDialog {
    Q_OBJECT
public:
    explicit TfmLinearization(QWidget* owner = nullptr);

    QComboBox* cbLin;
    QPushButton* bbOK;
    QPushButton* bbCancel;

    // Fills the choices from the Table list for column `column`: <column>_Count entries of
    // <column>_<m>_Function and _Caption; <column>_Def is selected (-1 or out of range: none).
    void Init(const QStringList& table, const QString& column);
    // The expression of the chosen entry; empty when nothing is chosen.
    QString GetFunction() const;

    // The expression of every choice, in choice order.
    QStringList FFunctions;
    // The same expressions once more, as the template gives them; nothing reads them.
    QStringList FFunctionsCopy;
};
