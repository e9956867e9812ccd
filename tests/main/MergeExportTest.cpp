/*
 * Runs MergeExportLines over a table of cases, each giving the exported lines of several windows
 * and the merged lines expected. Lists of equal length are joined line by line whatever their
 * abscissas; lists of different lengths are lined up by abscissa, and lines without a partner are
 * left out.
 */
#include "main/MergeExport.h"

#include <gtest/gtest.h>

namespace {

TEST(MergeExportLines, Table)
{
    // In the comma case, for example, the lists have 2 and 3 lines, so abscissas are compared:
    // "0,5" reads as 0.5, passes over the second list's 0 and meets its 0.5, giving "0,5\t1\t3"
    // with the first list's spelling kept.
    const struct {
        const char* name;
        std::vector<QStringList> lists;
        QStringList expected;
    } cases[] = {
        {"no window", {}, {}},
        {"one window unchanged", {{"t\tA", "0\t1", "0.1\t2"}}, {"t\tA", "0\t1", "0.1\t2"}},
        {"equal counts: columns joined", {{"t\tA", "0\t1"}, {"t\tB", "0\t2"}}, {"t\tA\tB", "0\t1\t2"}},
        {"equal counts with other abscissas still joined line by line",
         {{"t\tA", "0\t1", "1\t2"}, {"t\tB", "5\t7", "6\t8"}}, {"t\tA\tB", "0\t1\t7", "1\t2\t8"}},
        {"a line without a tab adds only the tab", {{"t\tA", "0\t1"}, {"t", "0"}}, {"t\tA\t", "0\t1\t"}},
        {"2 and 3 lines: header and the shared abscissa",
         {{"t\tA", "0\t1"}, {"t\tB", "0\t2", "0.1\t3"}}, {"t\tA\tB", "0\t1\t2"}},
        {"1e-6 apart is the same abscissa",
         {{"t\tA", "0.000001\t1"}, {"t\tB", "0\t2", "1\t3"}}, {"t\tA\tB", "0.000001\t1\t2"}},
        {"2e-6 apart is not", {{"t\tA", "0.000002\t1"}, {"t\tB", "0\t2", "1\t3"}}, {"t\tA\tB"}},
        {"comma as the decimal separator", {{"t\tA", "0,5\t1"}, {"t\tB", "0\t2", "0.5\t3"}}, {"t\tA\tB", "0,5\t1\t3"}},
        {"an unreadable abscissa ends the search", {{"t\tA", "2\t1"}, {"t\tB", "x\t2", "2\t3"}}, {"t\tA\tB"}},
        // The second list matches at its last line; later the first becomes the reference at a
        // position past its end: the alignment ends rather than reading beyond it.
        {"a list run out ends the alignment",
         {{"t\tA", "0\ta", "1\tb"}, {"t\tB", "1\tx", "0\ty", "1\tz"}}, {"t\tA\tB", "1\tb\tx"}},
    };
    // A mismatch does not stop the loop, so the case name in the message tells which rows of the
    // table failed.
    for (const auto& c : cases)
        EXPECT_EQ(MergeExportLines(c.lists), c.expected) << c.name;
}

} // namespace
