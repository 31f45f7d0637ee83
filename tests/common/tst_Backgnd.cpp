/*
 * Checks TBackground, a widget that keeps an image buffer of its own size painted from its
 * background object: a flat colour, a gradient, or a picture drawn once or tiled. The tests change
 * that object's settings or the widget's size, then read either Buffer() directly or the widget
 * rendered by grab(). They expect each change to show without an explicit repaint, and setBackObj
 * to copy every setting except the colour.
 */
#include "common/ui/Backgnd.h"
#include "support/QtPrinters.h"

#include <QImage>
#include <gtest/gtest.h>

#include <ostream>

using namespace pellar;

namespace {

const QColor kWhite(255, 255, 255);
const QColor kSilver(192, 192, 192);

// Wraps one pixel in a QColor so it compares directly against the colour constants.
QColor at(const QImage &image, int x, int y)
{
    return QColor(image.pixel(x, y));
}

// The identifier prompt's background: white to silver in horizontal lines.
void promptBackground(TBackground &background)
{
    TGradient &gradient = background.BackObj().Gradient();
    gradient.setLineSize(3);
    gradient.setColor(1, kWhite);
    gradient.setColor(2, kWhite);
    gradient.setColor(3, kSilver);
    gradient.setColor(4, kSilver);
    gradient.setColor(5, kSilver);
    gradient.setColorCount(3);
    background.BackObj().setBackStyle(TBackStyle::bgGradient);
}

TEST(Backgnd, defaultSizeAndSingleColour)
{
    TBackground background;
    EXPECT_EQ(background.size(), QSize(144, 144));
    background.BackObj().setColor(QColor(10, 20, 30));
    EXPECT_EQ(background.Buffer().size(), QSize(144, 144));
    EXPECT_EQ(at(background.Buffer(), 143, 143), QColor(10, 20, 30));
    const QImage shown = background.grab().toImage();
    EXPECT_EQ(at(shown, 0, 0), QColor(10, 20, 30));
}

TEST(Backgnd, resizedBackgroundRepaintsAtTheNewSize)
{
    TBackground background;
    promptBackground(background);
    // Three colours split the height in thirds: at 90 rows, rows 0-29 are white, 30-59 blend and
    // 60-89 are silver, which is why row 70 is silver here.
    background.resize(40, 90);
    QImage shown = background.grab().toImage();
    ASSERT_EQ(shown.size(), QSize(40, 90));
    EXPECT_EQ(at(shown, 20, 0), kWhite);
    EXPECT_EQ(at(shown, 20, 70), kSilver);

    // At 180 rows the thirds become 0-59, 60-119 and 120-179, so row 70 moves into the blend and
    // row 50 stays white; this holds only if the resize rebuilt the buffer at the new height.
    background.resize(40, 180);
    shown = background.grab().toImage();
    ASSERT_EQ(shown.size(), QSize(40, 180));
    EXPECT_EQ(background.Buffer().size(), QSize(40, 180));
    EXPECT_EQ(at(shown, 20, 0), kWhite);
    EXPECT_EQ(at(shown, 20, 179), kSilver);
    // Row 70 was silver at the old height; now it lies in the blend, and row 50 is white.
    EXPECT_GT(at(shown, 20, 70).red(), 192);
    EXPECT_LT(at(shown, 20, 70).red(), 255);
    EXPECT_EQ(at(shown, 20, 50), kWhite);
}

TEST(Backgnd, changingTheGradientRedrawsTheBuffer)
{
    TBackground background;
    promptBackground(background);
    background.resize(20, 90);
    // Painting once first leaves the old gradient in the buffer, so the check below shows that the
    // colour change redrew it rather than a first paint.
    background.grab();
    background.BackObj().Gradient().setColor(1, QColor(0, 0, 0));
    EXPECT_EQ(at(background.Buffer(), 0, 0), QColor(0, 0, 0));
}

TEST(Backgnd, assignCopiesAllButTheColour)
{
    TBackgndObj source;
    source.setColor(Qt::red);
    source.setBackStyle(TBackStyle::bgTileBitmap);
    QImage picture(2, 2, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    source.setPicture(picture);
    source.Gradient().setLineSize(9);

    TBackground background;
    background.BackObj().setColor(Qt::green);
    // The target's colour is set to green first so the test can see it survive the copy, while
    // style, picture and line size come from source.
    background.setBackObj(source);
    EXPECT_EQ(background.BackObj().BackStyle(), TBackStyle::bgTileBitmap);
    EXPECT_EQ(background.BackObj().Gradient().LineSize(), 9);
    EXPECT_EQ(background.BackObj().Color(), QColor(Qt::green));
    EXPECT_EQ(at(background.Buffer(), 100, 100), QColor(Qt::blue));
}

TEST(Backgnd, picturesOnceOrTiled)
{
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    picture.setPixel(0, 0, qRgb(255, 0, 0));

    TBackground background;
    background.resize(10, 10);
    background.BackObj().setColor(Qt::green);
    background.BackObj().setPicture(picture);

    background.BackObj().setBackStyle(TBackStyle::bgTileBitmap);
    // Tiled from the top-left, the 4x4 picture repeats every 4 pixels: (4, 8) maps to picture
    // pixel (0, 0), the red one, and (5, 8) maps to (1, 0), which is blue.
    EXPECT_EQ(at(background.Buffer(), 4, 8), QColor(255, 0, 0));
    EXPECT_EQ(at(background.Buffer(), 5, 8), QColor(Qt::blue));

    background.BackObj().setBackStyle(TBackStyle::bgSingleBitmap);
    EXPECT_EQ(at(background.Buffer(), 0, 0), QColor(255, 0, 0));
    EXPECT_EQ(at(background.Buffer(), 3, 3), QColor(Qt::blue));
    // Drawn once, the picture covers only 0-3 in each direction; (4, 8) falls outside it and shows
    // the background colour, green.
    EXPECT_EQ(at(background.Buffer(), 4, 8), QColor(Qt::green));
}

} // namespace
