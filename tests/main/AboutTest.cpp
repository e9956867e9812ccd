/*
 * Builds the about box around a function that turns a version key into text, then reads the result
 * back from the labels by object name. One test covers a known and an absent version; the other
 * has no values at all and also shows the box and closes it with OK.
 */
#include "app/AboutFM.h"

#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {
QString Label(const QWidget& form, const char* name) { return form.findChild<QLabel*>(QLatin1String(name))->text(); }
} // namespace

TEST(About, ShowsTheVersionInformationOrThePlaceholder)
{
    struct Case {
        QString FileVersion;
        QString Shown;
    };
    const Case cases[] = {
        {QStringLiteral("1.1.2.253"), QStringLiteral("Версия: 1.1.2.253")},
        {QString(), QStringLiteral("Версия: <?>.<?>.<?>.<?>")},
    };
    for (const Case& c : cases) {
        const TfmAbout about(nullptr, [&](const QString& key) {
            if (key == QLatin1String("FileVersion"))
                return c.FileVersion;
            if (key == QLatin1String("FileDescription"))
                return QStringLiteral("Вельтрана - 1");
            return QString();
        });
        EXPECT_EQ(Label(about, "lbVersion"), c.Shown);
        EXPECT_EQ(Label(about, "lbFileName"), QStringLiteral("Вельтрана - 1"));
        EXPECT_EQ(Label(about, "lbCopyright"), QString());
    }
}

TEST(About, NoVersionInformationStillMakesAWorkingBox)
{
    TfmAbout about(nullptr, [](const QString&) { return QString(); });
    EXPECT_EQ(about.windowTitle(), QStringLiteral("О программе..."));
    EXPECT_EQ(Label(about, "lbFileName"), QString());
    EXPECT_EQ(Label(about, "lbVersion"), QStringLiteral("Версия: <?>.<?>.<?>.<?>"));
    auto* ok = about.findChild<QPushButton*>(QStringLiteral("bnOk"));
    ASSERT_NE(ok, nullptr);
    EXPECT_TRUE(ok->isDefault());
    // Shown first, because otherwise the last check, that OK hides the box, would pass without the
    // click.
    about.show();
    ok->click();
    EXPECT_EQ(about.result(), QDialog::Accepted);
    EXPECT_FALSE(about.isVisible());
}
