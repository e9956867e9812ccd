/*
 * Pins down how the text lines of a processing template become typed values. The tests hand the
 * readers short lists of name=value lines, or bare text, and compare the results with tables of
 * expected ones. Single values come first, then comma-separated text, then the preset rows that
 * hold such text, and columns put together from several keys sharing one number. The decimal
 * separator belongs to the whole process, so the test that changes it has to put it back.
 */
#include "platform/FormatSettings.h"
#include "processing/ProcessTemplate.h"

#include <gtest/gtest.h>

namespace {

TEST(ProcessTemplate, ValueFormsAndDefaults)
{
    const QStringList list{
        "UseAutoAdd=true", "Stat_Editable=TRUE", "RecalcTable=yes", "Chart0_X_AutoMin=", "Chart0_Y_AutoMax= true",
        "ChartCount=3",    "StatChart=abc",      "CHARTRECALC=-1",  "ChartCount=7",      "Chart0_Y_Min=1,5",
        "Chart0_Y_Max=1.5", "Chart0_X_Max=ten",  "Chart0_X_Min=",   "Field0_Visible=True",
    };
    // Names match in any case, but a flag is on only for the word true, again in any case. "yes",
    // an empty value and " true" with its leading blank read as off, and so does a name the list
    // lacks.
    struct {
        const char* key;
        bool on;
    } const flags[] = {
        {"UseAutoAdd", true},        {"stat_editable", true},     {"RecalcTable", false}, {"Chart0_X_AutoMin", false},
        {"Chart0_Y_AutoMax", false}, {"Field0_Visible", true},    {"Absent", false},
    };
    for (const auto& f : flags)
        EXPECT_EQ(ReadFlag(list, f.key), f.on) << f.key;

    EXPECT_EQ(ReadInt(list, "chartcount", 0), 3); // the first entry of a name wins
    EXPECT_EQ(ReadInt(list, "StatChart", 0), 0);
    EXPECT_EQ(ReadInt(list, "ChartRecalc", 5), -1);
    EXPECT_EQ(ReadInt(list, "StartChartIndex", 1), 1);

    const QChar saved = DecimalSeparator();
    // Both 1,5 and 1.5 must read as 1.5 under either separator. "ten", an empty value and an
    // absent name give back the fallback passed in, hence 10, 0 and 0.001.
    for (const QChar separator : {QChar(u'.'), QChar(u',')}) {
        SetDecimalSeparator(separator);
        EXPECT_DOUBLE_EQ(ReadReal(list, "Chart0_Y_Min", 0), 1.5);
        EXPECT_DOUBLE_EQ(ReadReal(list, "Chart0_Y_Max", 10), 1.5);
        EXPECT_DOUBLE_EQ(ReadReal(list, "Chart0_X_Max", 10), 10);
        EXPECT_DOUBLE_EQ(ReadReal(list, "Chart0_X_Min", 0), 0);
        EXPECT_DOUBLE_EQ(ReadReal(list, "CheckValues0_Precision", 0.001), 0.001);
    }
    // The checks in the loop are EXPECT, which does not leave the test on failure, so the old
    // separator is put back even then.
    SetDecimalSeparator(saved);
}

TEST(ProcessTemplate, TableModeWords)
{
    struct {
        const char* line;
        tTableWriteMode mode;
    } const cases[] = {
        {"tsTable.Mode=Append", tTableWriteMode::Append},
        {"tsTable.Mode=Rewrite", tTableWriteMode::Rewrite},
        {"TSTABLE.MODE=edit", tTableWriteMode::Edit},
        {"tsTable.Mode=Rewrite_Append", tTableWriteMode::RewriteAppend},
        {"tsTable.Mode=rewrite_multi", tTableWriteMode::RewriteMulti},
        {"tsTable.Mode=Insert", tTableWriteMode::Edit},
        {"tsTable.Mode=", tTableWriteMode::Edit},
        {"Mode=Append", tTableWriteMode::Edit},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadTableMode({c.line}, tTableWriteMode::Edit), c.mode) << c.line;
    // An unknown word keeps what the caller had.
    EXPECT_EQ(ReadTableMode({"tsTable.Mode=Insert"}, tTableWriteMode::Append), tTableWriteMode::Append);
}

TEST(ProcessTemplate, CommaText)
{
    // A blank separates items just as a comma does, and blanks or tabs around an item are dropped.
    // A trailing comma adds an empty item, so "1.5,2," has three, while text of blanks alone has
    // none. Inside quotes a doubled quote stands for one. A closing quote ends its item even with
    // no comma after it, and an unclosed quote runs to the end of the text.
    struct {
        const char* text;
        QStringList items;
    } const cases[] = {
        {"1,,3,", {"1", "", "3", ""}},
        {"1 2", {"1", "2"}},
        {"1.5,2,", {"1.5", "2", ""}},
        {"", {}},
        {"   ", {}},
        {",", {"", ""}},
        {" a , b ,c", {"a", "b", "c"}},
        {"a,\t,b", {"a", "", "b"}},
        {"\"x y\",z", {"x y", "z"}},
        {"\"say \"\"hi\"\"\",2", {"say \"hi\"", "2"}},
        {"\"open", {"open"}},
        {"\"a\"b,c", {"a", "b", "c"}},
        {",a", {"", "a"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitCommaText(c.text), c.items) << c.text;
}

TEST(ProcessTemplate, PresetRows)
{
    // One outer pair of quotes is taken off before the row is split. For data4 that leaves a"b,
    // where the inner quote is an ordinary character. RecordCount says 4, yet row 4 is still read:
    // the reader goes by the DataN key and gives an empty list when there is none.
    const QStringList table{
        "RecordCount=4", "Data0=\"1.5,2,\"", "Data1=1,,3,", "Data2=\"7\"", "Data3=\"\"", "data4=\"a\"b\"",
    };
    EXPECT_EQ(ReadPresetRow(table, 0), QStringList({"1.5", "2", ""})); // quotes still there
    EXPECT_EQ(ReadPresetRow(table, 1), QStringList({"1", "", "3", ""})); // already removed
    EXPECT_EQ(ReadPresetRow(table, 2), QStringList({"7"}));              // fewer items than fields
    EXPECT_EQ(ReadPresetRow(table, 3), QStringList());
    EXPECT_EQ(ReadPresetRow(table, 4), QStringList({"a\"b"}));            // one pair only
    EXPECT_EQ(ReadPresetRow(table, 5), QStringList());
}

TEST(ProcessTemplate, ColumnsByNameAndType)
{
    const QStringList table{
        "Field0_Name=N",           "Field0_Type=autoinc",     "Field1_Name=m",
        "Field1_Type=Float",       "Field2_Name=_Q717",       "Field2_Type=FLOAT",
        "Field3_Name=_T_Q717_1",   "Field3_Type=FLOAT",       "Field4_Name=_AMP_W757",
        "Field5_Name=:m*2",        "Field5_Type=FLOAT",       "Field6_Name=_Camera_Photo",
        "Field6_Type=BLOB",        "Field7_Name=_Camera_Line_Length_0", "Field7_Type=float",
        "Field8_Name=_Linearization1", "Field8_Type=FLOAT",   "Field9_Name=Note",
        "Field9_Type=String",      "Field10_Name=k",          "Field10_Type=DOUBLE",
        "Field11_Name=_Camera_Point_X", "Field11_Type=Integer",
    };
    // No column here has a ReadOnly key, so the expected flag follows from the kind: number and
    // input columns can be edited, the others cannot. The name settles the sensor, formula and
    // camera kinds, so column 4 is a sensor even without a type.
    struct {
        int n;
        tColumnKind kind;
        std::optional<tFieldType> type;
        bool readOnly;
    } const cases[] = {
        {0, tColumnKind::Number, tFieldType::AutoInc, false},
        {1, tColumnKind::Input, tFieldType::Float, false},
        {2, tColumnKind::Sensor, tFieldType::Float, true},
        {3, tColumnKind::Sensor, tFieldType::Float, true},
        {4, tColumnKind::Sensor, std::nullopt, true},
        {5, tColumnKind::Formula, tFieldType::Float, true},
        {6, tColumnKind::CameraPhoto, tFieldType::Blob, true},
        {7, tColumnKind::CameraObject, tFieldType::Float, true},
        {8, tColumnKind::Linearization, tFieldType::Float, true},
        {9, tColumnKind::Input, tFieldType::String, false},
        {10, tColumnKind::Input, std::nullopt, false},
        {11, tColumnKind::CameraObject, tFieldType::Integer, true},
    };
    for (const auto& c : cases) {
        const tTemplateColumn column = ReadTemplateColumn(table, c.n);
        EXPECT_EQ(column.Kind, c.kind) << c.n;
        EXPECT_EQ(column.Type, c.type) << c.n;
        EXPECT_EQ(column.ReadOnly, c.readOnly) << c.n;
    }
    // DOUBLE is not a known type word, so Type stays empty while the word itself is kept.
    EXPECT_EQ(ReadTemplateColumn(table, 10).TypeText, "DOUBLE");
    EXPECT_EQ(ReadTemplateColumn(table, 12).Name, "");
    EXPECT_EQ(ReadTemplateColumn(table, 12).Type, std::nullopt);
}

TEST(ProcessTemplate, BuiltInFunctionNames)
{
    EXPECT_EQ(BuiltInFunctionTexts().size(), 9);
    EXPECT_EQ(BuiltInFunctionOf(QString::fromUtf8("Y=A\u00b7X")), tBuiltInFunction::Proportional);
    EXPECT_EQ(BuiltInFunctionOf(QString::fromUtf8("Y=A\u00b7X+B")), tBuiltInFunction::Line);
    EXPECT_EQ(BuiltInFunctionOf(QString::fromUtf8("Y=A\u00b7cos(2\u043f/T\u00b7t+B)")), tBuiltInFunction::Harmonic);
    EXPECT_EQ(BuiltInFunctionOf(QString::fromUtf8("Y=A\u00b7cos^2(W-Wo)")), tBuiltInFunction::CosineSquared);
    // The match is exact. Each of these differs from a real name by little: an asterisk for the
    // middle dot, a small y, a trailing blank, or a Latin p where the name has the Cyrillic letter
    // U+043F.
    for (const char* other : {"Y=A*X", "y=A\u00b7X", "Y=A\u00b7X ", "Y=A\u00b7cos(2\u043f/T*t+B)",
                              "Y=A\u00b7cos(2p/T\u00b7t+B)", ""})
        EXPECT_EQ(BuiltInFunctionOf(QString::fromUtf8(other)), tBuiltInFunction::None) << other;
    const QStringList editor = EditorBuiltInFunctionTexts();
    // ASSERT, because first() and last() below must not be called on an empty list.
    ASSERT_EQ(editor.size(), 6);
    EXPECT_EQ(editor.first(), QString::fromUtf8("Y=A\u00b7X+B"));
    EXPECT_EQ(editor.last(), QString::fromUtf8("Y=A\u00b7X^2"));
}

} // namespace
