/*
 * Turns a document into RTF in two walks over its blocks. The first gathers the font families and
 * colours in use into lists; the second writes the text, which refers to those lists by position.
 * The tables stand ahead of the text in the output, so the lists must be complete before the
 * header is written. Both walks pick family and colours through the same helpers, so each lookup
 * in the second finds what the first stored.
 */
#include "platform/RtfWriter.h"

#include "platform/TextFile.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <QUrl>

#include <cmath>
#include <unordered_map>

namespace {

constexpr double TwipsPerPixel = 15.0; // 1440 twips an inch, 96 pixels an inch
constexpr int HexDigitsPerLine = 128;

// Rounds to the nearest twip, halves away from zero: 10.5 pixels give 157.5 and so 158.
int ToTwips(double pixels) { return int(std::lround(pixels * TwipsPerPixel)); }

// Windows-1251 byte of a character, for readers that do not know \u.
const std::unordered_map<char16_t, uchar>& Cp1251Bytes()
{
    // Built once, on the first call, by decoding the upper half of the code page and turning the
    // result round: byte 0xC0 decodes to U+0410, so U+0410 maps to 0xC0.
    static const std::unordered_map<char16_t, uchar> table = [] {
        std::unordered_map<char16_t, uchar> t;
        QStringDecoder decoder("windows-1251");
        for (int b = 0x80; b <= 0xFF; ++b) {
            const QString s = decoder.decode(QByteArray(1, char(b)));
            // A byte that does not decode to exactly one real character gets no entry; AppendText
            // writes '?' for characters not found here.
            if (s.size() == 1 && s[0] != QChar::ReplacementCharacter)
                t.emplace(s[0].unicode(), uchar(b));
        }
        return t;
    }();
    return table;
}

void AppendHexByte(QByteArray& out, uchar b, const char* digits)
{
    out += digits[b >> 4];
    out += digits[b & 0x0F];
}

void AppendText(QByteArray& out, QStringView text)
{
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        switch (c) {
        case u'\\': out += "\\\\"; continue;
        case u'{': out += "\\{"; continue;
        case u'}': out += "\\}"; continue;
        // The space ends the control word and is swallowed by the reader; without it, letters that
        // follow would join the word.
        case u'\t': out += "\\tab "; continue;
        case 0x2028: out += "\\line "; continue;
        case 0x2029: out += "\\par "; continue;
        case 0x00A0: out += "\\~"; continue;
        // Stands for an embedded object and has no text form; WriteBlock writes pictures itself.
        case QChar::ObjectReplacementCharacter: continue;
        default: break;
        }
        // Other control characters are dropped. Tab never gets here, as the switch has handled it.
        if (c < 0x20)
            continue;
        if (c < 0x80) {
            out += char(c);
            continue;
        }
        out += "\\u" + QByteArray::number(qint16(c));
        const auto& bytes = Cp1251Bytes();
        if (const auto it = bytes.find(c); it != bytes.end()) {
            out += "\\'";
            AppendHexByte(out, it->second, "0123456789abcdef");
        } else {
            out += '?';
        }
    }
}

QImage ResourceImage(const QTextDocument& document, const QString& name)
{
    const QVariant resource = document.resource(QTextDocument::ImageResource, QUrl(name));
    if (resource.canConvert<QImage>()) {
        QImage image = resource.value<QImage>();
        if (!image.isNull())
            return image;
    }
    if (resource.canConvert<QPixmap>())
        return resource.value<QPixmap>().toImage();
    return {};
}

// Meant for one Write call: it holds only a reference to the document, which must outlive it, and
// nothing resets FRaised.
class tWriter {
public:
    explicit tWriter(const QTextDocument& document) : FDocument(document)
    {
        FDefaultFamily = document.defaultFont().family();
        const double size = document.defaultFont().pointSizeF();
        // A font sized in pixels reports a point size of -1; 12 is used then.
        FDefaultPointSize = size > 0 ? size : 12.0;
        // The default family must come first: \deff0 and the bullet text both name font 0.
        FFonts.append(FDefaultFamily);
    }

    QByteArray Write()
    {
        CollectTables();
        QByteArray out = "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl";
        for (qsizetype i = 0; i < FFonts.size(); ++i) {
            out += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset204 ";
            AppendText(out, FFonts[i]);
            out += ";}";
        }
        // The lone semicolon is entry 0, the automatic colour, so collected colours count from 1.
        out += "}\r\n{\\colortbl ;";
        for (const QRgb rgb : FColours)
            out += "\\red" + QByteArray::number(qRed(rgb)) + "\\green" + QByteArray::number(qGreen(rgb)) + "\\blue" +
                   QByteArray::number(qBlue(rgb)) + ";";
        out += "}\r\n\\viewkind4\\uc1\r\n";
        for (QTextBlock block = FDocument.begin(); block.isValid(); block = block.next()) {
            // \par separates blocks rather than ending them: three blocks give two.
            if (block != FDocument.begin())
                out += "\\par\r\n";
            WriteBlock(out, block);
        }
        out += "}\r\n";
        return out;
    }

private:
    QString Family(const QTextCharFormat& format) const
    {
        const QStringList families = format.fontFamilies().toStringList();
        return families.isEmpty() || families.first().isEmpty() ? FDefaultFamily : families.first();
    }

    static bool HasForeground(const QTextCharFormat& format)
    {
        return format.hasProperty(QTextFormat::ForegroundBrush) && format.foreground().style() != Qt::NoBrush;
    }
    static bool HasBackground(const QTextCharFormat& format)
    {
        return format.hasProperty(QTextFormat::BackgroundBrush) && format.background().style() != Qt::NoBrush;
    }

    void AddColour(QRgb rgb)
    {
        if (!FColours.contains(rgb))
            FColours.append(rgb);
    }
    // Adds 1 to skip the automatic entry: the first collected colour is \cf1. rgb() ignores
    // transparency, here and when collecting, so the two match.
    QByteArray ColourIndex(const QColor& colour) const { return QByteArray::number(FColours.indexOf(colour.rgb()) + 1); }

    void CollectTables()
    {
        for (QTextBlock block = FDocument.begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat format = it.fragment().charFormat();
                if (!FFonts.contains(Family(format)))
                    FFonts.append(Family(format));
                if (HasForeground(format))
                    AddColour(format.foreground().color().rgb());
                if (HasBackground(format))
                    AddColour(format.background().color().rgb());
            }
        }
    }

    void WriteBlock(QByteArray& out, const QTextBlock& block)
    {
        const QTextBlockFormat format = block.blockFormat();
        // Plain bullet for readers that do not know \pn; the others skip this group and use the
        // \pn one below.
        if (block.textList())
            out += "{\\pntext\\f0\\'95\\tab}";
        // Resets the paragraph's properties, which would otherwise carry over from the one before;
        // that is why zero measures can be left out below.
        out += "\\pard";
        const Qt::Alignment align = format.alignment() & Qt::AlignHorizontal_Mask;
        if (align & Qt::AlignJustify)
            out += "\\qj";
        else if (align & Qt::AlignHCenter)
            out += "\\qc";
        else if (align & Qt::AlignRight)
            out += "\\qr";
        else
            out += "\\ql";
        const auto twips = [&out](const char* word, double pixels) {
            // Tested after rounding, so 0.02 pixels write nothing. Negative values stay: an indent
            // of -20 pixels gives \fi-300.
            if (const int value = ToTwips(pixels); value != 0)
                out += QByteArray(word) + QByteArray::number(value);
        };
        twips("\\li", format.leftMargin());
        twips("\\ri", format.rightMargin());
        twips("\\fi", format.textIndent());
        twips("\\sb", format.topMargin());
        twips("\\sa", format.bottomMargin());
        if (block.textList())
            out += "{\\*\\pn\\pnlvlblt\\pnf0\\pnindent0{\\pntxtb\\'95}}";
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat charFormat = fragment.charFormat();
            if (charFormat.isImageFormat()) {
                // Equal pictures side by side share one fragment with one character each, so every
                // character writes a picture.
                for (qsizetype i = 0; i < fragment.text().size(); ++i)
                    WriteImage(out, charFormat.toImageFormat());
                continue;
            }
            WriteCharFormat(out, charFormat);
            AppendText(out, fragment.text());
        }
    }

    // Each run starts from \plain and states its whole format, so only attributes that are on need
    // a word.
    void WriteCharFormat(QByteArray& out, const QTextCharFormat& format)
    {
        // \fs counts half points: 10.5 points give \fs21. An unset size reads as 0 and takes the
        // default.
        const double size = format.fontPointSize() > 0 ? format.fontPointSize() : FDefaultPointSize;
        out += "\\plain\\f" + QByteArray::number(FFonts.indexOf(Family(format))) + "\\fs" +
               QByteArray::number(std::lround(size * 2));
        if (format.fontWeight() >= QFont::DemiBold)
            out += "\\b";
        if (format.fontItalic())
            out += "\\i";
        if (format.fontUnderline())
            out += "\\ul";
        if (format.fontStrikeOut())
            out += "\\strike";
        if (HasForeground(format))
            out += "\\cf" + ColourIndex(format.foreground().color());
        if (HasBackground(format))
            out += "\\highlight" + ColourIndex(format.background().color());
        // \plain ends a raised or lowered run for most readers; \nosupersub says so for the rest.
        const QTextCharFormat::VerticalAlignment vertical = format.verticalAlignment();
        if (vertical == QTextCharFormat::AlignSuperScript)
            out += "\\super";
        else if (vertical == QTextCharFormat::AlignSubScript)
            out += "\\sub";
        else if (FRaised)
            out += "\\nosupersub";
        // Kept across paragraphs, so the first run of the next block can still write \nosupersub.
        FRaised = vertical == QTextCharFormat::AlignSuperScript || vertical == QTextCharFormat::AlignSubScript;
        // Ends the last control word; without it, text "5" after \fs24 would read as \fs245.
        out += ' ';
    }

    void WriteImage(QByteArray& out, const QTextImageFormat& format) const
    {
        const QImage image = ResourceImage(FDocument, format.name());
        // Both early returns come before anything is appended, so a picture that fails leaves no
        // open group behind.
        if (image.isNull())
            return;
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "PNG"))
            return;
        // \picw and \pich give the stored pixels, the goals the shown size in twips: a 200 pixel
        // image shown 100 wide gets \picw200 and \picwgoal1500. The line break after \pichgoal
        // keeps the first hex digits out of its number.
        const double width = format.width() > 0 ? format.width() : image.width();
        const double height = format.height() > 0 ? format.height() : image.height();
        out += "{\\pict\\pngblip\\picw" + QByteArray::number(image.width()) + "\\pich" +
               QByteArray::number(image.height()) + "\\picwgoal" + QByteArray::number(ToTwips(width)) +
               "\\pichgoal" + QByteArray::number(ToTwips(height)) + "\r\n";
        for (qsizetype i = 0; i < png.size(); ++i) {
            AppendHexByte(out, uchar(png[i]), "0123456789ABCDEF");
            // Two digits a byte, so the line breaks after every 64 bytes; readers ignore breaks
            // within the hex data.
            if ((i + 1) % (HexDigitsPerLine / 2) == 0)
                out += "\r\n";
        }
        out += "}";
    }

    const QTextDocument& FDocument;
    QString FDefaultFamily;
    double FDefaultPointSize = 12.0;
    QStringList FFonts;
    QList<QRgb> FColours;
    bool FRaised = false; // the run before was superscript or subscript
};

} // namespace

QByteArray tRtfWriter::Write(const QTextDocument& document)
{
    return tWriter(document).Write();
}

void tRtfWriter::SaveFile(const QTextDocument& document, const QString& path)
{
    // The whole text is built in memory before the file is touched.
    WriteTextFileRaw(path, Write(document));
}
