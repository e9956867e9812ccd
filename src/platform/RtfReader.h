#pragma once
#include <QByteArray>
#include <QString>

class QTextCursor;
class QTextDocument;

// Reads rich text into a QTextDocument: the text, character and paragraph formats, bullet lists,
// table rows (one paragraph per row, cells separated by TAB) and bitmap, PNG and JPEG pictures,
// which become image resources of the document. Everything else of a word processor's file
// (styles, document information, headers, revision tables, metafiles) is passed over.
//
// Damaged input never throws: whatever was read before the damage stays. Input that is not rich
// text is taken as plain text (UTF-8 or Windows-1251), one paragraph per line.
class tRtfReader {
public:
    // Puts the text at the cursor, replacing its selection, as one undo step; the cursor ends
    // after the inserted text. Paragraphs the input ends with \par take their formats from it;
    // the paragraph the text ends in keeps its own.
    static void Insert(QTextCursor& cursor, const QByteArray& rtf);

    // Replaces the whole content of the document.
    static void Load(QTextDocument& document, const QByteArray& rtf);

    // Load from a file; a file that cannot be read throws EFOpenError and leaves the document as
    // it was.
    static void LoadFile(QTextDocument& document, const QString& path);

    // The largest picture or \bin block taken; bigger ones are skipped.
    static constexpr qsizetype MaxBinarySize = 64 * 1024 * 1024;
    // Groups nested deeper than this are read as if their braces were not there.
    static constexpr int MaxDepth = 512;
};
