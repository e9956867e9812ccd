/*
 * Checks RTF reading and writing through the QTextDocument that comes out. The round-trip tests
 * build a document with a cursor, write it to RTF, read that into a second document and compare
 * the two block by block and character by character. The reader tests start from hand-made RTF,
 * plain text or fixture files and look at text, formats and pictures, with small helpers that fill
 * in document defaults and fetch image resources. Damaged input has a table of its own, where
 * loading must not throw and the text before the fault must survive.
 */
#include "platform/Exception.h"
#include "platform/RtfReader.h"
#include "platform/RtfWriter.h"
#include "support/TestDir.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QUrl>

#include <functional>

namespace {

// Load replaces what the document held, so one document can be read into twice. The pointer comes
// back only to let a call run on into toPlainText().
QTextDocument* Read(QTextDocument& doc, const QByteArray& rtf)
{
    tRtfReader::Load(doc, rtf);
    return &doc;
}

// A run without a family of its own is drawn in the document's default font, so it takes that name
// here. A run that names the default family and one that names none then compare equal.
QString Family(const QTextDocument& doc, const QTextCharFormat& f)
{
    const QStringList families = f.fontFamilies().toStringList();
    return families.isEmpty() ? doc.defaultFont().family() : families.first();
}

// fontPointSize() is 0 where no size is set, and the document's default size stands in for it.
double PointSize(const QTextDocument& doc, const QTextCharFormat& f)
{
    return f.fontPointSize() > 0 ? f.fontPointSize() : doc.defaultFont().pointSizeF();
}

// An image format holds only a name; the pixels are a resource of the document under that name.
// Converting to RGB32 lets pictures stored at different depths compare by their pixels. A name
// without a resource gives a null image.
QImage Image(const QTextDocument& doc, const QTextImageFormat& f)
{
    return doc.resource(QTextDocument::ImageResource, QUrl(f.name())).value<QImage>().convertToFormat(QImage::Format_RGB32);
}

// Equal neighbouring formats share one fragment, so the same picture twice in a row is one
// fragment of length 2. Adding the format once for each character keeps the count right.
std::vector<QTextImageFormat> Images(const QTextDocument& doc)
{
    std::vector<QTextImageFormat> images;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                for (qsizetype i = 0; i < it.fragment().length(); ++i)
                    images.push_back(it.fragment().charFormat().toImageFormat());
    return images;
}

// Everything the writer keeps, character by character and block by block.
void ExpectSameDocument(const QTextDocument& expected, const QTextDocument& actual)
{
    // The loop below steps through both documents together, and equal block counts keep the second
    // iterator valid to the end. A failed ASSERT leaves this function only; the calling test goes
    // on.
    ASSERT_EQ(expected.blockCount(), actual.blockCount());
    ASSERT_EQ(expected.toPlainText().toStdString(), actual.toPlainText().toStdString());
    QTextBlock a = actual.begin();
    for (QTextBlock e = expected.begin(); e.isValid(); e = e.next(), a = a.next()) {
        SCOPED_TRACE(e.text().toStdString());
        const QTextBlockFormat ef = e.blockFormat(), af = a.blockFormat();
        // The mask drops the vertical alignment bits, which are not part of this comparison.
        EXPECT_EQ(ef.alignment() & Qt::AlignHorizontal_Mask, af.alignment() & Qt::AlignHorizontal_Mask);
        EXPECT_DOUBLE_EQ(ef.leftMargin(), af.leftMargin());
        EXPECT_DOUBLE_EQ(ef.rightMargin(), af.rightMargin());
        EXPECT_DOUBLE_EQ(ef.textIndent(), af.textIndent());
        EXPECT_DOUBLE_EQ(ef.topMargin(), af.topMargin());
        EXPECT_DOUBLE_EQ(ef.bottomMargin(), af.bottomMargin());
        // Membership is compared before the lists themselves, so a list lost on one side is
        // reported here and the null pointer is not followed below.
        EXPECT_EQ(e.textList() != nullptr, a.textList() != nullptr);
        if (e.textList() && a.textList()) {
            // The style is held against a disc, not against the expected list's style. Item
            // numbers then show whether neighbouring items ended up in one list: two separate
            // lists would both number their item 0.
            EXPECT_EQ(a.textList()->format().style(), QTextListFormat::ListDisc);
            EXPECT_EQ(e.textList()->itemNumber(e), a.textList()->itemNumber(a));
        }
        // length() counts the paragraph separator too, so an empty block has length 1 and this
        // loop does not run for it.
        for (int i = 0; i < e.length() - 1; ++i) {
            QTextCursor ec(e), ac(a);
            // charFormat() describes the character before the cursor, so character i is read from
            // position i + 1. Reading at i would give the format of the character before it.
            ec.setPosition(e.position() + i + 1);
            ac.setPosition(a.position() + i + 1);
            const QTextCharFormat x = ec.charFormat(), y = ac.charFormat();
            SCOPED_TRACE(i);
            EXPECT_EQ(x.isImageFormat(), y.isImageFormat());
            // For a picture only its shown size and pixels count, so the font checks below are
            // skipped. The resource name is not compared, because each document may name its
            // pictures in its own way.
            if (x.isImageFormat() && y.isImageFormat()) {
                EXPECT_DOUBLE_EQ(x.toImageFormat().width(), y.toImageFormat().width());
                EXPECT_DOUBLE_EQ(x.toImageFormat().height(), y.toImageFormat().height());
                EXPECT_EQ(Image(expected, x.toImageFormat()), Image(actual, y.toImageFormat()));
                continue;
            }
            // RTF's \b is a switch, not a weight, so DemiBold and Bold count as the same and
            // anything lighter as not bold.
            EXPECT_EQ(x.fontWeight() >= QFont::DemiBold, y.fontWeight() >= QFont::DemiBold);
            EXPECT_EQ(x.fontItalic(), y.fontItalic());
            EXPECT_EQ(x.fontUnderline(), y.fontUnderline());
            EXPECT_EQ(x.fontStrikeOut(), y.fontStrikeOut());
            EXPECT_EQ(Family(expected, x), Family(actual, y));
            EXPECT_DOUBLE_EQ(PointSize(expected, x), PointSize(actual, y));
            // Whether a colour is set is compared before its value. An unset brush still reports
            // black, so comparing colours alone would let explicit black pass for no colour at
            // all.
            EXPECT_EQ(x.foreground().style() != Qt::NoBrush, y.foreground().style() != Qt::NoBrush);
            if (x.foreground().style() != Qt::NoBrush) {
                EXPECT_EQ(x.foreground().color().rgb(), y.foreground().color().rgb());
            }
            EXPECT_EQ(x.verticalAlignment(), y.verticalAlignment());
            EXPECT_EQ(x.background().style() != Qt::NoBrush, y.background().style() != Qt::NoBrush);
            if (x.background().style() != Qt::NoBrush) {
                EXPECT_EQ(x.background().color().rgb(), y.background().color().rgb());
            }
        }
    }
}

// The start of the written RTF goes into the trace, so a failed comparison shows what the reader
// was given; 2000 bytes keep a document with pictures from flooding the log.
void ExpectRoundTrip(const QTextDocument& doc)
{
    const QByteArray rtf = tRtfWriter::Write(doc);
    SCOPED_TRACE(rtf.left(2000).toStdString());
    QTextDocument back;
    tRtfReader::Load(back, rtf);
    ExpectSameDocument(doc, back);
}

// Lets a format be filled in within the argument list of insertText. It starts out empty, so a run
// carries only the properties its lambda sets.
QTextCharFormat Format(const std::function<void(QTextCharFormat&)>& set)
{
    QTextCharFormat f;
    set(f);
    return f;
}

QImage TestImage()
{
    QImage image(3, 2, QImage::Format_RGB32);
    const QRgb pixels[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255),
                           qRgb(10, 20, 30), qRgb(255, 255, 255), qRgb(0, 0, 0)};
    // Counts through the array row by row: i = 4 gives x = 4 % 3 = 1 and y = 4 / 3 = 1, the white
    // pixel. Six different colours make a mirrored, shifted or flipped picture unequal.
    for (int i = 0; i < 6; ++i)
        image.setPixel(i % 3, i / 3, pixels[i]);
    return image;
}

// Build gets a cursor at the start of an empty document that already has one block, and leaves the
// content to be compared in that document.
struct tRoundTripCase {
    const char* Name;
    std::function<void(QTextCursor&)> Build;
};

class RtfRoundTrip : public ::testing::TestWithParam<tRoundTripCase> {};

// The cursor is bound to doc, so what Build inserts through it is what gets written and read back.
TEST_P(RtfRoundTrip, WrittenDocumentReadsBackEqual)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    GetParam().Build(c);
    ExpectRoundTrip(doc);
}

const tRoundTripCase RoundTripCases[] = {
    {"CyrillicAndBeyond1251",
     [](QTextCursor& c) { c.insertText(QStringLiteral("Привет, мир — «ёЁ» ✓ 中 😀 é")); }},
    {"BoldItalicUnderlineStrike",
     [](QTextCursor& c) {
         c.insertText("bold", Format([](auto& f) { f.setFontWeight(QFont::Bold); }));
         c.insertText("italic", Format([](auto& f) { f.setFontItalic(true); }));
         c.insertText("under", Format([](auto& f) { f.setFontUnderline(true); }));
         c.insertText("strike", Format([](auto& f) { f.setFontStrikeOut(true); }));
         c.insertText("all", Format([](auto& f) {
                          f.setFontWeight(QFont::Bold);
                          f.setFontItalic(true);
                          f.setFontUnderline(true);
                          f.setFontStrikeOut(true);
                      }));
     }},
    {"FamilyAndSize",
     [](QTextCursor& c) {
         c.insertText("arial", Format([](auto& f) {
                          f.setFontFamilies({"Arial"});
                          f.setFontPointSize(14);
                      }));
         c.insertText(QStringLiteral("Тимес"), Format([](auto& f) {
                          // Braces are RTF syntax and the letters are outside ASCII, so this name
                          // comes back whole only if the writer escapes names in the font table as
                          // well as text.
                          f.setFontFamilies({QStringLiteral("Шрифт {x}")});
                          // RTF counts sizes in half points, so 9.5 is the whole number 19 and
                          // survives exactly; a size such as 9.3 has no such form.
                          f.setFontPointSize(9.5);
                      }));
     }},
    {"Colour",
     [](QTextCursor& c) {
         c.insertText("red", Format([](auto& f) { f.setForeground(QColor(255, 0, 0)); }));
         c.insertText("plain");
         c.insertText("blue", Format([](auto& f) { f.setForeground(QColor(0, 0, 200)); }));
         // The first colour returns after another one, so wrong numbering in the colour table
         // would show here.
         c.insertText("red", Format([](auto& f) { f.setForeground(QColor(255, 0, 0)); }));
     }},
    {"SuperscriptSubscriptAndHighlight",
     [](QTextCursor& c) {
         const auto raised = [](QTextCharFormat::VerticalAlignment v) {
             return Format([v](auto& f) { f.setVerticalAlignment(v); });
         };
         c.insertText("10");
         c.insertText("5", raised(QTextCharFormat::AlignSuperScript));
         c.insertText(QStringLiteral(" Па, H"));
         c.insertText("2", raised(QTextCharFormat::AlignSubScript));
         c.insertText(QStringLiteral("O, м/с"));
         c.insertText("2", raised(QTextCharFormat::AlignSuperScript));
         c.insertText("-1", raised(QTextCharFormat::AlignSubScript));
         c.insertText(" marked", Format([](auto& f) { f.setBackground(QColor(255, 255, 0)); }));
         c.insertText(" red on green", Format([](auto& f) {
                          f.setForeground(QColor(255, 0, 0));
                          f.setBackground(QColor(0, 128, 0));
                      }));
         // Highlight and raised position on the same character, so that one must not undo the
         // other.
         c.insertText("x", Format([](auto& f) {
                          f.setBackground(QColor(255, 0, 0));
                          f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
                      }));
         c.insertText(" end");
     }},
    {"Alignments",
     [](QTextCursor& c) {
         const Qt::Alignment aligns[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter, Qt::AlignJustify};
         for (int i = 0; i < 4; ++i) {
             // A new document already has its first block; inserting one before the first
             // paragraph would leave an empty paragraph on top.
             if (i)
                 c.insertBlock();
             QTextBlockFormat f;
             f.setAlignment(aligns[i]);
             c.setBlockFormat(f);
             c.insertText(QString("paragraph %1").arg(i));
         }
     }},
    {"IndentsAndSpacing",
     [](QTextCursor& c) {
         // The margins are pixels, which the reader takes at 15 twips each: 20 becomes 300, -12
         // becomes -180 and 6 becomes 90. Whole twips make the exact comparison possible.
         QTextBlockFormat f;
         f.setLeftMargin(20);
         f.setRightMargin(10);
         f.setTextIndent(-12);
         f.setTopMargin(6);
         f.setBottomMargin(8);
         c.setBlockFormat(f);
         c.insertText("indented");
         // The explicit empty format matters: insertBlock() without one copies the current block's
         // format, and the second paragraph would be indented too.
         c.insertBlock(QTextBlockFormat());
         c.insertText("flat");
     }},
    {"BulletList",
     [](QTextCursor& c) {
         c.insertText("before");
         c.insertBlock();
         QTextListFormat list;
         list.setStyle(QTextListFormat::ListDisc);
         c.createList(list);
         c.insertText("one");
         // The new block copies the current format, list membership included, so "two" becomes the
         // second item of the same list.
         c.insertBlock();
         c.insertText("two");
         // An empty block format carries no list, which is how the text after the items gets out
         // of it.
         c.insertBlock(QTextBlockFormat());
         c.insertText("after");
     }},
    {"TabLineBreakAndEscapes",
     [](QTextCursor& c) {
         // U+2028 breaks the line inside the paragraph, so the document still has one block. The
         // braces and backslashes must come back as text and not open groups or control words.
         c.insertText(QString("a\tb") + QChar(0x2028) + "c" + QChar(0x00A0) + "d {x} \\y\\ ;");
     }},
    {"Image",
     [](QTextCursor& c) {
         // The pixels are registered under the name the format uses below; the format by itself
         // has none. The shown size of 30 x 20 differs from the 3 x 2 pixels, so both have to be
         // kept apart.
         c.document()->addResource(QTextDocument::ImageResource, QUrl("test-image"), TestImage());
         c.insertText("left ");
         QTextImageFormat f;
         f.setName("test-image");
         f.setWidth(30);
         f.setHeight(20);
         c.insertImage(f);
         c.insertText(" right");
     }},
};

// GoogleTest takes these names as part of the test name: they have to be unique and made of
// letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Features, RtfRoundTrip, ::testing::ValuesIn(RoundTripCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(RtfWriter, WritesTheHeaderAndEscapesText)
{
    QTextDocument doc;
    QTextCursor(&doc).insertText(QStringLiteral("А✓{"));
    const QByteArray rtf = tRtfWriter::Write(doc);
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fnil\\fcharset204 ")) << rtf.constData();
    EXPECT_TRUE(rtf.contains("\\viewkind4\\uc1"));
    // Unicode with a code-page fallback byte, "?" where Windows-1251 has none.
    EXPECT_TRUE(rtf.contains("\\u1040\\'c0\\u10003?\\{")) << rtf.constData();
}

TEST(RtfWriter, SavesAndReopensFilesAndReportsFailures)
{
    TestDir dir;
    QTextDocument doc;
    QTextCursor(&doc).insertText("new");
    // The folder does not exist, and saving must report that and not quietly lose the report.
    EXPECT_THROW(tRtfWriter::SaveFile(doc, dir.Path("missing/report.rtf")), Exception);

    const QString path = dir.Path("report.rtf");
    tRtfWriter::SaveFile(doc, path);
    QTextDocument back;
    tRtfReader::LoadFile(back, path);
    EXPECT_EQ(back.toPlainText(), "new");
    // A file that cannot be opened has to be noticed before the document is touched, so the text
    // loaded earlier is still there afterwards.
    EXPECT_THROW(tRtfReader::LoadFile(back, dir.Path("absent.rtf")), EFOpenError);
    EXPECT_EQ(back.toPlainText(), "new");
}

// Charset 204 reads bytes as Windows-1251, 0 as 1252 and 238 as 1250, where B9 is "ą". Charset 1
// names no page of its own, so the page from \ansicpg applies. E9 is "é" in 1252 but "й" in 1251,
// which shows that the page changes with each \f.
TEST(RtfReader, FontCharsetDecidesTheCodePage)
{
    QTextDocument doc;
    Read(doc, "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}"
              "{\\f1\\fnil\\fcharset204 Tahoma;}{\\f2\\fnil\\fcharset238 X;}{\\f3\\fnil\\fcharset1 Y;}}"
              "\\f1 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2 \\f0 caf\\'e9 \\f2 \\'b9 \\f3 \\'e9}");
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("Привет café ą é"));
    QTextCursor c(doc.begin());
    // Position 2 reads the second letter of the first word, which is set in \f1.
    c.setPosition(2);
    EXPECT_EQ(Family(doc, c.charFormat()), "Tahoma");
}

TEST(RtfReader, UnicodeAndItsFallback)
{
    struct {
        const char* Rtf;
        QString Text;
    } cases[] = {
        {"{\\rtf1 \\u1040?\\u1041?}", QStringLiteral("АБ")},
        {"{\\rtf1\\uc2 \\u1040\\'c0\\'c0x}", QStringLiteral("Аx")},
        {"{\\rtf1\\uc0 \\u1040 x}", QStringLiteral("Аx")},
        {"{\\rtf1 {\\uc2 \\u1040 ab}c\\u1041 de}", QStringLiteral("Аcбe").replace(u'б', u'Б')},
        {"{\\rtf1 \\u-4064?x}", QString(QChar(0xF020)) + "x"},
        {"{\\rtf1 \\u-10179?\\u-8704?}", QStringLiteral("😀")},
    };
    for (const auto& c : cases) {
        QTextDocument doc;
        EXPECT_EQ(Read(doc, c.Rtf)->toPlainText(), c.Text) << c.Rtf;
    }
}

QByteArray Hex(const QByteArray& bytes) { return bytes.toHex().toUpper(); }

// Lowest byte first, as bitmap headers store numbers: 40 gives 28 00 00 00, and -2 passed as
// quint32 gives FE FF FF FF.
QByteArray Le32(quint32 v)
{
    QByteArray b(4, 0);
    for (int i = 0; i < 4; ++i)
        b[i] = char(v >> (8 * i));
    return b;
}

// A 40-byte BITMAPINFOHEADER: size, width, height, one plane, bits per pixel, then six 32-bit
// fields. The literal needs its explicit length because it contains a zero byte. A negative height
// means rows from the top down; a colour count of 0 leaves the palette size to the depth.
QByteArray InfoHeader(int width, int height, int bpp, int coloursUsed = 0)
{
    return Le32(40) + Le32(quint32(width)) + Le32(quint32(height)) + QByteArray("\x01\x00", 2) +
           QByteArray(1, char(bpp)) + QByteArray(1, 0) + Le32(0) + Le32(0) + Le32(0) + Le32(0) +
           Le32(quint32(coloursUsed)) + Le32(0);
}

// A 2 x 1 picture in exactly the form the report editor produces.
QByteArray TwoByOneDib()
{
    // Two pixels of three bytes make 6, and bitmap rows fill up to a multiple of 4, hence 8.
    const QByteArray bits("\x00\x00\xFF" "\xFF\x00\x00" "\x00\x00", 8); // red, blue (BGR), padding
    return "{\\rtf1 {\\pict\\dibitmap " + Hex(InfoHeader(2, 1, 24) + bits) + " }}";
}

TEST(RtfReader, BitmapInsertedMidParagraph)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText("Hello world");
    // Between "Hello" and the space. The RTF has no \par, so the paragraph must not be split, and
    // the cursor ends behind the one picture character, at 6.
    c.setPosition(5);
    tRtfReader::Insert(c, TwoByOneDib());
    EXPECT_EQ(doc.blockCount(), 1);
    EXPECT_EQ(doc.toPlainText(), QString("Hello") + QChar(QChar::ObjectReplacementCharacter) + " world");
    EXPECT_EQ(c.position(), 6);
    const auto images = Images(doc);
    ASSERT_EQ(images.size(), 1u);
    const QImage image = Image(doc, images[0]);
    ASSERT_EQ(image.size(), QSize(2, 1));
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(1, 0), qRgb(0, 0, 255));
    // No size is given in the RTF, so one pixel of the picture is one unit of width.
    EXPECT_DOUBLE_EQ(images[0].width(), 2);

    // One undo step takes the whole insertion back.
    doc.undo();
    EXPECT_EQ(doc.toPlainText(), "Hello world");
}

TEST(RtfReader, InsertReplacesTheSelectionAndKeepsTheLastParagraphsFormat)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextBlockFormat right;
    right.setAlignment(Qt::AlignRight);
    c.setBlockFormat(right);
    c.insertText("X--Y");
    c.setPosition(1);
    c.setPosition(3, QTextCursor::KeepAnchor);
    // The selection covers the two dashes. "a" joins the text before it and its paragraph takes
    // the centring of the RTF, while "b" joins the rest of the old paragraph, which stays
    // right-aligned. Counting X, a, the separator and b puts the cursor at 4.
    tRtfReader::Insert(c, "{\\rtf1 \\qc a\\par b}");
    ASSERT_EQ(doc.blockCount(), 2);
    EXPECT_EQ(doc.begin().text(), "Xa");
    EXPECT_EQ(doc.begin().blockFormat().alignment(), Qt::AlignHCenter);
    EXPECT_EQ(doc.lastBlock().text(), "bY");
    EXPECT_EQ(doc.lastBlock().blockFormat().alignment(), Qt::AlignRight);
    EXPECT_EQ(c.position(), 4);
}

TEST(RtfReader, BitmapDepthsRowOrderAndSizes)
{
    // Bottom-up rows: the first row in the data is the bottom one.
    const QByteArray palette = QByteArray("\x00\x00\x00\x00" "\xFF\xFF\xFF\x00" "\x00\xFF\x00\x00", 12);
    // The palette is blue, green, red, zero: 0 is black, 1 white, 2 green. In the 8-bit case the
    // first data row 02 01 is the bottom, green then white. At 4 bits the high half comes first,
    // so 21 is the same row; at 1 bit the top bit does, so 80 is white then black. Each row is
    // padded to 4 bytes.
    struct {
        const char* Name;
        QByteArray Dib;
        QSize Size;
        QRgb TopLeft, BottomLeft, BottomRight;
    } cases[] = {
        {"8 bit", InfoHeader(2, 2, 8, 3) + palette + QByteArray("\x02\x01\x00\x00" "\x00\x02\x00\x00", 8), {2, 2},
         qRgb(0, 0, 0), qRgb(0, 255, 0), qRgb(255, 255, 255)},
        {"4 bit", InfoHeader(2, 2, 4, 3) + palette + QByteArray("\x21\x00\x00\x00" "\x02\x00\x00\x00", 8), {2, 2},
         qRgb(0, 0, 0), qRgb(0, 255, 0), qRgb(255, 255, 255)},
        {"1 bit", InfoHeader(2, 2, 1, 2) + palette.left(8) + QByteArray("\x80\x00\x00\x00" "\x40\x00\x00\x00", 8),
         {2, 2}, qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(0, 0, 0)},
        {"32 bit", InfoHeader(1, 2, 32) + QByteArray("\x00\x00\xFF\x00" "\xFF\x00\x00\x00", 8), {1, 2},
         qRgb(0, 0, 255), qRgb(255, 0, 0), qRgb(255, 0, 0)},
        {"top-down", InfoHeader(1, -2, 24) + QByteArray("\x00\x00\xFF\x00" "\xFF\x00\x00\x00", 8), {1, 2},
         qRgb(255, 0, 0), qRgb(0, 0, 255), qRgb(0, 0, 255)},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Name);
        QTextDocument doc;
        // The size words are the same for every case, so the shown size must not depend on the
        // pixels. \picscalex acts on the width alone: 600 x 50% = 300 twips, at 15 to a pixel 20,
        // the same as the unscaled height.
        Read(doc, "{\\rtf1 {\\pict\\dibitmap0\\picwgoal600\\pichgoal300\\picscalex50 " + Hex(k.Dib) + "}}");
        const auto images = Images(doc);
        ASSERT_EQ(images.size(), 1u);
        const QImage image = Image(doc, images[0]);
        ASSERT_EQ(image.size(), k.Size);
        // In the pictures one pixel wide w is 0, so the two bottom corners are the same pixel.
        const int w = image.width() - 1, h = image.height() - 1;
        EXPECT_EQ(image.pixel(0, 0), k.TopLeft);
        EXPECT_EQ(image.pixel(0, h), k.BottomLeft);
        EXPECT_EQ(image.pixel(w, h), k.BottomRight);
        EXPECT_DOUBLE_EQ(images[0].width(), 20);  // 600 twips at half scale
        EXPECT_DOUBLE_EQ(images[0].height(), 20); // 300 twips
    }
}

TEST(RtfReader, DeviceBitmapBinaryDataAndMetafiles)
{
    QTextDocument doc;
    // \wbitmap: top-down 24-bit rows of 2 bytes' alignment; the same picture once as \bin.
    const QByteArray rows("\x00\x00\xFF\x00" "\xFF\x00\x00\x00", 8);
    // \wbmwidthbytes4 covers one pixel of 3 bytes and one of padding. After \bin8 and its space
    // exactly 8 raw bytes follow, zeros among them, which the reader must take by count and not as
    // text. The metafile gives neither a picture nor a character, so "c" and "d" stand together.
    Read(doc, "{\\rtf1 a{\\pict\\wbitmap0\\picw1\\pich2\\wbmbitspixel24\\wbmplanes1\\wbmwidthbytes4 " + Hex(rows) +
                  "}b{\\pict\\wbitmap0\\picw1\\pich2\\wbmbitspixel24\\wbmwidthbytes4\\bin8 " + rows +
                  "}c{\\pict\\wmetafile8\\picw10\\pich10 0100090000}d}");
    EXPECT_EQ(doc.toPlainText(), QString("a%1b%1cd").arg(QChar(QChar::ObjectReplacementCharacter)));
    const auto images = Images(doc);
    ASSERT_EQ(images.size(), 2u);
    for (const auto& f : images) {
        const QImage image = Image(doc, f);
        ASSERT_EQ(image.size(), QSize(1, 2));
        EXPECT_EQ(image.pixel(0, 0), qRgb(255, 0, 0));
        EXPECT_EQ(image.pixel(0, 1), qRgb(0, 0, 255));
    }
}

TEST(RtfReader, PlaceholderSplitOverGroupsAndBookmarkIsFoundWhole)
{
    QTextDocument doc;
    // The placeholder arrives in three runs of different format with bookmark groups between them.
    // Neither groups nor bookmarks may leave a character behind, or the search for the whole word
    // would fail. It starts at 6, after "Name: ".
    Read(doc, "{\\rtf1 Name: {\\b %EXP}{\\*\\bkmkstart x}{ERI}{\\*\\bkmkend x}{\\i MENT%} end}");
    EXPECT_EQ(doc.toPlainText(), "Name: %EXPERIMENT% end");
    const QTextCursor found = doc.find("%EXPERIMENT%", 0, QTextDocument::FindWholeWords);
    ASSERT_FALSE(found.isNull());
    EXPECT_EQ(found.selectionStart(), 6);
}

TEST(RtfReader, DestinationsShownAndPassedOver)
{
    QTextDocument doc;
    // The digits mark the places between groups. A field shows its result and not its instruction,
    // with or without \*, and an object shows its \result. Tables, document info, headers,
    // footers, footnotes, hidden text and unknown \* groups leave nothing, including the text
    // inside them.
    Read(doc, "{\\rtf1{\\fonttbl{\\f0 A;}}{\\stylesheet{\\s0 Normal;}}{\\info{\\title T}{\\author U}}"
              "{\\*\\generator G;}{\\header H}{\\footerr F}{\\*\\listtable{\\list L}}{\\*\\unknownthing Q}"
              "{\\*\\rsidtbl \\rsid1}"
              "1{\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt link}}"
              "2{\\field{\\fldinst PAGE}{\\fldrslt 7}}"
              "3{\\object\\objemb{\\*\\objclass Paint}{\\*\\objdata 0102}{\\result shown}}"
              "4{\\footnote N}{\\v hidden}{\\pntext *}{\\*\\bkmkstart b}{\\*\\bkmkend b}5}");
    EXPECT_EQ(doc.toPlainText(), "1link273shown45");
}

TEST(RtfReader, CharacterAndParagraphFormats)
{
    QTextDocument doc;
    // Colour 0 is the empty entry before the first semicolon, so 1 is red and 2 green. Lengths are
    // twips at 15 to a pixel: \li1440 gives 96, \fi-360 gives -24, \sb150 gives 10. \fs19 is 9.5
    // points, and without \fs the size is RTF's default of 12. Each group ends its formats at the
    // closing brace. \- is only a possible hyphen and adds no character.
    Read(doc, "{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1 Courier;}}{\\colortbl;\\red255\\green0\\blue0;\\red0\\green128\\blue0;}"
              "\\pard\\qc\\li1440\\ri720\\fi-360\\sb150\\sa300 {\\b b\\b0 n}{\\ul u\\ulnone n\\uldb d}{\\strike s}"
              "{\\f1\\fs19 c}{\\cf1 r}{\\highlight2 h}{\\super 2}{\\sub 3}{\\i\\plain p}{\\chshdng0\\chcfpat0\\chcbpat1 w}"
              "\\emdash\\endash\\bullet\\lquote\\rquote\\ldblquote\\rdblquote\\emspace\\enspace\\~\\-\\_\\par "
              "\\qr right\\par\\pard justified? no\\par\\qj x\\tab y\\line z}");
    ASSERT_EQ(doc.blockCount(), 4);
    const QTextBlock first = doc.begin();
    EXPECT_EQ(first.text(), QString("bnunds") + "crh23pw" + QString::fromUtf16(u"—–•‘’“”\u2003\u2002\u00A0\u2011"));
    const QTextBlockFormat bf = first.blockFormat();
    EXPECT_EQ(bf.alignment(), Qt::AlignHCenter);
    EXPECT_DOUBLE_EQ(bf.leftMargin(), 96);
    EXPECT_DOUBLE_EQ(bf.rightMargin(), 48);
    EXPECT_DOUBLE_EQ(bf.textIndent(), -24);
    EXPECT_DOUBLE_EQ(bf.topMargin(), 10);
    EXPECT_DOUBLE_EQ(bf.bottomMargin(), 20);
    // Format of the character at pos. The first paragraph starts at 0, so the index is also the
    // place in its text: 6 is "c", 7 "r", 12 "w".
    const auto at = [&doc](int pos) {
        QTextCursor c(&doc);
        c.setPosition(pos + 1);
        return c.charFormat();
    };
    EXPECT_EQ(at(0).fontWeight(), QFont::Bold);
    EXPECT_EQ(at(1).fontWeight(), QFont::Normal);
    EXPECT_TRUE(at(2).fontUnderline());
    EXPECT_FALSE(at(3).fontUnderline());
    EXPECT_TRUE(at(4).fontUnderline());
    EXPECT_TRUE(at(5).fontStrikeOut());
    EXPECT_EQ(Family(doc, at(6)), "Courier");
    EXPECT_DOUBLE_EQ(at(6).fontPointSize(), 9.5);
    EXPECT_EQ(Family(doc, at(7)), "Arial");
    EXPECT_DOUBLE_EQ(at(7).fontPointSize(), 12);
    EXPECT_EQ(at(7).foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(at(8).background().color(), QColor(0, 128, 0));
    EXPECT_EQ(at(9).verticalAlignment(), QTextCharFormat::AlignSuperScript);
    EXPECT_EQ(at(10).verticalAlignment(), QTextCharFormat::AlignSubScript);
    // \plain drops the italic that was switched on earlier in the same group.
    EXPECT_FALSE(at(11).fontItalic());
    EXPECT_EQ(at(12).background().color(), QColor(255, 0, 0)) << "Word's character shading";

    // Paragraph formats carry over \par: \qr replaces the centring, and the third paragraph is
    // left-aligned again only because of \pard.
    EXPECT_EQ(first.next().blockFormat().alignment(), Qt::AlignRight);
    EXPECT_EQ(first.next().next().blockFormat().alignment(), Qt::AlignLeft);
    EXPECT_EQ(doc.lastBlock().blockFormat().alignment(), Qt::AlignJustify);
    EXPECT_EQ(doc.lastBlock().text(), QString("x\ty") + QChar(0x2028) + "z");
}

// Raised and lowered text: Word writes raised text as \up, LibreOffice its superscript and
// subscript with the distance it gives them ({\*\updnprop8000}\up8 for HTML's <sup> in a 12-point
// text). Each character's shift is given as '^' (superscript), '_' (subscript) or '.' (on the line).
TEST(RtfReader, RaisedAndLoweredTextReadsAsSuperscriptAndSubscript)
{
    const struct {
        const char* Rtf;
        const char16_t* Text;
        const char* Shifts;
    } cases[] = {
        {"3\\'b710{\\up6 8}", u"3·108", "....^"},
        {"H{\\dn4 2}O", u"H2O", "._."},
        {"a{\\up b}{\\dn c}d", u"abcd", ".^_."},
        {"{\\up6 a\\up0 b}{\\dn6 c\\dn0 d}", u"abcd", "^._."},
        {"{\\up6 a\\plain b}", u"ab", "^."},
        {"{\\up-4 a}{\\dn-4 b}", u"ab", "_^"},
        {"{\\sub\\up6 a\\nosupersub b}", u"ab", "_^"},
        {"x{\\loch{\\*\\updnprop8000}\\up8\\loch\n2}{\\loch{\\*\\updnprop8000}\\dn2\\loch\n3}y", u"x23y", ".^_."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Rtf);
        QTextDocument doc;
        Read(doc, QByteArray("{\\rtf1\\ansi\\ansicpg1251 ") + c.Rtf + "}");
        ASSERT_EQ(doc.toPlainText(), QString::fromUtf16(c.Text));
        QString shifts;
        // The text is one paragraph, so an index in the plain text is also a position in the
        // document.
        for (int i = 0; i < doc.toPlainText().size(); ++i) {
            QTextCursor cursor(&doc);
            cursor.setPosition(i + 1);
            switch (cursor.charFormat().verticalAlignment()) {
            case QTextCharFormat::AlignSuperScript: shifts += u'^'; break;
            case QTextCharFormat::AlignSubScript: shifts += u'_'; break;
            default: shifts += u'.';
            }
        }
        EXPECT_EQ(shifts.toStdString(), std::string(c.Shifts));
    }
}

// The same through LibreOffice itself, where it is installed: HTML's <sup> and <sub> saved as RTF.
TEST(RtfReader, LibreOfficesSuperscriptAndSubscriptReadAsSuch)
{
    // The program goes by either name, depending on the installation.
    QString office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (office.isEmpty())
        office = QStandardPaths::findExecutable(QStringLiteral("libreoffice"));
    if (office.isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    TestDir dir;
    dir.Write(QStringLiteral("t.html"), QByteArray("<html><body><p>3&middot;10<sup>8</sup> H<sub>2</sub>O</p></body></html>"));
    QProcess process;
    // A profile inside the test folder keeps the conversion apart from the user's settings and
    // from an office already running, which would otherwise take the request over.
    process.start(office, {QStringLiteral("-env:UserInstallation=file://") + dir.Path(QStringLiteral("profile")),
                           QStringLiteral("--headless"), QStringLiteral("--infilter=HTML (StarWriter)"),
                           QStringLiteral("--convert-to"), QStringLiteral("rtf"), QStringLiteral("--outdir"), dir.Root(),
                           dir.Path(QStringLiteral("t.html"))});
    // The limit is three minutes, since a first start also has to set up the new profile. The
    // output is complete only once the process has ended, so it is read after this.
    ASSERT_TRUE(process.waitForFinished(180000));
    const QByteArray rtf = dir.Read(QStringLiteral("t.rtf"));
    ASSERT_FALSE(rtf.isEmpty()) << process.readAllStandardError().toStdString();
    QTextDocument doc;
    Read(doc, rtf);
    const QString text = doc.toPlainText();
    // The offsets below count from the place where the text is found, so anything the office puts
    // before it does no harm: +3 is the 0 of "10", +4 the raised 8, +7 the lowered 2.
    const qsizetype at = text.indexOf(QString::fromUtf16(u"3·108 H2O"));
    ASSERT_GE(at, 0) << text.toStdString();
    const auto shift = [&doc](qsizetype i) {
        QTextCursor cursor(&doc);
        cursor.setPosition(int(i) + 1);
        return cursor.charFormat().verticalAlignment();
    };
    EXPECT_EQ(shift(at + 3), QTextCharFormat::AlignNormal);
    EXPECT_EQ(shift(at + 4), QTextCharFormat::AlignSuperScript);
    EXPECT_EQ(shift(at + 6), QTextCharFormat::AlignNormal);
    EXPECT_EQ(shift(at + 7), QTextCharFormat::AlignSubScript);
    EXPECT_EQ(shift(at + 8), QTextCharFormat::AlignNormal);
}

TEST(RtfReader, ListsTablesAndBreaks)
{
    QTextDocument doc;
    // Both ways of marking list items occur: \pn for the first two, ended by \pard, and \ls for
    // the third. The bullet in \pntext or \listtext is not text. A table row becomes one paragraph
    // with tabs between the cells, so the empty middle cell leaves two tabs together.
    Read(doc, "{\\rtf1 intro\\par"
              "{\\pntext\\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnindent0{\\pntxtb\\'b7}}\\li720 one\\par two\\par"
              "\\pard{\\listtext \\'b7\\tab}\\ls2\\ilvl0 three\\par\\pard "
              "\\trowd\\cellx1000\\cellx2000\\cellx3000 a\\cell\\cell c\\cell\\row"
              "\\trowd\\cellx1000 d\\cell\\row after\\page next\\sect last}");
    QStringList texts;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        texts << b.text();
    EXPECT_EQ(texts, QStringList({"intro", "one", "two", "three", "a\t\tc", "d", "after", "next", "last"}));
    QTextBlock b = doc.begin();
    EXPECT_EQ(b.textList(), nullptr);
    b = b.next();
    ASSERT_NE(b.textList(), nullptr);
    EXPECT_EQ(b.textList()->format().style(), QTextListFormat::ListDisc);
    EXPECT_EQ(b.textList(), b.next().textList()); // one list for the two items
    EXPECT_NE(b.next().next().textList(), nullptr);
    // The row after the third item follows a \pard, so it is outside the list.
    EXPECT_EQ(b.next().next().next().textList(), nullptr);
    // Block 7 is "next": \page starts a new paragraph and puts the break before it.
    EXPECT_EQ(doc.findBlockByNumber(7).blockFormat().pageBreakPolicy(), QTextFormat::PageBreak_AlwaysBefore);
}

TEST(RtfReader, PlainTextInput)
{
    QTextDocument doc;
    // Without an RTF header the input is plain text. These bytes are not valid UTF-8, because F0
    // cannot follow CF, and are read as Windows-1251; D0 90 below is valid and gives one letter.
    // Both \r\n and \n end a paragraph once.
    Read(doc, "first\r\n\xcf\xf0\xe8\xe2\xe5\xf2\nthird");
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("first\nПривет\nthird"));
    Read(doc, "UTF-8 \xd0\x90");
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("UTF-8 А"));
}

TEST(RtfReader, MalformedInputKeepsTheTextBeforeTheFault)
{
    // A reader that called itself for each brace would run out of stack at 100000 levels.
    const QByteArray deep = QByteArray(100000, '{') + "deep" + QByteArray(3, '}');
    // The header promises 1000 x 1000 x 3 = 3,000,000 bytes and three follow, so the size has to
    // be checked against the data present.
    const QByteArray lyingHeader = "{\\rtf1 ok{\\pict\\dibitmap " + Hex(InfoHeader(1000, 1000, 24)) + "000000}}";
    // -1 becomes 4294967295 colours; at 4 bytes each the palette size overflows 32 bits, so the
    // count must be checked before it is multiplied.
    const QByteArray hugeColours = "{\\rtf1 ok{\\pict\\dibitmap " + Hex(InfoHeader(1, 1, 8, -1)) + "00000000}}";
    const QByteArray zeroWidth = "{\\rtf1 ok{\\pict\\dibitmap " + Hex(InfoHeader(0, 1, 24)) + "00000000}}";
    struct {
        const char* Name;
        QByteArray Rtf;
        QString Text;
    } cases[] = {
        {"unclosed groups", "{\\rtf1 ok{\\b bold", "okbold"},
        {"extra closing braces", "{\\rtf1 ok}}} more}", "ok more"},
        {"truncated hex", "{\\rtf1 ok{\\pict\\dibitmap 2800000", "ok"},
        {"odd digit count", "{\\rtf1 ok{\\pict\\pngblip 89504e4}x}", "okx"},
        {"bin past the end", "{\\rtf1 ok\\bin999999999 xyz", "ok"},
        {"bin over the cap", "{\\rtf1 ok{\\pict\\pngblip\\bin99999999999 }", "ok"},
        {"negative bin", "{\\rtf1 ok\\bin-5 x}", "okx"},
        {"deep nesting", "{\\rtf1 " + deep, "deep"},
        {"huge uc", "{\\rtf1\\uc99999999 ok\\u1040 abcdefghijklmnopqrstuvwxyz0123456789}",
         QStringLiteral("okА") + "qrstuvwxyz0123456789"},
        {"negative u", "{\\rtf1 ok\\u-99999 ?x}", "okx"},
        {"u without a number", "{\\rtf1 ok\\u x}", "okx"},
        {"unknown code page", "{\\rtf1\\ansi\\ansicpg99999 caf\\'e9}", QStringLiteral("café")},
        {"unknown charset", "{\\rtf1{\\fonttbl{\\f0\\fcharset250 X;}}caf\\'e9}", QStringLiteral("café")},
        {"header lies about its size", lyingHeader, "ok"},
        {"absurd colour count", hugeColours, "ok"},
        {"zero width", zeroWidth, "ok"},
        {"bad hex escape", "{\\rtf1 ok\\'zz\\'4", "ok"},
        {"backslash at the end", "{\\rtf1 ok\\", "ok"},
        {"long control word", "{\\rtf1 ok\\" + QByteArray(100000, 'a') + "99999999999999999999 x}", "okx"},
        {"empty", "{\\rtf", ""},
        {"broken png", "{\\rtf1 ok{\\pict\\pngblip 89504e470d0a1a0a00}}", "ok"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Name);
        QTextDocument doc;
        EXPECT_NO_THROW(Read(doc, k.Rtf));
        EXPECT_EQ(doc.toPlainText(), k.Text);
        EXPECT_TRUE(Images(doc).empty());
    }
}

// A document as LibreOffice writes it: every picture a shape with its "pib" property, one in line
// with the text, one anchored to its paragraph and wrapped in a SHAPE field with the frame's fill
// picture after its own. Each is one picture where its shape stands, with its size in the text;
// words highlighted in LibreOffice keep their background.
TEST(RtfReader, PicturesOfShapesShowWhereTheShapeStands)
{
    QTextDocument doc;
    tRtfReader::LoadFile(doc, FixturePath(QStringLiteral("libreoffice-pictures.rtf")));
    const QString image{QChar(QChar::ObjectReplacementCharacter)};
    ASSERT_EQ(doc.blockCount(), 4);
    EXPECT_EQ(doc.begin().text(), QStringLiteral("До ") + image + QStringLiteral(" после"));
    EXPECT_EQ(doc.begin().next().text(), image + QStringLiteral("Привязано"));
    const auto images = Images(doc);
    // Two pictures and not three: the fill of the frame must not count.
    ASSERT_EQ(images.size(), 2u);
    EXPECT_DOUBLE_EQ(images[0].width(), 6);
    EXPECT_DOUBLE_EQ(images[0].height(), 4);
    EXPECT_EQ(Image(doc, images[0]).pixel(5, 3), qRgb(255, 0, 0));
    EXPECT_DOUBLE_EQ(images[1].width(), 5);
    EXPECT_DOUBLE_EQ(images[1].height(), 3);
    EXPECT_EQ(Image(doc, images[1]).pixel(0, 0), qRgb(0, 0, 255)) << "the picture, not the frame's fill";

    const QTextBlock highlighted = doc.begin().next().next();
    EXPECT_EQ(highlighted.text(), QStringLiteral("Слово выделенный жёлтым"));
    QTextCursor c(highlighted);
    // Position 2 reads the second letter of the first word; position 8 below reads the second
    // letter of the next one, where the highlight is on.
    c.setPosition(highlighted.position() + 2);
    EXPECT_EQ(c.charFormat().background().style(), Qt::NoBrush);
    c.setPosition(highlighted.position() + 8);
    EXPECT_EQ(c.charFormat().background().color(), QColor(255, 255, 0));
}

// A shape that carries its picture both in its properties and in its result for older readers, and
// the picture pair of new and old readers, each give one picture; a shape without a picture shows its
// result.
TEST(RtfReader, PictureAlternativesGiveOnePicture)
{
    // Seven is the length of "{\rtf1 ", and chopped(1) takes the last closing brace, which leaves
    // the \pict group to be set into other RTF.
    const QByteArray pict = TwoByOneDib().mid(7).chopped(1); // the document's only group
    struct tCase {
        const char* Name;
        QByteArray Rtf;
        size_t Pictures;
        QString Text;
    };
    const QString image{QChar(QChar::ObjectReplacementCharacter)};
    // In the first case the same picture stands in the RTF three times: in the shape's property
    // and in both forms inside its result. Once a picture has come from the property, the result
    // must be passed over; without one, the result is the only thing to show, and the shape's own
    // text is not.
    const tCase cases[] = {
        {"shape with result",
         "{\\rtf1 a{\\shp{\\*\\shpinst{\\sp{\\sn pib}{\\sv " + pict + "}}}{\\shprslt{\\*\\shppict" + pict +
             "}{\\nonshppict" + pict + "}}}b}",
         1, "a" + image + "b"},
        {"picture pair", "{\\rtf1 a{\\*\\shppict" + pict + "}{\\nonshppict" + pict + "}b}", 1, "a" + image + "b"},
        {"shape without picture",
         "{\\rtf1 a{\\shp{\\*\\shpinst{\\sp{\\sn shapeType}{\\sv 202}}{\\shptxt hidden}}{\\shprslt shown}}b}", 0,
         "ashownb"},
    };
    for (const tCase& c : cases) {
        QTextDocument doc;
        Read(doc, c.Rtf);
        EXPECT_EQ(Images(doc).size(), c.Pictures) << c.Name;
        EXPECT_EQ(doc.toPlainText(), c.Text) << c.Name;
    }
}

TEST(RtfReader, WordProcessorTemplateLoadsAndSavedCopyReopensEqual)
{
    QTextDocument doc;
    tRtfReader::LoadFile(doc, QString(VELTRANA_FIXTURES_DIR) + "/report-template.rtf");
    QStringList texts;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        texts << b.text();
    const QString image{QChar(QChar::ObjectReplacementCharacter)};
    // The picture is a paragraph by itself, block 6, between the list and the last sentence; the
    // empty string is the final paragraph of the file.
    EXPECT_EQ(texts, QStringList({QStringLiteral("Отчет по работе"), QStringLiteral("Работа: %EXPERIMENT%"),
                                  QStringLiteral("Ученик: %USER%"), QStringLiteral("Дата: %DATE%"),
                                  QStringLiteral("Первый пункт"), QStringLiteral("Второй пункт"), image,
                                  QStringLiteral("Подчеркнуто и зачеркнуто."), ""}));

    const QTextBlock title = doc.begin();
    EXPECT_EQ(title.blockFormat().alignment(), Qt::AlignHCenter);
    const QTextCharFormat titleFormat = title.begin().fragment().charFormat();
    EXPECT_EQ(titleFormat.fontWeight(), QFont::Bold);
    EXPECT_EQ(Family(doc, titleFormat), "Arial");
    EXPECT_DOUBLE_EQ(titleFormat.fontPointSize(), 16);

    const QTextCursor placeholder = doc.find("%EXPERIMENT%", 0, QTextDocument::FindWholeWords);
    ASSERT_FALSE(placeholder.isNull());
    EXPECT_EQ(placeholder.charFormat().foreground().color(), QColor(0, 0, 255));

    // Blocks 4 and 5 are the two items and must share one list, which ends before the picture.
    const QTextBlock item = doc.findBlockByNumber(4);
    ASSERT_NE(item.textList(), nullptr);
    EXPECT_EQ(item.textList(), item.next().textList());
    EXPECT_EQ(item.next().next().textList(), nullptr);

    const auto images = Images(doc);
    ASSERT_EQ(images.size(), 1u);
    // The shown size is eight times the 4 x 2 pixels, so it comes from the file's size words and
    // not from the picture data.
    EXPECT_DOUBLE_EQ(images[0].width(), 32);
    EXPECT_DOUBLE_EQ(images[0].height(), 16);
    const QImage picture = Image(doc, images[0]);
    ASSERT_EQ(picture.size(), QSize(4, 2));
    EXPECT_EQ(picture.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(picture.pixel(3, 1), qRgb(0, 255, 255));

    const QTextBlock last = doc.findBlockByNumber(7);
    EXPECT_EQ(last.blockFormat().alignment(), Qt::AlignJustify);
    QTextCursor c(last);
    c.setPosition(last.position() + 1);
    EXPECT_TRUE(c.charFormat().fontUnderline());
    // length() counts the separator, so this position lies before the full stop and reads the last
    // letter of the struck-out word.
    c.setPosition(last.position() + last.length() - 2);
    EXPECT_TRUE(c.charFormat().fontStrikeOut());
    EXPECT_EQ(c.charFormat().foreground().color(), QColor(192, 0, 0));

    // What the reader made of a word processor's file must also survive the writer, with its list,
    // picture, fonts and colours together in one document.
    ExpectRoundTrip(doc);
}

} // namespace
