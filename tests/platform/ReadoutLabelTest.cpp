// A read-out of many lines set into columns no higher than a row limit.
#include "platform/ReadoutLabel.h"

#include <QFontMetrics>
#include <QImage>
#include <gtest/gtest.h>

TEST(ReadoutLabel, ManyLinesGoIntoColumnsNoHigherThanTheLimitAndTheTextStaysAsSet)
{
    const QString text = QStringLiteral("Температура, °C=23.5\nДавление, кПа=101\npH=7\nОсвещенность, лк=300\n"
                                        "Отн. влажность, %=40\nt, c = 5.0\ndt, c = 1.5");
    tReadoutLabel label;
    label.setText(text);
    QLabel plain;
    plain.setText(text);
    EXPECT_EQ(label.sizeHint(), plain.sizeHint()) << "without a limit it is an ordinary label";

    const int line = label.fontMetrics().lineSpacing();
    const struct {
        int Rows;
        int Columns;
    } cases[] = {{1, 7}, {2, 4}, {3, 3}, {7, 1}, {9, 1}};
    for (const auto& c : cases) {
        label.setMaxRows(c.Rows);
        SCOPED_TRACE(c.Rows);
        EXPECT_EQ(label.text(), text);
        if (c.Columns == 1) {
            EXPECT_EQ(label.sizeHint(), plain.sizeHint());
            continue;
        }
        EXPECT_EQ(label.sizeHint().height(), c.Rows * line);
        EXPECT_EQ(label.minimumSizeHint(), label.sizeHint());
        // The columns stand side by side: wider than the widest line, narrower than all in a row.
        EXPECT_GT(label.sizeHint().width(), label.fontMetrics().horizontalAdvance(QStringLiteral("Отн. влажность, %=40")));
        EXPECT_LT(label.sizeHint().width(), label.fontMetrics().horizontalAdvance(QString(text).replace(u'\n', u' ')) + 7 * line);
        // Drawn, it shows text in every column.
        label.resize(label.sizeHint());
        const QImage picture = label.grab().toImage();
        int inked = 0;
        const QRgb background = picture.pixel(picture.width() - 1, picture.height() - 1);
        for (int x = 0; x < picture.width(); ++x)
            for (int y = 0; y < picture.height(); ++y)
                if (picture.pixel(x, y) != background) {
                    ++inked;
                    break;
                }
        EXPECT_GT(inked, picture.width() / 3);
    }
}
