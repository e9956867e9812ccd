#pragma once
#include <QWidget>

// "3D Graph Help": the keypad keys of the surface graph. The properties window makes it and shows
// it from its "Help" button; "Ok" hides it again.
class TGG3DHelp : public QWidget {
    Q_OBJECT

public:
    explicit TGG3DHelp(QWidget* owner);

    void OKButtonClick() { hide(); }

protected:
    void showEvent(QShowEvent* event) override;
};
