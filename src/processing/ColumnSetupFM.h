#pragma once
#include <QDialog>
#include <QGroupBox>
#include <QStringList>
#include <functional>

class IMainServices;
class QButtonGroup;
class QCheckBox;
class QHBoxLayout;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class tStepSpinBox;

// A radio group whose items are made and removed at run time, one button per item.
class tRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    tRadioGroup(QWidget* parent, const QString& name, const QString& caption);

    int Count() const;
    void AddItem(const QString& text);
    void RemoveLast();
    void Clear();
    // The selected item, -1 when none; selecting runs no handler.
    int ItemIndex() const;
    void SetItemIndex(int index);
    QRadioButton* Item(int index) const;

    // The user selected an item.
    std::function<void()> OnClick;

private:
    QButtonGroup* FButtons;
    QHBoxLayout* FRow; // the buttons, left to right
};

// "Создание столбца": one column of the processing or statistics table - its kind, name, title,
// format, flags and footers - read from and written into the column's Field<n>_ keys of a
// definition list.
class TfmColumnSetup : public QDialog {
    Q_OBJECT
public:
    // The column kinds, by item of cbColumnType.
    enum tKind { Number, Input, Sensor, Formula, CameraPicture };

    // `mainServices` gives the open windows the sensor dialog offers (none without it).
    explicit TfmColumnSetup(IMainServices* mainServices, QWidget* owner = nullptr);

    // Fills the dialog from column n's keys; nothing happens for a negative n or no list.
    void LoadColumn(int n, const QStringList* list);
    // Writes the dialog into column n's keys; nothing happens for a negative n or no list.
    void SaveColumn(int n, QStringList* list) const;

    // Handlers, as the user's actions run them.
    void cbColumnTypeChange();
    void udFootersChangingEx(int from, int to);
    void rgbFootersClick();
    void cbFooterTypeChange();
    void lbeFooterFormatChange();
    // Closes with OK unless the column has no name.
    void bbOkClick();

    QComboBox* cbColumnType = nullptr;
    QLineEdit* lbeCaption = nullptr;
    QLineEdit* lbeName = nullptr;
    QLineEdit* lbeFormat = nullptr;
    QCheckBox* chReadOnly = nullptr;
    QCheckBox* chVisible = nullptr;
    tStepSpinBox* udFooters = nullptr; // its text is lbeFooters
    tRadioGroup* rgbFooters = nullptr;
    QComboBox* cbFooterType = nullptr;
    QLineEdit* lbeFooterFormat = nullptr;
    QPushButton* bbOk = nullptr;
    QPushButton* bbCancel = nullptr;

    // The column's footer entries without their Field<n>_ prefix: FooterCount, Footer<j>_Type,
    // Footer<j>_DisplayFormat and whatever else of the column begins with "Footer".
    QStringList FFooterKeys;

private:
    // The key of footer j in FFooterKeys, such as "Footer1_Type".
    static QString FooterKey(int j, const char* suffix);
    void SetFooterEditing(bool on);

    IMainServices* FMain;
};

// Grey (disabled, on the button face) or white (enabled, on the window colour): how the dialogs
// show which edits take input.
void SetWhite(QWidget& control, bool white);
