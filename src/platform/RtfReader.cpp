/*
 * Turns RTF bytes into formatted text, lists and inline images in a Qt text document, and inserts
 * bytes that don't begin as RTF as plain text lines. A parser makes one pass over the input,
 * keeping a stack of groups in which an inner group starts as a copy of its parent and its changes
 * vanish at the closing brace. Text moves through two buffers: bytes waiting for a code page, then
 * a run of characters with equal formatting, which reaches the cursor when the formatting changes,
 * a paragraph ends or a picture arrives. Both must be flushed in that order before anything else
 * is inserted, or the text comes out of order.
 */
#include "platform/RtfReader.h"

#include "platform/Exception.h"
#include "platform/TextFile.h"

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <map>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

// Word measures are in twips and Qt's block margins in pixels, so an indent of 720 twips (half an
// inch) becomes 720 / 15 = 48 pixels.
constexpr double TwipsPerPixel = 15.0; // 1440 twips an inch, 96 pixels an inch
constexpr int MaxUnicodeSkip = 16;    // fallbacks are a byte or two; more is a damaged file
// The area limit works together with the side limit: 2^25 pixels take 128 MiB at four bytes each,
// while two sides of 32767 would pass a side test alone and need about 4 GiB. A picture of 8000 by
// 4000 passes; 8000 by 5000 does not.
constexpr qint64 MaxPicturePixels = qint64(1) << 25;
constexpr int MaxPictureSide = 32767;

// What happens to the content of a group. Inner groups inherit the value, so marking a group Skip
// silences what is nested in it too; SetDest and the tests in Apply keep a nested keyword from
// turning the output on again.
enum class tDest {
    Text,       // shown
    Skip,       // nothing inside is shown, whatever it says
    FontTable,
    ColorTable,
    Picture,
    Wrapper,    // shows only its result part (objects, shapes)
    ShapeInst,  // a shape's properties: only the picture property is read
    ShapeName,  // the name of a shape property
    ShapePicture, // the value of a shape's picture property
};

enum class tKind {
    Unknown,
    Ignore,
    Ansicpg, Mac, Pc, Pca, Deff,
    FontTable, ColorTable, Font, Charset, Red, Green, Blue,
    Plain, Bold, Italic, Underline, UnderlineNone, Strike, Hidden, FontSize, Fore, Highlight, Back,
    Super, Sub, NoSuperSub, Up, Down,
    Pard, Par, AlignLeft, AlignRight, AlignCenter, AlignJustify, LeftIndent, RightIndent, FirstIndent,
    SpaceBefore, SpaceAfter, Page, Sect, Cell, Row, Pn, PnContinue, ListOverride, ListLevel,
    Char, Uc, U, Bin,
    Pict, Dib, Wbitmap, Png, Jpeg, Metafile, PicW, PicH, PicWGoal, PicHGoal, PicScaleX, PicScaleY,
    BitsPixel, WidthBytes, Planes,
    SkipDest, Wrapper, Result, ShapeInst, ShapePropName, ShapePropValue,
};

// A keyword's action, plus the character to insert when the action is Char. The default value,
// Unknown, is also what a failed lookup yields.
struct tKeyword {
    tKind Kind = tKind::Unknown;
    char16_t Char = 0;
};

// The table is built once, on the first call, and shared by later parsers. Its keys are views of
// string literals, which live as long as the program; a key made from a temporary string would
// dangle.
const std::unordered_map<std::string_view, tKeyword>& Keywords()
{
    static const std::unordered_map<std::string_view, tKeyword> table = [] {
        std::unordered_map<std::string_view, tKeyword> t;
        const auto add = [&t](std::string_view name, tKind kind, char16_t ch = 0) { t[name] = {kind, ch}; };
        // These words change nothing but must still be known. ControlWord hides a group that
        // starts with \* and an unknown word, so without "shppict" here the group {\*\shppict ...}
        // would lose its picture.
        for (auto name : {"rtf", "ansi", "field", "fldrslt", "shppict", "intbl", "trowd", "viewkind"})
            add(name, tKind::Ignore);
        add("ansicpg", tKind::Ansicpg);
        add("mac", tKind::Mac);
        add("pc", tKind::Pc);
        add("pca", tKind::Pca);
        add("deff", tKind::Deff);
        add("fonttbl", tKind::FontTable);
        add("colortbl", tKind::ColorTable);
        add("f", tKind::Font);
        add("fcharset", tKind::Charset);
        add("red", tKind::Red);
        add("green", tKind::Green);
        add("blue", tKind::Blue);
        add("plain", tKind::Plain);
        add("b", tKind::Bold);
        add("i", tKind::Italic);
        // Every kind of underline shows as a single line; \ulc is a colour, not a kind.
        for (auto name : {"ul", "uld", "uldash", "uldashd", "uldashdd", "uldb", "ulhwave", "ulldash", "ulth",
                          "ulthd", "ulthdash", "ulthdashd", "ulthdashdd", "ulthldash", "ululdbwave", "ulw",
                          "ulwave"})
            add(name, tKind::Underline);
        add("ulnone", tKind::UnderlineNone);
        add("strike", tKind::Strike);
        add("v", tKind::Hidden);
        add("fs", tKind::FontSize);
        add("cf", tKind::Fore);
        add("highlight", tKind::Highlight);
        add("cb", tKind::Back);
        // The character shading's background colour: LibreOffice's text background, Word's shading.
        add("chcbpat", tKind::Back);
        add("super", tKind::Super);
        add("sub", tKind::Sub);
        add("nosupersub", tKind::NoSuperSub);
        // Raised and lowered text by a distance (LibreOffice's superscript and subscript, Word's
        // raised text): shown as superscript and subscript, the only shifts the editor has.
        add("up", tKind::Up);
        add("dn", tKind::Down);
        add("pard", tKind::Pard);
        add("par", tKind::Par);
        add("ql", tKind::AlignLeft);
        add("qr", tKind::AlignRight);
        add("qc", tKind::AlignCenter);
        add("qj", tKind::AlignJustify);
        add("li", tKind::LeftIndent);
        add("ri", tKind::RightIndent);
        add("fi", tKind::FirstIndent);
        add("sb", tKind::SpaceBefore);
        add("sa", tKind::SpaceAfter);
        add("page", tKind::Page);
        add("sect", tKind::Sect);
        // Tables are flattened to text: a cell end becomes a tab and a row end a paragraph, for
        // nested tables as well.
        add("cell", tKind::Cell);
        add("nestcell", tKind::Cell);
        add("row", tKind::Row);
        add("nestrow", tKind::Row);
        add("pn", tKind::Pn);
        add("pnlvlcont", tKind::PnContinue);
        add("ls", tKind::ListOverride);
        add("ilvl", tKind::ListLevel);
        add("tab", tKind::Char, u'\t');
        add("line", tKind::Char, u'\x2028');
        add("emdash", tKind::Char, u'\x2014');
        add("endash", tKind::Char, u'\x2013');
        add("bullet", tKind::Char, u'\x2022');
        add("lquote", tKind::Char, u'\x2018');
        add("rquote", tKind::Char, u'\x2019');
        add("ldblquote", tKind::Char, u'\x201C');
        add("rdblquote", tKind::Char, u'\x201D');
        add("emspace", tKind::Char, u'\x2003');
        add("enspace", tKind::Char, u'\x2002');
        add("qmspace", tKind::Char, u'\x2005');
        add("uc", tKind::Uc);
        add("u", tKind::U);
        add("bin", tKind::Bin);
        add("pict", tKind::Pict);
        add("dibitmap", tKind::Dib);
        add("wbitmap", tKind::Wbitmap);
        add("pngblip", tKind::Png);
        add("jpegblip", tKind::Jpeg);
        for (auto name : {"wmetafile", "emfblip", "pmmetafile", "macpict"})
            add(name, tKind::Metafile);
        add("picw", tKind::PicW);
        add("pich", tKind::PicH);
        add("picwgoal", tKind::PicWGoal);
        add("pichgoal", tKind::PicHGoal);
        add("picscalex", tKind::PicScaleX);
        add("picscaley", tKind::PicScaleY);
        add("wbmbitspixel", tKind::BitsPixel);
        add("wbmwidthbytes", tKind::WidthBytes);
        add("wbmplanes", tKind::Planes);
        // Groups whose content must not show up as text. "pntext" and "listtext" hold the bullet
        // or number already written out as characters; the reader makes real Qt lists, so showing
        // them would double the mark. "nonshppict" repeats for older readers the picture given in
        // "shppict".
        for (auto name : {"stylesheet", "info", "header", "headerl", "headerr", "headerf", "footer", "footerl",
                          "footerr", "footerf", "listtable", "listoverridetable", "pntext", "pntxta", "pntxtb",
                          "listtext", "fldinst", "nonshppict", "footnote", "annotation", "atnid", "atnauthor",
                          "bkmkstart", "bkmkend", "xe", "tc", "txe", "rxe", "revtbl", "filetbl", "ftnsep",
                          "ftnsepc", "ftncn", "aftnsep", "aftnsepc", "aftncn", "template", "private", "objdata",
                          "objclass", "objname", "comment", "doccomm", "generator", "rsidtbl", "themedata",
                          "colorschememapping", "latentstyles", "datastore", "xmlnstbl"})
            add(name, tKind::SkipDest);
        add("object", tKind::Wrapper);
        add("shp", tKind::Wrapper);
        add("result", tKind::Result);
        add("shprslt", tKind::Result);
        add("shpinst", tKind::ShapeInst);
        add("sn", tKind::ShapePropName);
        add("sv", tKind::ShapePropValue);
        return t;
    }();
    return table;
}

// The character formatting of a group, with the defaults that \plain restores. Emit compares two
// of these to decide whether text can join the current run; the comparison is generated from the
// members, so a new field takes part in it without further work.
struct tCharProps {
    int Font = -1; // -1: the document's default font
    // Font sizes are counted in half points: 24 is 12 points.
    int HalfPoints = 24;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool Strike = false;
    bool Hidden = false;
    int Fore = 0; // colour table indexes; 0 is "automatic"
    int Back = 0;
    int Vertical = 0; // 1 superscript, -1 subscript
    int Shift = 0;    // 1 raised, -1 lowered by \up or \dn; \nosupersub leaves it
    bool operator==(const tCharProps&) const = default;
};

// Paragraph formatting in force, reset by \pard. It reaches the document when the paragraph ends,
// so the values at that moment count, not those at its first character.
struct tParaProps {
    Qt::Alignment Align = Qt::AlignLeft;
    int Left = 0; // twips
    int Right = 0;
    int First = 0;
    int Before = 0;
    int After = 0;
    bool Bullet = false;
    int Level = 0;
};

// One entry of the group stack. Everything here is inherited by an inner group except the two Owns
// flags, which mark the very group that contained \pict or \pn.
struct tGroup {
    tDest Dest = tDest::Text;
    tCharProps Char;
    tParaProps Para;
    int Uc = 1;
    bool OwnsPicture = false;
    bool OwnsPn = false;
};

struct tFont {
    QString Name;
    // Charset 1 stands for the document's own code page, so a font entry without \fcharset decodes
    // like text without a font.
    int Charset = 1;
};

enum class tPictKind { None, Dib, Wbitmap, Png, Jpeg, Metafile };

// The picture being collected: the properties from its control words and the bytes from hex digits
// or \bin. It is reset when \pict opens and decoded when that group closes, since properties and
// data may come in pieces.
struct tPicture {
    tPictKind Kind = tPictKind::None;
    int PicW = 0;
    int PicH = 0;
    int GoalW = 0;
    int GoalH = 0;
    int ScaleX = 100;
    int ScaleY = 100;
    int BitsPixel = 1;
    int WidthBytes = 0;
    int Planes = 1;
    QByteArray Data;
    // The first digit of a hex pair waiting for its second, or -1. It lives here rather than in a
    // local variable because the digits come one at a time and line breaks may fall between them.
    int HighNibble = -1;
    // Set once the data would pass the size limit; the picture is then dropped whole rather than
    // decoded from a truncated part.
    bool TooBig = false;
};

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

quint32 Le32(const uchar* p) { return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24; }
quint16 Le16(const uchar* p) { return quint16(p[0] | p[1] << 8); }

// The lowest set bit and the width of a colour mask, for bit-field bitmaps.
struct tMask {
    int Shift = 0;
    quint32 Max = 0;
    quint32 Mask = 0;
};

// Shifts the mask down to its lowest set bit. For 0xFF00 that gives Shift 8 and Max 255. A zero
// mask returns early, because the loop would not end for it.
tMask MakeMask(quint32 mask)
{
    tMask m;
    m.Mask = mask;
    if (!mask)
        return m;
    while (!(mask & 1)) {
        mask >>= 1;
        ++m.Shift;
    }
    m.Max = mask;
    return m;
}

// Scales a channel to 0..255 by its own maximum. With a five-bit mask Max is 31, so 31 becomes 255
// and 16 becomes 16 * 255 / 31 = 131. Max 0 means that the channel is absent, and the test avoids
// dividing by zero.
int MaskedValue(quint32 pixel, const tMask& m)
{
    if (!m.Max)
        return 0;
    return int(((pixel & m.Mask) >> m.Shift) * 255 / m.Max);
}

// The layout of an uncompressed bitmap as DecodeRows needs it. Bits and Masks are borrowed
// pointers: the picture data and the mask array must outlive the call.
struct tRows {
    const uchar* Bits = nullptr;
    qint64 Stride = 0;
    int Width = 0;
    int Height = 0;
    int Bpp = 0;
    bool TopDown = false;
    std::vector<QRgb> Palette;
    const tMask* Masks = nullptr; // red, green, blue of a bit-field bitmap
};

// Rows of a device-independent or device-dependent bitmap; the caller has checked that
// Stride * Height bytes are there.
QImage DecodeRows(const tRows& r)
{
    // The constructor gives a null image when the memory cannot be had, and that null travels up
    // to FinishPicture, which then inserts nothing.
    QImage image(r.Width, r.Height, QImage::Format_RGB32);
    if (image.isNull())
        return image;
    // A palette may be shorter than the pixel depth allows, for instance 10 entries at 4 bits,
    // where a pixel can say 15. Such indexes come out black instead of reading past the palette.
    const auto paletteColour = [&r](unsigned index) {
        return index < r.Palette.size() ? r.Palette[index] : qRgb(0, 0, 0);
    };
    for (int y = 0; y < r.Height; ++y) {
        // Bottom-up bitmaps store the last row first: with a height of 10, image row 0 is read
        // from stored row 9.
        const uchar* src = r.Bits + r.Stride * (r.TopDown ? y : r.Height - 1 - y);
        auto* dst = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < r.Width; ++x) {
            switch (r.Bpp) {
            // The leftmost pixel sits in the highest bits: at 1 bit a pixel, x = 10 reads byte 1,
            // shifted right by 5. At 4 bits the even pixel is the upper half of the byte.
            case 1: dst[x] = paletteColour((src[x / 8] >> (7 - x % 8)) & 1); break;
            case 4: dst[x] = paletteColour((src[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F); break;
            case 8: dst[x] = paletteColour(src[x]); break;
            // Colours are stored blue, green, red, hence the reversed indexes. The fourth byte of
            // a 32-bit pixel without masks is ignored, and qRgb makes the pixel opaque.
            case 24: dst[x] = qRgb(src[3 * x + 2], src[3 * x + 1], src[3 * x]); break;
            case 32: {
                const quint32 pixel = Le32(src + 4 * x);
                dst[x] = r.Masks ? qRgb(MaskedValue(pixel, r.Masks[0]), MaskedValue(pixel, r.Masks[1]),
                                        MaskedValue(pixel, r.Masks[2]))
                                 : qRgb(src[4 * x + 2], src[4 * x + 1], src[4 * x]);
                break;
            }
            }
        }
    }
    return image;
}

// Called with 64-bit values so that neither the product nor a header value that is negative or
// huge can wrap round before it is compared.
bool SizeAcceptable(qint64 width, qint64 height)
{
    return width > 0 && height > 0 && width <= MaxPictureSide && height <= MaxPictureSide &&
           width * height <= MaxPicturePixels;
}

bool DepthSupported(int bpp) { return bpp == 1 || bpp == 4 || bpp == 8 || bpp == 24 || bpp == 32; }

// A BITMAPINFOHEADER, its colour table and the rows, as the platform's DIB conversion gives them.
// Every size in the header is checked against the data before a byte is read.
QImage DecodeDib(const QByteArray& data)
{
    const auto* p = reinterpret_cast<const uchar*>(data.constData());
    const qint64 size = data.size();
    if (size < 40)
        return {};
    // The header states its own length, and the colour table is found from it, so longer header
    // variants work as long as their first 40 bytes have the usual layout.
    const qint64 headerSize = Le32(p);
    if (headerSize < 40 || headerSize > size)
        return {};
    // Width and height are signed in the file. A negative width fails SizeAcceptable; a negative
    // height means rows stored top-down. Widening to 64 bits first keeps the negation defined even
    // for the smallest 32-bit number.
    const qint64 width = qint32(Le32(p + 4));
    const qint64 rawHeight = qint32(Le32(p + 8));
    const int bpp = Le16(p + 14);
    const quint32 compression = Le32(p + 16);
    const qint64 coloursUsed = Le32(p + 32);
    const qint64 height = rawHeight < 0 ? -rawHeight : rawHeight;
    if (!SizeAcceptable(width, height) || !DepthSupported(bpp))
        return {};
    const bool bitFields = compression == 3 && bpp == 32;
    if (compression != 0 && !bitFields)
        return {};
    qint64 offset = headerSize;
    tMask masks[3];
    if (bitFields) {
        // Masks follow a 40-byte header; larger headers carry them inside.
        if (40 + 12 > size)
            return {};
        for (int i = 0; i < 3; ++i)
            masks[i] = MakeMask(Le32(p + 40 + 4 * i));
        if (headerSize == 40)
            offset += 12;
    }
    // Bounds the palette before the loop below allocates it.
    if (coloursUsed > 4096)
        return {};
    // A count of zero means a full palette for the depth, so 256 entries at 8 bits, and none at 24
    // or 32 bits. A count given at those depths is still honoured, because the rows start after
    // the table.
    const qint64 entries = coloursUsed ? coloursUsed : (bpp <= 8 ? qint64(1) << bpp : 0);
    if (offset + entries * 4 > size)
        return {};
    tRows rows;
    for (qint64 i = 0; i < entries; ++i) {
        const uchar* e = p + offset + 4 * i;
        rows.Palette.push_back(qRgb(e[2], e[1], e[0]));
    }
    offset += entries * 4;
    // Rows are padded to four bytes: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 * 4 = 12
    // bytes.
    rows.Stride = (width * bpp + 31) / 32 * 4;
    if (offset + rows.Stride * height > size)
        return {};
    rows.Bits = p + offset;
    rows.Width = int(width);
    rows.Height = int(height);
    rows.Bpp = bpp;
    rows.TopDown = rawHeight < 0;
    // The pointer is to the local array above, which is still alive during the DecodeRows call
    // that follows.
    rows.Masks = bitFields ? masks : nullptr;
    return DecodeRows(rows);
}

// A device-dependent bitmap: rows only, top-down, word-aligned unless \wbmwidthbytes says
// otherwise; without a palette, 1 bit is black and white and 4 or 8 bits a grey ramp.
QImage DecodeWbitmap(const tPicture& pict)
{
    const qint64 width = pict.PicW;
    const qint64 height = pict.PicH;
    const int bpp = pict.BitsPixel;
    if (!SizeAcceptable(width, height) || !DepthSupported(bpp) || pict.Planes != 1)
        return {};
    tRows rows;
    // Padding here is to two bytes, not four: 17 pixels of 1 bit give (17 + 15) / 16 * 2 = 4
    // bytes.
    rows.Stride = pict.WidthBytes > 0 ? pict.WidthBytes : (width * bpp + 15) / 16 * 2;
    // The stride may come straight from the file, so one too short for the width is refused along
    // with data too short for the rows. This is the check that DecodeRows relies on.
    if (rows.Stride * 8 < width * bpp || rows.Stride * height > pict.Data.size())
        return {};
    if (bpp <= 8) {
        const int count = 1 << bpp;
        for (int i = 0; i < count; ++i) {
            // Spreads the levels evenly from black to white: at 4 bits the step is 255 / 15 = 17,
            // and at 1 bit the two entries are 0 and 255.
            const int grey = i * 255 / (count - 1);
            rows.Palette.push_back(qRgb(grey, grey, grey));
        }
    }
    rows.Bits = reinterpret_cast<const uchar*>(pict.Data.constData());
    rows.Width = int(width);
    rows.Height = int(height);
    rows.Bpp = bpp;
    rows.TopDown = true;
    return DecodeRows(rows);
}

// Returns a null image for whatever cannot be shown: data over the limit, no data, metafiles, an
// unnamed format or a failed decode. Callers need to test only for null.
QImage DecodePicture(const tPicture& pict)
{
    if (pict.TooBig || pict.Data.isEmpty())
        return {};
    QImage image;
    switch (pict.Kind) {
    case tPictKind::Dib: return DecodeDib(pict.Data);
    case tPictKind::Wbitmap: return DecodeWbitmap(pict);
    case tPictKind::Png: image.loadFromData(pict.Data, "PNG"); break;
    case tPictKind::Jpeg: image.loadFromData(pict.Data, "JPEG"); break;
    default: break;
    }
    // PNG and JPEG sizes become known after decoding, so the limits that the bitmap decoders check
    // beforehand are applied here to the result.
    if (!image.isNull() && !SizeAcceptable(image.width(), image.height()))
        return {};
    return image;
}

// The name is the image's resource key in the document, and a second resource under the same key
// would replace the first. The counter is shared by the whole process, so pasting twice into one
// document gives two names; being atomic, it also holds when documents are read on several
// threads.
QString NewImageName()
{
    static std::atomic<quint64> counter{0};
    return QStringLiteral("rtf-image:%1").arg(++counter);
}

// Maps a font's \fcharset to a Windows code page. The result 0 is a mark for Decode that no code
// page applies; unlisted charsets fall back to the document's code page.
int CodePageOfCharset(int charset, int ansiCodePage)
{
    switch (charset) {
    case 0: return 1252;
    case 1: return ansiCodePage;
    case 2: return 0; // symbol fonts: bytes are glyph numbers
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    default: return ansiCodePage;
    }
}

// Tries the two usual spellings of a code page name, such as "windows-1251" and then "cp1251". The
// result may still be invalid, and callers test it. Stateless decoding keeps nothing from one call
// to the next, which lets a cached decoder serve unrelated runs.
QStringDecoder MakeDecoder(int codePage)
{
    const QByteArray number = QByteArray::number(codePage);
    QStringDecoder decoder(("windows-" + number).constData(), QStringDecoder::Flag::Stateless);
    if (!decoder.isValid())
        decoder = QStringDecoder(("cp" + number).constData(), QStringDecoder::Flag::Stateless);
    return decoder;
}

class tParser {
public:
    tParser(QTextCursor& cursor, bool wholeDocument)
        : FCursor(cursor), FWholeDocument(wholeDocument), FOriginalBlockFormat(cursor.blockFormat())
    {
        // The bottom entry stands for the space outside the file's outermost group. CloseGroup
        // does not pop it, so Top() is valid throughout.
        FStack.emplace_back();
    }

    // The input is borrowed, not copied, and must stay alive until this returns. At the end,
    // groups left open by a truncated file are closed one by one, so that a picture cut off in the
    // middle is still tried and the last paragraph's format is still recorded before Finish uses
    // it.
    void Run(const QByteArray& input)
    {
        FData = input.constData();
        FSize = input.size();
        FPos = 0;
        while (FPos < FSize) {
            const char c = FData[FPos++];
            switch (c) {
            case '{': OpenGroup(); break;
            case '}': CloseGroup(); break;
            case '\\': ControlSequence(); break;
            case '\r':
            case '\n':
            case '\0': break;
            case '\t':
                if (!SkipUnit())
                    Emit(QStringLiteral("\t"));
                break;
            default: TextByte(uchar(c)); break;
            }
        }
        FlushBytes();
        while (FStack.size() > 1)
            CloseGroup();
        Finish();
    }

private:
    tGroup& Top() { return FStack.back(); }

    // Unicode fallback skipping: a character, \'hh or a control word each count once.
    bool SkipUnit()
    {
        if (FSkip <= 0)
            return false;
        --FSkip;
        return true;
    }

    // Bytes collected so far belong to the outer group, so they are flushed before the state
    // changes. A brace also ends fallback skipping. Beyond the depth limit a group is merely
    // counted: its content shares the deepest kept group's state, and the count lets CloseGroup
    // match the braces.
    void OpenGroup()
    {
        FlushBytes();
        FSkip = 0;
        FStar = false;
        if (int(FStack.size()) > RtfMaxDepth) {
            ++FFlattened;
            return;
        }
        tGroup group = Top();
        // If these were inherited, the first inner group to close inside a picture would finish
        // the picture too early.
        group.OwnsPicture = false;
        group.OwnsPn = false;
        FStack.push_back(std::move(group));
    }

    void CloseGroup()
    {
        FlushBytes();
        FSkip = 0;
        FStar = false;
        if (FFlattened > 0) {
            --FFlattened;
            return;
        }
        if (FStack.size() <= 1)
            return; // a closing brace too many
        // The entry is taken off before the picture is finished, because FinishPicture looks at
        // Top() to learn where the picture stands, which must be the surrounding group.
        const tGroup closing = std::move(FStack.back());
        FStack.pop_back();
        // The last paragraph often has no \par of its own, and its properties would be lost with
        // the outermost group; they are kept for Finish.
        if (FStack.size() == 1 && FWholeDocument)
            FLastPara = closing.Para;
        if (closing.OwnsPicture)
            FinishPicture();
    }

    // Reads what follows a backslash: one non-letter is a symbol, otherwise letters, an optional
    // signed number and one optional space form a word. In "\b0 text" the word is "b", the number
    // 0, and the space is swallowed as a delimiter; a second space would be text.
    void ControlSequence()
    {
        if (FPos >= FSize)
            return;
        const char c = FData[FPos];
        if (!IsLetter(c)) {
            ++FPos;
            ControlSymbol(c);
            return;
        }
        const qsizetype start = FPos;
        while (FPos < FSize && IsLetter(FData[FPos]))
            ++FPos;
        const std::string_view word(FData + start, size_t(FPos - start));
        bool negative = false;
        // A minus belongs to the number only with a digit after it; in "\b-x" the hyphen stays in
        // the input and is shown as text.
        if (FPos + 1 < FSize && FData[FPos] == '-' && IsDigit(FData[FPos + 1])) {
            negative = true;
            ++FPos;
        }
        bool hasParam = false;
        qint64 value = 0;
        while (FPos < FSize && IsDigit(FData[FPos])) {
            hasParam = true;
            // Further digits are consumed but no longer added once the value is large, which keeps
            // the sum within 64 bits; the clamp below then brings it into the range of int.
            if (value < qint64(1) << 40)
                value = value * 10 + (FData[FPos] - '0');
            ++FPos;
        }
        if (FPos < FSize && FData[FPos] == ' ')
            ++FPos;
        value = std::clamp<qint64>(negative ? -value : value, INT_MIN, INT_MAX);
        ControlWord(word, hasParam, int(value));
    }

    void ControlSymbol(char c)
    {
        if (c == '\'') {
            // A file that ends inside \'hh has nothing usable left, so parsing stops here.
            if (FPos + 2 > FSize) {
                FPos = FSize;
                return;
            }
            const int high = HexValue(FData[FPos]);
            const int low = HexValue(FData[FPos + 1]);
            FPos += 2;
            // Both digits are already consumed at this point, so a skipped or malformed \'hh
            // doesn't leave them behind as text.
            if (SkipUnit() || high < 0 || low < 0)
                return;
            FStar = false;
            // Unlike the other symbols this one doesn't flush the bytes before it, since a
            // character may take two: in code page 932, \'82\'a0 is a single kana.
            TextByteDecoded(uchar(high * 16 + low));
            return;
        }
        FlushBytes();
        if (c == '*') {
            // The star is not counted as a fallback unit, and it affects just the next control
            // word.
            FStar = true;
            return;
        }
        FStar = false;
        if (SkipUnit())
            return;
        switch (c) {
        case '\\':
        case '{':
        case '}': TextByte(uchar(c)); break;
        case '~': Emit(QString(QChar(0x00A0))); break;
        case '_': Emit(QString(QChar(0x2011))); break;
        // A backslash before a line break is another way to write \par.
        case '\r':
        case '\n': Paragraph(); break;
        default: break; // \- optional hyphen, \| \: index marks
        }
    }

    void ControlWord(std::string_view word, bool hasParam, int param)
    {
        FlushBytes();
        const bool star = std::exchange(FStar, false);
        const auto& table = Keywords();
        const auto it = table.find(word);
        const tKeyword keyword = it == table.end() ? tKeyword{} : it->second;
        // A control word used up as fallback is not applied, yet \bin still has to step over its
        // raw bytes, which would otherwise be parsed as RTF.
        if (SkipUnit()) {
            if (keyword.Kind == tKind::Bin)
                SkipBinary(param);
            return;
        }
        // Unknown words are ignored and the text of their group still shows, unless \* came
        // before: that marks the group as one to drop when it isn't understood.
        if (keyword.Kind == tKind::Unknown) {
            if (star)
                Top().Dest = tDest::Skip;
            return;
        }
        Apply(keyword, hasParam, param);
    }

    // Skip wins: a table or wrapper keyword inside a hidden group must not make it active again.
    void SetDest(tDest dest)
    {
        if (Top().Dest != tDest::Skip)
            Top().Dest = dest;
    }

    void Apply(const tKeyword& keyword, bool hasParam, int param)
    {
        tGroup& g = Top();
        tCharProps& ch = g.Char;
        tParaProps& para = g.Para;
        // Toggles work with and without a number: \b and \b1 switch bold on, \b0 switches it off.
        const bool on = !hasParam || param != 0;
        const bool inPicture = g.Dest == tDest::Picture;
        switch (keyword.Kind) {
        case tKind::Unknown:
        case tKind::Ignore: break;
        // A code page without a decoder is replaced with 1252 at once. This also keeps 0 out of
        // FAnsiCodePage, where Decode would take it for a symbol font.
        case tKind::Ansicpg: FAnsiCodePage = hasParam && MakeDecoder(param).isValid() ? param : 1252; break;
        case tKind::Mac: FAnsiCodePage = 10000; break;
        case tKind::Pc: FAnsiCodePage = 437; break;
        case tKind::Pca: FAnsiCodePage = 850; break;
        case tKind::Deff: FDefaultFont = param; break;
        case tKind::FontTable: SetDest(tDest::FontTable); break;
        case tKind::ColorTable: SetDest(tDest::ColorTable); break;
        case tKind::Font:
            if (g.Dest == tDest::FontTable) {
                FFontEntry = param;
                // The lookup alone creates the entry, so a font is known from here on even if
                // neither charset nor name follows.
                FFonts[param];
            } else {
                ch.Font = param;
            }
            break;
        case tKind::Charset:
            if (g.Dest == tDest::FontTable)
                FFonts[FFontEntry].Charset = param;
            break;
        case tKind::Red: FColour.setRed(std::clamp(param, 0, 255)); FColourSet = true; break;
        case tKind::Green: FColour.setGreen(std::clamp(param, 0, 255)); FColourSet = true; break;
        case tKind::Blue: FColour.setBlue(std::clamp(param, 0, 255)); FColourSet = true; break;
        case tKind::Plain: ch = tCharProps{}; break;
        case tKind::Bold: ch.Bold = on; break;
        case tKind::Italic: ch.Italic = on; break;
        case tKind::Underline: ch.Underline = on; break;
        case tKind::UnderlineNone: ch.Underline = false; break;
        case tKind::Strike: ch.Strike = on; break;
        case tKind::Hidden: ch.Hidden = on; break;
        case tKind::FontSize: ch.HalfPoints = hasParam && param > 0 ? std::min(param, 3276) : 24; break;
        case tKind::Fore: ch.Fore = param; break;
        case tKind::Highlight:
        case tKind::Back: ch.Back = param; break;
        case tKind::Super: ch.Vertical = 1; break;
        case tKind::Sub: ch.Vertical = -1; break;
        case tKind::NoSuperSub: ch.Vertical = 0; break;
        // No number is the default distance of three points; \up0 and \dn0 end the shift.
        case tKind::Up: ch.Shift = hasParam ? (param > 0) - (param < 0) : 1; break;
        // The sign is turned round: \dn6 gives -1 (lowered) and \dn-6 gives 1 (raised).
        case tKind::Down: ch.Shift = hasParam ? (param < 0) - (param > 0) : -1; break;
        case tKind::Pard: para = tParaProps{}; break;
        case tKind::Par: Paragraph(); break;
        case tKind::AlignLeft: para.Align = Qt::AlignLeft; break;
        case tKind::AlignRight: para.Align = Qt::AlignRight; break;
        case tKind::AlignCenter: para.Align = Qt::AlignHCenter; break;
        case tKind::AlignJustify: para.Align = Qt::AlignJustify; break;
        case tKind::LeftIndent: para.Left = Twips(param); break;
        case tKind::RightIndent: para.Right = Twips(param); break;
        case tKind::FirstIndent: para.First = Twips(param); break;
        case tKind::SpaceBefore: para.Before = Twips(param); break;
        case tKind::SpaceAfter: para.After = Twips(param); break;
        case tKind::Page:
            Paragraph();
            // The flag is set after the paragraph has ended, so the break lands on the following
            // one.
            FPageBreak = true;
            break;
        case tKind::Sect: Paragraph(); break;
        case tKind::Cell:
            if (g.Dest == tDest::Text)
                ++FPendingTabs;
            break;
        case tKind::Row: Paragraph(); break;
        case tKind::Pn:
            // The group describes the numbering of the paragraph around it.
            if (FStack.size() >= 2)
                FStack[FStack.size() - 2].Para.Bullet = true;
            g.Dest = tDest::Skip;
            g.OwnsPn = true;
            break;
        case tKind::PnContinue:
            // \pnlvlcont marks a paragraph that continues an item and has no bullet. It may stand
            // in a group nested within \pn, so the search goes outwards to the owner and clears
            // the flag that \pn set on the group around it.
            for (size_t i = FStack.size(); i-- > 1;) {
                if (FStack[i].OwnsPn) {
                    FStack[i - 1].Para.Bullet = false;
                    break;
                }
            }
            break;
        case tKind::ListOverride: para.Bullet = param > 0; break;
        case tKind::ListLevel: para.Level = std::clamp(param, 0, 8); break;
        case tKind::Char: Emit(QString(QChar(keyword.Char))); break;
        case tKind::Uc: g.Uc = std::clamp(param, 0, MaxUnicodeSkip); break;
        case tKind::U: {
            const int code = param < 0 ? param + 65536 : param;
            if (!hasParam)
                break;
            if (code >= 0x20 && code <= 0xFFFF)
                Emit(QString(QChar(char16_t(code))));
            FSkip = g.Uc;
            break;
        }
        case tKind::Bin: Binary(param); break;
        case tKind::Pict:
            // Pictures are collected where one can appear, in text or in a shape's picture
            // property. In places such as the font table the group is skipped, so its hex digits
            // don't end up in a name.
            if (g.Dest == tDest::Text || g.Dest == tDest::ShapePicture) {
                FPicture = tPicture{};
                g.Dest = tDest::Picture;
                g.OwnsPicture = true;
            } else {
                g.Dest = tDest::Skip;
            }
            break;
        case tKind::Dib: if (inPicture) FPicture.Kind = tPictKind::Dib; break;
        case tKind::Wbitmap: if (inPicture) FPicture.Kind = tPictKind::Wbitmap; break;
        case tKind::Png: if (inPicture) FPicture.Kind = tPictKind::Png; break;
        case tKind::Jpeg: if (inPicture) FPicture.Kind = tPictKind::Jpeg; break;
        case tKind::Metafile: if (inPicture) FPicture.Kind = tPictKind::Metafile; break;
        case tKind::PicW: FPicture.PicW = param; break;
        case tKind::PicH: FPicture.PicH = param; break;
        case tKind::PicWGoal: FPicture.GoalW = param; break;
        case tKind::PicHGoal: FPicture.GoalH = param; break;
        case tKind::PicScaleX: FPicture.ScaleX = param; break;
        case tKind::PicScaleY: FPicture.ScaleY = param; break;
        case tKind::BitsPixel: FPicture.BitsPixel = param; break;
        case tKind::WidthBytes: FPicture.WidthBytes = param; break;
        case tKind::Planes: FPicture.Planes = param; break;
        case tKind::SkipDest: g.Dest = tDest::Skip; break;
        case tKind::Wrapper:
            SetDest(tDest::Wrapper);
            // Starts the shape afresh, so a picture taken from an earlier shape doesn't suppress
            // this one's result.
            FShapePictureTaken = false;
            break;
        case tKind::Result:
            // A shape whose picture was read from its properties shows it once: its result is the
            // same picture again for readers that know no shapes.
            if (g.Dest == tDest::Wrapper)
                g.Dest = FShapePictureTaken ? tDest::Skip : tDest::Text;
            break;
        // Word processors write a picture as a shape whose "pib" property holds the \pict; it
        // shows as an in-line picture where the shape stands.
        case tKind::ShapeInst: g.Dest = g.Dest == tDest::Wrapper ? tDest::ShapeInst : tDest::Skip; break;
        case tKind::ShapePropName:
            if (g.Dest == tDest::ShapeInst) {
                g.Dest = tDest::ShapeName;
                FShapeProperty.clear();
            }
            break;
        case tKind::ShapePropValue:
            if (g.Dest == tDest::ShapeInst)
                g.Dest = FShapeProperty == "pib" ? tDest::ShapePicture : tDest::Skip;
            break;
        }
    }

    // Limits a distance to 22 inches either way, so a damaged number cannot push text out of
    // reach.
    static int Twips(int value) { return std::clamp(value, -31680, 31680); }

    // \binN: N raw bytes follow; a picture keeps them, everything else passes over them.
    void Binary(int count)
    {
        // The count comes from the file: a negative one counts as 0 and one past the end is cut to
        // what is left. The position advances by it even when the bytes are not kept, as they must
        // not be parsed.
        const qsizetype n = std::min<qsizetype>(std::max(count, 0), FSize - FPos);
        if (Top().Dest == tDest::Picture && !FPicture.TooBig) {
            if (FPicture.Data.size() + n > tRtfReader::MaxBinarySize)
                FPicture.TooBig = true;
            else
                FPicture.Data.append(FData + FPos, n);
        }
        FPos += n;
    }

    void SkipBinary(int count) { FPos += std::min<qsizetype>(std::max(count, 0), FSize - FPos); }

    void TextByte(uchar c)
    {
        if (SkipUnit())
            return;
        FStar = false;
        // Sorts a plain byte by destination: hex digits for a picture, a separator or name
        // character for the tables, nothing for hidden groups. What leaves the switch is text to
        // show or part of a font name.
        switch (Top().Dest) {
        case tDest::Picture: PictureNibble(c); return;
        case tDest::FontTable:
            if (c == ';') {
                FlushBytes();
                FinishFontName();
                return;
            }
            break;
        case tDest::ColorTable:
            if (c == ';') {
                // An entry with no components is stored as an invalid colour, meaning automatic.
                // For ";\red255\green0\blue0;" index 0 is automatic and index 1 red. The working
                // colour restarts at black, so components left out count as 0.
                FColours.push_back(FColourSet ? FColour : QColor());
                FColour = QColor(0, 0, 0);
                FColourSet = false;
            }
            return;
        case tDest::ShapeName:
            // Caps the name, as a damaged file could run on without a closing brace.
            if (FShapeProperty.size() < 64)
                FShapeProperty += char(c);
            return;
        case tDest::Skip:
        case tDest::Wrapper:
        case tDest::ShapeInst:
        case tDest::ShapePicture: return;
        case tDest::Text: break;
        }
        if (c < 0x80) {
            FlushBytes();
            Emit(QString(QChar(c)));
            return;
        }
        TextByteDecoded(c);
    }

    void PictureNibble(uchar c)
    {
        // Characters that are not hex digits, such as spaces, are passed over without disturbing a
        // half-read pair.
        const int v = HexValue(char(c));
        if (v < 0 || FPicture.TooBig)
            return;
        if (FPicture.HighNibble < 0) {
            FPicture.HighNibble = v;
            return;
        }
        if (FPicture.Data.size() >= tRtfReader::MaxBinarySize) {
            FPicture.TooBig = true;
            return;
        }
        FPicture.Data.append(char(FPicture.HighNibble * 16 + v));
        FPicture.HighNibble = -1;
    }

    // A byte in the code page of the current font; runs of them are decoded together so that
    // double-byte code pages work.
    void TextByteDecoded(uchar c)
    {
        const tDest dest = Top().Dest;
        if (dest == tDest::Picture) {
            PictureNibble(c);
            return;
        }
        if (dest != tDest::Text && dest != tDest::FontTable)
            return;
        // Bytes of different code pages cannot be decoded in one call, so a change of code page
        // ends the collected piece.
        const int codePage = CurrentCodePage();
        if (!FBytes.isEmpty() && codePage != FBytesCodePage)
            FlushBytes();
        FBytes.append(char(c));
        FBytesCodePage = codePage;
    }

    int CurrentCodePage()
    {
        // Inside the font table a name is written in the charset of the entry being defined, not
        // in that of the current text font.
        if (Top().Dest == tDest::FontTable) {
            const auto it = FFonts.find(FFontEntry);
            return CodePageOfCharset(it == FFonts.end() ? 1 : it->second.Charset, FAnsiCodePage);
        }
        const int font = Top().Char.Font < 0 ? FDefaultFont : Top().Char.Font;
        const auto it = FFonts.find(font);
        return it == FFonts.end() ? FAnsiCodePage : CodePageOfCharset(it->second.Charset, FAnsiCodePage);
    }

    void FlushBytes()
    {
        if (FBytes.isEmpty())
            return;
        // The buffer is emptied before Emit runs, so the bytes cannot be delivered twice.
        const QByteArray bytes = std::exchange(FBytes, QByteArray());
        Emit(Decode(bytes, FBytesCodePage));
    }

    QString Decode(const QByteArray& bytes, int codePage)
    {
        // For a symbol font the byte value itself is kept as the character code, so the font can
        // pick the glyph by number.
        if (codePage == 0)
            return QString::fromLatin1(bytes);
        auto it = FDecoders.find(codePage);
        if (it == FDecoders.end()) {
            QStringDecoder decoder = MakeDecoder(codePage);
            // Without a decoder for the code page the text is read as 1252 and not lost; the
            // substitute is cached under the page asked for, so the search is not repeated.
            if (!decoder.isValid())
                decoder = MakeDecoder(1252);
            it = FDecoders.emplace(codePage, std::move(decoder)).first;
        }
        return it->second.decode(bytes);
    }

    void FinishFontName()
    {
        tFont& font = FFonts[FFontEntry];
        font.Name = FFontName.trimmed();
        FFontName.clear();
    }

    // Text in the current destination.
    void Emit(const QString& text)
    {
        const tGroup& g = Top();
        if (g.Dest == tDest::FontTable) {
            FFontName += text;
            return;
        }
        if (g.Dest != tDest::Text || g.Char.Hidden)
            return;
        // The old run must go out before FRunProps changes, as FlushRun formats it with those
        // properties. Hidden text returns above, so it neither breaks a run nor releases waiting
        // tabs.
        if (!(g.Char == FRunProps) || FPendingTabs > 0)
            FlushRun();
        FRunProps = g.Char;
        if (FPendingTabs > 0) {
            FRun += QString(FPendingTabs, u'\t');
            FPendingTabs = 0;
        }
        FRun += text;
    }

    void FlushRun()
    {
        if (FRun.isEmpty())
            return;
        FCursor.insertText(FRun, CharFormat(FRunProps));
        FRun.clear();
    }

    // Index 0 and indexes outside the table give an invalid colour, for which CharFormat sets no
    // colour property and the document's default applies.
    QColor Colour(int index) const
    {
        if (index <= 0 || index >= int(FColours.size()))
            return {};
        return FColours[size_t(index)];
    }

    QTextCharFormat CharFormat(const tCharProps& p) const
    {
        QTextCharFormat f;
        const auto font = FFonts.find(p.Font < 0 ? FDefaultFont : p.Font);
        if (font != FFonts.end() && !font->second.Name.isEmpty())
            f.setFontFamilies({font->second.Name});
        f.setFontPointSize(p.HalfPoints / 2.0);
        f.setFontWeight(p.Bold ? QFont::Bold : QFont::Normal);
        f.setFontItalic(p.Italic);
        f.setFontUnderline(p.Underline);
        f.setFontStrikeOut(p.Strike);
        if (const QColor c = Colour(p.Fore); c.isValid())
            f.setForeground(c);
        if (const QColor c = Colour(p.Back); c.isValid())
            f.setBackground(c);
        if (const int vertical = p.Vertical ? p.Vertical : p.Shift)
            f.setVerticalAlignment(vertical > 0 ? QTextCharFormat::AlignSuperScript : QTextCharFormat::AlignSubScript);
        return f;
    }

    // Ends the current paragraph. The order matters: pending bytes and the run go in first, then
    // the format is set on the block they are in, and then a new block is opened for what follows.
    void Paragraph()
    {
        if (Top().Dest != tDest::Text)
            return;
        FlushBytes();
        FPendingTabs = 0;
        FlushRun();
        ApplyParagraph(Top().Para);
        FCursor.insertBlock();
        FBlocksInserted = true;
    }

    void ApplyParagraph(const tParaProps& p)
    {
        // Built from scratch and set rather than merged, because a new block starts with a copy of
        // the previous block's format, which must not leak into this one.
        QTextBlockFormat f;
        f.setAlignment(p.Align);
        f.setLeftMargin(p.Left / TwipsPerPixel);
        f.setRightMargin(p.Right / TwipsPerPixel);
        f.setTextIndent(p.First / TwipsPerPixel);
        f.setTopMargin(p.Before / TwipsPerPixel);
        f.setBottomMargin(p.After / TwipsPerPixel);
        // Reading the flag also clears it, so a page break applies to a single paragraph.
        if (std::exchange(FPageBreak, false))
            f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        FCursor.setBlockFormat(f);
        if (!p.Bullet) {
            FList = nullptr;
            return;
        }
        const QTextBlock block = FCursor.block();
        // Joins the list of the paragraph directly before when the level is the same; otherwise a
        // new list is started. A level 0 list is indented by 1, since Qt counts list indents from
        // 1.
        if (FList && FListLevel == p.Level && FListBlock.isValid() && FListBlock.next() == block) {
            FList->add(block);
        } else {
            QTextListFormat list;
            list.setStyle(QTextListFormat::ListDisc);
            list.setIndent(p.Level + 1);
            FList = FCursor.createList(list);
            FListLevel = p.Level;
        }
        FListBlock = block;
    }

    void FinishPicture()
    {
        const tPicture pict = std::exchange(FPicture, tPicture{});
        const QImage image = DecodePicture(pict);
        // Returning before the flag below is set means that a shape whose picture can't be decoded
        // still shows its result part.
        if (image.isNull())
            return;
        // A missing or senseless scale counts as 100 percent. A goal width of 3000 twips is 200
        // pixels, and at scale 50 the picture is shown 100 pixels wide; without a goal the image's
        // own size is the base.
        const auto scale = [](int value) { return value > 0 ? value / 100.0 : 1.0; };
        const double width = (pict.GoalW > 0 ? pict.GoalW / TwipsPerPixel : image.width()) * scale(pict.ScaleX);
        const double height = (pict.GoalH > 0 ? pict.GoalH / TwipsPerPixel : image.height()) * scale(pict.ScaleY);
        // The picture goes where its group stands in the text, with the text before it first.
        if (Top().Dest == tDest::ShapePicture)
            FShapePictureTaken = true;
        else if (Top().Dest != tDest::Text)
            return;
        if (FPendingTabs > 0)
            Emit(QString());
        FlushRun();
        const QString name = NewImageName();
        // The pixels are stored in the document and the text refers to them by name, so the
        // resource is added before the image is inserted.
        FCursor.document()->addResource(QTextDocument::ImageResource, QUrl(name), image);
        QTextImageFormat format;
        format.setName(name);
        format.setWidth(width);
        format.setHeight(height);
        FCursor.insertImage(format);
    }

    void Finish()
    {
        FlushBytes();
        // An empty Emit turns waiting cell ends into tabs in the run, which FlushRun then inserts.
        if (FPendingTabs > 0)
            Emit(QString());
        FlushRun();
        // A loaded document gives its last block the format saved by CloseGroup. An insertion that
        // added blocks has pushed the rest of the split paragraph into the last one, which gets
        // back the format the paragraph had before; without new blocks the paragraph's format was
        // not touched.
        if (FWholeDocument)
            ApplyParagraph(FLastPara);
        else if (FBlocksInserted)
            FCursor.setBlockFormat(FOriginalBlockFormat);
    }

    static constexpr int RtfMaxDepth = tRtfReader::MaxDepth;

    QTextCursor& FCursor;
    const bool FWholeDocument;
    // Taken in the constructor, before parsing changes the block the cursor is in.
    const QTextBlockFormat FOriginalBlockFormat;

    const char* FData = nullptr;
    qsizetype FSize = 0;
    qsizetype FPos = 0;

    std::vector<tGroup> FStack;
    int FFlattened = 0;
    int FSkip = 0;
    QByteArray FShapeProperty;       // the name of the shape property being read
    bool FShapePictureTaken = false; // the shape being read showed the picture of its properties
    bool FStar = false;

    int FAnsiCodePage = 1252;
    int FDefaultFont = 0;
    std::map<int, tFont> FFonts;
    int FFontEntry = 0;
    QString FFontName;
    std::vector<QColor> FColours;
    QColor FColour{0, 0, 0};
    bool FColourSet = false;
    std::map<int, QStringDecoder> FDecoders;

    QByteArray FBytes;
    int FBytesCodePage = 1252;
    QString FRun;
    tCharProps FRunProps;
    int FPendingTabs = 0;

    tParaProps FLastPara;
    bool FPageBreak = false;
    bool FBlocksInserted = false;
    // Qt owns the lists and may delete one that has lost its blocks; the guarded pointer then
    // turns null and a new list is made.
    QPointer<QTextList> FList;
    QTextBlock FListBlock;
    int FListLevel = 0;

    tPicture FPicture;
};

// Leading blanks and line breaks are allowed before the signature. Empty input is not RTF and goes
// the plain text way.
bool IsRtf(const QByteArray& bytes)
{
    qsizetype i = 0;
    while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n'))
        ++i;
    return bytes.mid(i, 5) == "{\\rtf";
}

void InsertPlainText(QTextCursor& cursor, const QByteArray& bytes)
{
    const QStringList lines = SplitLines(DecodeText(bytes));
    // Blocks are inserted between lines, not after the last one, so pasting a single line stays
    // within the paragraph.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            cursor.insertBlock();
        cursor.insertText(lines[i]);
    }
}

void Read(QTextCursor& cursor, const QByteArray& bytes, bool wholeDocument)
{
    if (!IsRtf(bytes)) {
        InsertPlainText(cursor, bytes);
        return;
    }
    tParser parser(cursor, wholeDocument);
    parser.Run(bytes);
}

} // namespace

void tRtfReader::Insert(QTextCursor& cursor, const QByteArray& rtf)
{
    // The edit block makes removal and insertion a single undo step. The selection goes first, so
    // that the parser records the block format in force at the place of insertion.
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    Read(cursor, rtf, false);
    cursor.endEditBlock();
}

void tRtfReader::Load(QTextDocument& document, const QByteArray& rtf)
{
    document.clear();
    // The cursor is made after the clearing, so that it starts in the fresh, empty document.
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    Read(cursor, rtf, true);
    cursor.endEditBlock();
}

void tRtfReader::LoadFile(QTextDocument& document, const QString& path)
{
    // The bytes are read before Load clears the document, so if reading throws, the old content is
    // still there.
    Load(document, ReadFileBytes(path, kPictureFileLimit));
}
