#pragma once
#include <QStatusBar>
#include <QString>
#include <vector>

// A status bar of fixed panels laid side by side from the left, each with its own width, text,
// alignment and bevel, as the main window's status bar has them. Panel 0 shows the hint of the
// command under the mouse while there is one (the status bar's temporary message) and its own
// text otherwise. Widths are the owner's business: the bar never lays panels out by itself.
class tPanelStatusBar : public QStatusBar {
    Q_OBJECT
public:
    struct tPanel {
        QString Text;
        int Width = 50;
        Qt::Alignment Alignment = Qt::AlignLeft;
        bool Bevel = true;
    };

    explicit tPanelStatusBar(QWidget* parent = nullptr);

    void AddPanel(const tPanel& panel);
    int PanelCount() const { return static_cast<int>(FPanels.size()); }
    QString PanelText(int index) const;
    void SetPanelText(int index, const QString& text);
    int PanelWidth(int index) const;
    void SetPanelWidth(int index, int width);
    // The panel's rectangle in the bar, from the widths of the panels before it.
    QRect PanelRect(int index) const;
    // What panel 0 shows now: the hint while there is one, else its own text.
    QString ShownText(int index) const;

signals:
    // The bar's size changed: the owner lays its panels out again.
    void Resized();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    QSize sizeHint() const override;

private:
    bool Valid(int index) const { return index >= 0 && index < PanelCount(); }

    std::vector<tPanel> FPanels;
};
