/*
 * Checks the O753 conversions between volts and converter codes, and its parameter dialog, without
 * a device. The conversion tests run one table of function pairs through the same rules: codes 0
 * to 4095 spread evenly over -N to N volts, truncation on the way back and clamping at both ends.
 * The dialog tests build the form directly on the UI fixture, read its texts and defaults, and
 * emit the combo box signal by hand to reach its handler.
 */
#include "sensors/decimal/O753FM.h"
#include "sensors/decimal/O753_ParamsFM.h"
#include "support/UiFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Joins both directions of one range with its limit N in volts, so that a row added to the table
// gets the whole set of loop checks.
struct tRange {
    const char* Name;
    double N;
    double (*ToVolts)(const double&);
    int (*ToCode)(const double&);
};

const tRange Ranges[] = {{"100", 100, AdcToVolts100, VoltsToAdc100},
                         {"25", 25, AdcToVolts25, VoltsToAdc25},
                         {"5", 5, AdcToVolts5, VoltsToAdc5},
                         {"2", 2, AdcToVolts2, VoltsToAdc2}};

TEST(O753Conversion, EndsAndMiddleOfEveryRange)
{
    const double inf = std::numeric_limits<double>::infinity();
    for (const tRange& r : Ranges) {
        SCOPED_TRACE(r.Name);
        EXPECT_DOUBLE_EQ(r.ToVolts(0), -r.N);
        EXPECT_NEAR(r.ToVolts(4095), r.N, 1e-12);
        // 2047.5 truncated, not rounded.
        EXPECT_EQ(r.ToCode(0), 2047);
        EXPECT_EQ(r.ToCode(-r.N), 0);
        EXPECT_EQ(r.ToCode(r.N), 4095);
        // Beyond the range the code holds at its ends.
        EXPECT_EQ(r.ToCode(-r.N - 0.01), 0);
        EXPECT_EQ(r.ToCode(-10 * r.N), 0);
        EXPECT_EQ(r.ToCode(r.N + 0.01), 4095);
        EXPECT_EQ(r.ToCode(1e300), 4095);
        // Values that are no number never reach an undefined cast.
        EXPECT_EQ(r.ToCode(std::nan("")), 0);
        EXPECT_EQ(r.ToCode(-inf), 0);
        EXPECT_EQ(r.ToCode(inf), 4095);
        // A code's volts come back to the same code or the one below (truncation).
        for (double code : {1.0, 1000.0, 2048.0, 4094.0}) {
            const int back = r.ToCode(r.ToVolts(code));
            EXPECT_TRUE(back == int(code) || back == int(code) - 1) << code << " -> " << back;
        }
    }
}

// One step is 200 / 4095, about 0.0488 V, and 0 V lies between two codes, so 2047 and 2048 read as
// half a step to either side. Backwards, -50 V is 50 / 200 of the span.
TEST(O753Conversion, HundredVoltRangeSteps)
{
    EXPECT_NEAR(AdcToVolts100(2047), -0.0244, 5e-5);
    EXPECT_NEAR(AdcToVolts100(2048), 0.0244, 5e-5);
    EXPECT_EQ(VoltsToAdc100(-50), 1023); // 1023.75
    EXPECT_EQ(VoltsToAdc100(50), 3071);  // 3071.25
    // Three quarters of the span gives the same code whatever the range: (1 + 2) / 4 * 4095 =
    // 3071.25.
    EXPECT_EQ(VoltsToAdc2(1), 3071);     // 3071.25
    EXPECT_EQ(VoltsToAdc25(12.5), 3071); // 3071.25
}

class O753ParamsTest : public tUiFixture {};

TEST_F(O753ParamsTest, ControlsCarryTheSensorsTexts)
{
    TfmO753_Params fm;
    EXPECT_EQ(fm.windowTitle(), QStringLiteral("Настройки осциллографа"));
    auto items = [](QComboBox* c) {
        QStringList out;
        for (int i = 0; i < c->count(); ++i)
            out << c->itemText(i);
        return out;
    };
    EXPECT_EQ(items(fm.cbStartChannel), QStringList({"Канал 0", "Канал 1", "<Нет>"}));
    // Index 2 is the last item, so the form opens with no start channel chosen.
    EXPECT_EQ(fm.cbStartChannel->currentIndex(), 2);
    EXPECT_EQ(items(fm.cbDirection), QStringList({"Вверх", "Вниз"}));
    EXPECT_EQ(fm.cbDirection->currentIndex(), 0);
    // Latin B in the first three of cbGain0 and the last of cbGain1; a blank after ± only in cbGain0.
    EXPECT_EQ(items(fm.cbGain0), QStringList({"± 100B", "± 25B", "± 5B", "± 2\u0412"}));
    EXPECT_EQ(items(fm.cbGain1), QStringList({"±100\u0412", "±25\u0412", "±5\u0412", "±2B"}));
    EXPECT_EQ(fm.cbGain0->currentText(), QStringLiteral("± 5B"));
    EXPECT_EQ(fm.cbGain1->currentText(), QStringLiteral("±5\u0412"));
    for (QComboBox* c : {fm.cbChannel0, fm.cbChannel1}) {
        EXPECT_EQ(items(c), QStringList({"Переменный", "Постоянный"}));
        EXPECT_EQ(c->currentIndex(), 0);
    }
    EXPECT_EQ(fm.chChannel0->text(), QStringLiteral("Канал 0"));
    EXPECT_FALSE(fm.chChannel0->isChecked());
    EXPECT_FALSE(fm.chChannel1->isChecked());
    for (QLineEdit* e : {fm.lbeStartLevel, fm.lbePacketSize, fm.lbeHistory})
        EXPECT_TRUE(e->text().isEmpty());
    EXPECT_EQ(fm.findChild<QPushButton*>(QStringLiteral("BitBtn1")), fm.BitBtn1);
    fm.BitBtn1->click();
    // 1 is the value of QDialog::Accepted.
    EXPECT_EQ(fm.result(), 1);
}

// Item 2 disables the level field, sets its text to 0 and gives it the button colour. Choosing a
// channel enables it and brings the edit colour back, but leaves the text as it stands, here 2.25.
TEST_F(O753ParamsTest, FreeRunningGreysTheLevelAndAChannelBringsItBack)
{
    TfmO753_Params fm;
    // The expected colours come from the application's palette, so the test follows the style in
    // use. Note that window holds the Base role, the background of an edit field.
    const QColor window = QApplication::palette().color(QPalette::Active, QPalette::Base);
    const QColor face = QApplication::palette().color(QPalette::Active, QPalette::Button);
    fm.lbeStartLevel->setText(QStringLiteral("1,5"));
    fm.cbStartChannel->setCurrentIndex(2);
    // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user, so
    // the test emits it.
    emit fm.cbStartChannel->activated(2);
    EXPECT_FALSE(fm.lbeStartLevel->isEnabled());
    EXPECT_EQ(fm.lbeStartLevel->text(), QStringLiteral("0"));
    EXPECT_EQ(fm.lbeStartLevel->palette().color(QPalette::Base), face);

    fm.lbeStartLevel->setText(QStringLiteral("2.25"));
    fm.cbStartChannel->setCurrentIndex(1);
    emit fm.cbStartChannel->activated(1);
    EXPECT_TRUE(fm.lbeStartLevel->isEnabled());
    EXPECT_EQ(fm.lbeStartLevel->text(), QStringLiteral("2.25"));
    EXPECT_EQ(fm.lbeStartLevel->palette().color(QPalette::Base), window);
}

} // namespace
