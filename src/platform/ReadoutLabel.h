#pragma once
#include <QFont>
#include <QLabel>
#include <QStringList>

// A label of read-out lines (one value a line). Given a row limit, a text of more lines sets them
// side by side in columns, top to bottom and then left to right, so a read-out of many lines
// does not make a low window's control bar taller than its tool bars. Without a limit, or with
// fewer lines, it is an ordinary label. text() is always the text as set.
class tReadoutLabel : public QLabel {
    Q_OBJECT
public:
    explicit tReadoutLabel(QWidget* parent = nullptr);

    // The most lines in a column; 0: no limit.
    void setMaxRows(int rows);
    int maxRows() const { return FMaxRows; }
    // Text no larger than `pixels` (a read-out designed large, in a low window); 0: as designed.
    void setLargestText(int pixels);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The lines of each column; empty when the text is drawn as an ordinary label's.
    QList<QStringList> Columns() const;
    int ColumnGap() const;

    int FMaxRows = 0;
    int FLargestText = 0;
    QFont FDesignedFont;
    bool FOwnFont = false; // the label had a font of its own, not its parent's
};
