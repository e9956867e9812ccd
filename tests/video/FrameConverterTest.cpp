#include "video/FFmpeg.h"

#include <QColor>
#include <cstring>
#include <gtest/gtest.h>

// The scaler converts whole blocks of pixels: at widths that are not a multiple of its block it
// left the right-hand columns unconverted and wrote past the picture's end. Every pixel of a
// picture of one colour must come out in that colour, at any width.
TEST(FrameConverter, EveryColumnIsConvertedAtAnyWidth)
{
    tFrameConverter converter;
    for (const int width : {1, 2, 7, 8, 13, 16, 17, 20, 23, 31, 33, 640, 2551}) {
        for (const int height : {2, 15, 16}) {
            SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
            tFramePtr frame = NewFrame();
            frame->format = AV_PIX_FMT_YUV420P;
            frame->width = width;
            frame->height = height;
            ASSERT_EQ(av_frame_get_buffer(frame.get(), 0), 0);
            // A light orange: luma and both chroma planes away from their middles.
            const int chromaRows = (height + 1) / 2;
            std::memset(frame->data[0], 180, size_t(frame->linesize[0]) * height);
            std::memset(frame->data[1], 60, size_t(frame->linesize[1]) * chromaRows);
            std::memset(frame->data[2], 190, size_t(frame->linesize[2]) * chromaRows);

            const QImage image = converter.ToImage(*frame);
            ASSERT_EQ(image.size(), QSize(width, height));
            ASSERT_EQ(image.format(), QImage::Format_RGB888);
            const QColor first = image.pixelColor(0, 0);
            EXPECT_GT(first.red(), 200);
            EXPECT_LT(first.blue(), 120);
            int wrong = 0;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    wrong += image.pixelColor(x, y) != first;
            EXPECT_EQ(wrong, 0);
        }
    }
}
