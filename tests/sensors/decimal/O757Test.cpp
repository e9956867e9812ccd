#include "sensors/decimal/O757_ParamsFM.h"
#include "support/UiFixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

QStringList Items(const QComboBox* c)
{
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}

class O757ParamsTest : public tUiFixture {};

TEST_F(O757ParamsTest, ControlsStartAtTheSweepDefaults)
{
    TfmO757_Params fm;
    EXPECT_EQ(fm.windowTitle(), QStringLiteral("Параметры осциллографа"));
    EXPECT_EQ(Items(fm.cbMode), QStringList({"Автоматический", "Ждущий", "Однократный"}));
    EXPECT_EQ(Items(fm.cbFreq), QStringList({"0.2", "0.5", "1", "2", "5", "10", "20", "50"}));
    EXPECT_EQ(Items(fm.cbVoltPerDiv), QStringList({"2", "1", "0.4", "0.2"}));
    EXPECT_EQ(Items(fm.cbDirection), QStringList({"Возрастание", "Убывание"}));
    EXPECT_EQ(Items(fm.cbSample), QStringList({"50", "100", "200", "500", "1000"}));
    for (QComboBox* c : {fm.cbMode, fm.cbFreq, fm.cbVoltPerDiv, fm.cbDirection})
        EXPECT_EQ(c->currentIndex(), 0) << c->objectName().toStdString();
    EXPECT_EQ(fm.cbSample->currentText(), QStringLiteral("100"));
    EXPECT_EQ(fm.edLevel->text(), QStringLiteral("0"));
    EXPECT_EQ(fm.edHistory->text(), QStringLiteral("0"));
    // The sample count and the history are kept out of sight, labels too.
    fm.show();
    EXPECT_FALSE(fm.cbSample->isVisible());
    EXPECT_FALSE(fm.lbSample->isVisible());
    EXPECT_FALSE(fm.edHistory->isVisible());
    EXPECT_FALSE(fm.lbHistory->isVisible());
    EXPECT_TRUE(fm.edLevel->isVisible());
    EXPECT_EQ(fm.findChild<QPushButton*>(QStringLiteral("bbOk")), fm.bbOk);
    fm.bbOk->click();
    EXPECT_EQ(fm.result(), QDialog::Accepted);
}

} // namespace
