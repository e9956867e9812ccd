// The abscissa dialog: its fixed form, the items' objects and the OK and Cancel results.
#include "windows/PreProcessSetupFM.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

TEST(PreProcessSetupTest, TheFixedFormOffersItemsThatKeepTheirObjects)
{
    TfmPreProcessSetup fm;
    EXPECT_EQ(fm.windowTitle(), QStringLiteral("Настройка"));
    EXPECT_EQ(fm.size(), QSize(273, 99));
    EXPECT_EQ(fm.minimumSize(), fm.maximumSize());
    EXPECT_EQ(fm.lbX->text(), QStringLiteral("&Абсцисса : "));
    EXPECT_EQ(fm.lbX->buddy(), fm.cbX);
    EXPECT_EQ(fm.bbOK->text(), QStringLiteral("OK"));
    EXPECT_EQ(fm.bbCancel->text(), QStringLiteral("Отмена"));

    auto chart = std::make_unique<QObject>();
    fm.AddItem(QStringLiteral("1 : Q757 (t, °C)"), chart.get());
    fm.AddItem(QStringLiteral("2 : V253"), nullptr);
    EXPECT_EQ(fm.ItemObject(0), chart.get());
    EXPECT_EQ(fm.ItemObject(1), nullptr);
    EXPECT_EQ(fm.ItemObject(2), nullptr);
    EXPECT_EQ(fm.ItemObject(-1), nullptr);
    // A chart whose window closed while the dialog was open reads back as none.
    chart.reset();
    EXPECT_EQ(fm.ItemObject(0), nullptr);

    // A text longer than the list widens the dialog rather than being cut; the height stays.
    fm.cbX->addItem(QString(60, u'W'));
    EXPECT_GT(fm.width(), 273);
    EXPECT_EQ(fm.height(), 99);
}

TEST(PreProcessSetupTest, OkAndCancelCloseTheDialogWithTheirResults)
{
    for (const auto& [button, result] : {std::pair{&TfmPreProcessSetup::bbOK, QDialog::Accepted},
                                         std::pair{&TfmPreProcessSetup::bbCancel, QDialog::Rejected}}) {
        TfmPreProcessSetup fm;
        fm.show();
        QTest::mouseClick(fm.*button, Qt::LeftButton);
        EXPECT_EQ(fm.result(), result);
        EXPECT_FALSE(fm.isVisible());
    }
}

} // namespace
