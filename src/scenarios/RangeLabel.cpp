#include "scenarios/RangeLabel.h"

#include "services/Numbers.h"

#include <QPainter>
#include <algorithm>

namespace {

constexpr qsizetype kWordLimit = 255;

// The blanks of the C library's scanner: a no-break space is none.
bool IsScanBlank(QChar c)
{
    const char16_t u = c.unicode();
    return u == u' ' || u == u'\t' || u == u'\n' || u == u'\v' || u == u'\f' || u == u'\r';
}

// Reads a text the way a scan pattern of words and literals does, one directive at a time.
class tWordScanner {
public:
    explicit tWordScanner(const QString& text) : FText(text) {}

    void SkipBlanks()
    {
        while (FPos < FText.size() && IsScanBlank(FText[FPos]))
            ++FPos;
    }
    // A word after any blanks; a longer word is cut at the limit and the rest of it passed over,
    // so the next directive starts after the whole word.
    bool Word(QString& out)
    {
        SkipBlanks();
        const qsizetype start = FPos;
        while (FPos < FText.size() && !IsScanBlank(FText[FPos]))
            ++FPos;
        if (FPos == start)
            return false;
        qsizetype length = std::min(FPos - start, kWordLimit);
        // Never half a surrogate pair.
        if (length < FPos - start && FText[start + length - 1].isHighSurrogate())
            --length;
        out = FText.mid(start, length);
        return true;
    }
    // Blanks (any number, none too), then the literal text.
    bool Literal(QStringView text)
    {
        SkipBlanks();
        if (!QStringView(FText).mid(FPos).startsWith(text))
            return false;
        FPos += text.size();
        return true;
    }

private:
    const QString& FText;
    qsizetype FPos = 0;
};

} // namespace

tRangeLabelWords ScanRangeLabel(const QString& Text)
{
    tRangeLabelWords words;
    tWordScanner scan(Text);
    if (!scan.Word(words.Name))
        return words;
    words.Count = 1;
    if (!scan.Literal(u"(") || !scan.Word(words.Min))
        return words;
    words.Count = 2;
    if (!scan.Literal(u"..") || !scan.Word(words.Max))
        return words;
    words.Count = 3;
    return words;
}

QString ExtractSeriesName(const QString& Text)
{
    QString word;
    tWordScanner(Text).Word(word);
    const qsizetype comma = word.indexOf(u',');
    return comma < 0 ? word : word.left(comma);
}

tLabelRange ReadLabelRange(const QString& Text)
{
    const tRangeLabelWords words = ScanRangeLabel(Text);
    tLabelRange range;
    range.MinRead = words.Count >= 2 && TryStrToFloatEx(words.Min, range.Min);
    range.MaxRead = words.Count >= 3 && TryStrToFloatEx(words.Max, range.Max);
    return range;
}

tVerticalLabel::tVerticalLabel(int Tag, const QString& Text, const QColor& Colour, QWidget* parent)
    : QWidget(parent), FTag(Tag), FText(Text), FColour(Colour)
{
    // As tall as the window lets it be; a long text is cut rather than stretching the window.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Ignored);
}

QSize tVerticalLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    return QSize(metrics.height() + 4, metrics.horizontalAdvance(FText) + 8);
}

QSize tVerticalLabel::minimumSizeHint() const
{
    return QSize(QFontMetrics(font()).height() + 4, 0);
}

void tVerticalLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(FColour);
    painter.setFont(font());
    // Turned counter-clockwise: the text's left edge is the label's bottom.
    painter.translate(0, height());
    painter.rotate(-90);
    painter.drawText(QRect(4, 0, height() - 4, width()), Qt::AlignLeft | Qt::AlignVCenter, FText);
}
