/*
 * Checks a two-column key and value list that is filled from NAME=value strings, read back in the
 * same form and edited through its item cells. Keys match without regard to case.
 */
#include "platform/ValueListEditor.h"
#include <gtest/gtest.h>

TEST(ValueListEditor, KeysCaseInsensitiveOrderKeptFirstWins)
{
    tValueListEditor e;
    e.SetTitles("Ключ", "Значение");
    EXPECT_EQ(e.KeyTitle(), QStringLiteral("Ключ"));
    EXPECT_EQ(e.ValueTitle(), QStringLiteral("Значение"));
    e.SetStrings({"NOISE=5", "id=7", "ID=8", "BARE"});
    EXPECT_EQ(e.RowCount(), 4);
    // Rows 1 and 2 are both kept although their keys differ only in case. The lookup takes the
    // first match, so it gives 7 here and 8 once row 1 is deleted.
    EXPECT_EQ(e.Values("Id"), QStringLiteral("7"));
    EXPECT_EQ(e.Values("bare"), QString());
    EXPECT_EQ(e.FindRow("missing"), -1);

    e.SetValues("noise", " ");    // existing row: value replaced in place
    e.SetValues("GAIN_ST1", "3"); // new key: appended
    EXPECT_EQ(e.Strings(), QStringList({"NOISE= ", "id=7", "ID=8", "BARE=", "GAIN_ST1=3"}));

    e.DeleteRow(1);
    e.DeleteRow(99); // outside the list: nothing
    EXPECT_EQ(e.Values("ID"), QStringLiteral("8"));
    EXPECT_EQ(e.RowCount(), 4);
}

TEST(ValueListEditor, KeysReadOnlyValuesEditable)
{
    tValueListEditor e;
    const int row = e.InsertRow("K", "v", true);
    EXPECT_FALSE(e.item(row, 0)->flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(e.item(row, 1)->flags() & Qt::ItemIsEditable);
    e.item(row, 1)->setText("typed");
    EXPECT_EQ(e.Values("k"), QStringLiteral("typed"));
    e.Clear();
    EXPECT_EQ(e.RowCount(), 0);
    EXPECT_TRUE(e.Strings().isEmpty());
}
