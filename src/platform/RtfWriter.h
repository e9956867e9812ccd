#pragma once
#include <QByteArray>
#include <QString>

class QTextDocument;

// Writes a QTextDocument as rich text that word processors and tRtfReader open: fonts, sizes,
// bold, italic, underline, strike-out, superscript and subscript, colours and highlight, paragraph
// alignment, indents and spacing, bullet lists, tabs, line breaks and pictures (as PNG). Text
// outside ASCII goes as Unicode with a Windows-1251 fallback for readers that know only code pages.
class tRtfWriter {
public:
    static QByteArray Write(const QTextDocument& document);

    // Replaces the file atomically; a failure throws Exception with the reason and leaves any old
    // file as it was.
    static void SaveFile(const QTextDocument& document, const QString& path);
};
