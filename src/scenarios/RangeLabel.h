#pragma once
#include <QColor>
#include <QString>
#include <QWidget>

// The range labels of the template dependency window's percent view. The main window writes each
// as "name ( min .. max )", the name's blanks written as U+00A0 so that it stays one word; the
// window reads it back word by word.

// The words of a label read as "%s (%s .. %s)": words end at ASCII blanks only (U+00A0 belongs to
// the word), each kept to its first 255 characters; Count says how many of the three were read
// before the text stopped matching (0 to 3), the others stay empty.
struct tRangeLabelWords {
    QString Name;
    QString Min;
    QString Max;
    int Count = 0;
};
tRangeLabelWords ScanRangeLabel(const QString& Text);

// The first word of a text (as above) cut before its first ','; "t, с" gives "t".
QString ExtractSeriesName(const QString& Text);

// The range a label stands for: a minimum that is no number reads 0, a maximum 100.
struct tLabelRange {
    double Min = 0;
    double Max = 100;
    bool MinRead = false;
    bool MaxRead = false;
    // The real value of a percentage of this range.
    double ValueOf(double Percent) const { return Min + Percent * (Max - Min) * 0.01; }
};
tLabelRange ReadLabelRange(const QString& Text);

// A label drawn turned by 90 degrees (read from the bottom up, starting at the bottom), in its own
// colour, one column wide; Tag is the source number of the curve it names.
class tVerticalLabel : public QWidget {
    Q_OBJECT
public:
    tVerticalLabel(int Tag, const QString& Text, const QColor& Colour, QWidget* parent = nullptr);

    int Tag() const { return FTag; }
    QString Text() const { return FText; }
    QColor Colour() const { return FColour; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int FTag;
    QString FText;
    QColor FColour;
};
