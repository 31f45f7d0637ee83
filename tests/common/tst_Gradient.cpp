/*
 * Checks TGradient's painting and change events, and the Painting helpers that turn a colour into
 * grey, channels into a colour, and tile a picture over a rectangle. Gradients are painted into a
 * magenta-filled image so any pixel left unpainted stays visible; the tests then compare single
 * pixels or whole rows and columns. Line styles are expected to give each row or column one
 * colour, and concentric and custom styles to work inward from the edge in steps of the line size.
 */
#include "common/Gradient.h"
#include "common/Painting.h"
#include "support/QtPrinters.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <ostream>

using namespace pellar;

namespace {

const QColor kWhite(255, 255, 255);
const QColor kSilver(192, 192, 192);

QImage paint(TGradient &gradient, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    // Magenta appears in none of the gradients, so a pixel still magenta was never painted.
    image.fill(Qt::magenta);
    QPainter painter(&image);
    gradient.Paint(painter, image.rect());
    return image;
}

QColor at(const QImage &image, int x, int y)
{
    return QColor(image.pixel(x, y));
}

// The background of the identifier prompt at start.
void promptColours(TGradient &gradient)
{
    gradient.setGradientStyle(TGradientStyle::gsLine);
    gradient.setLineSize(3);
    gradient.setColor(1, kWhite);
    gradient.setColor(2, kWhite);
    gradient.setColor(3, kSilver);
    gradient.setColor(4, kSilver);
    gradient.setColor(5, kSilver);
    // With a count of 3 the tests expect the height in thirds: at 90 rows, white over 0-29, a
    // blend over 30-59 and silver over 60-89.
    gradient.setColorCount(3);
}

TEST(Gradient, horizontalLinesWhiteToSilverOverTheMiddleThird)
{
    TGradient gradient;
    promptColours(gradient);
    const QImage image = paint(gradient, QSize(30, 90));

    for (int y : {0, 15, 29})
        EXPECT_EQ(at(image, 0, y), kWhite) << y;
    for (int y : {60, 75, 89})
        EXPECT_EQ(at(image, 0, y), kSilver) << y;
    // Starts above any channel value so the first blend row always passes; each following row must
    // be no redder than the one above.
    int previous = 256;
    for (int y = 30; y < 60; ++y) {
        const int red = at(image, 0, y).red();
        EXPECT_LE(red, previous) << y;
        previous = red;
    }
    // Rows 40 and 50 must lie strictly inside the blend, at neither end colour.
    EXPECT_GT(at(image, 0, 40).red(), 192);
    EXPECT_LT(at(image, 0, 50).red(), 255);
    // Lines run across the whole width (the strip is tiled).
    for (int y : {0, 33, 45, 57, 80})
        for (int x : {0, 7, 8, 29})
            EXPECT_EQ(at(image, x, y), at(image, 0, y)) << x << "," << y;
}

TEST(Gradient, verticalLinesRunFromLeftToRight)
{
    TGradient gradient;
    promptColours(gradient);
    // Vertical lines turn the same thirds into columns: with 90 columns, x 50 lies in the 30-59
    // blend.
    gradient.setLineDirection(TDirection::diVertical);
    const QImage image = paint(gradient, QSize(90, 20));

    EXPECT_EQ(at(image, 0, 0), kWhite);
    EXPECT_EQ(at(image, 89, 0), kSilver);
    EXPECT_LT(at(image, 50, 0).red(), 255);
    EXPECT_GT(at(image, 50, 0).red(), 192);
    for (int x : {0, 45, 89})
        for (int y : {0, 8, 19})
            EXPECT_EQ(at(image, x, y), at(image, x, 0)) << x << "," << y;
}

TEST(Gradient, endsFollowTheColourCount)
{
    struct Case
    {
        int count;
        QColor top;
        QColor bottom;
    };
    // Colours red, green, blue, black, white.
    const QList<Case> cases = {
        {1, QColor(255, 0, 0), QColor(255, 0, 0)}, // one flat colour
        {2, QColor(255, 0, 0), QColor(0, 0, 255)},
        {4, QColor(255, 0, 0), QColor(255, 255, 255)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.count);
        TGradient gradient;
        gradient.setLineSize(1);
        // Five distinct colours show which one ends the gradient: count 2 ends at colour 3, and
        // count 4 at colour 5.
        gradient.setColor(1, QColor(255, 0, 0));
        gradient.setColor(2, QColor(0, 255, 0));
        gradient.setColor(3, QColor(0, 0, 255));
        gradient.setColor(4, QColor(0, 0, 0));
        gradient.setColor(5, QColor(255, 255, 255));
        gradient.setColorCount(c.count);
        const QImage image = paint(gradient, QSize(8, 100));
        EXPECT_EQ(at(image, 0, 0), c.top);
        // The last band stops one step (255 per segment of 100 / count lines) short of the far colour.
        const QColor bottom = at(image, 0, 99);
        // One band's change plus one: count 2 gives 255 * 2 / 100 + 1 = 6, since each of its two
        // 50-line segments moves about 5.1 per line.
        const int step = 255 * c.count / 100 + 1;
        EXPECT_NEAR(bottom.red(), c.bottom.red(), step);
        EXPECT_NEAR(bottom.green(), c.bottom.green(), step);
        EXPECT_NEAR(bottom.blue(), c.bottom.blue(), step);
        // With one colour the whole height is flat, so the middle rows also match the top.
        if (c.count == 1) {
            for (int y : {25, 50, 75})
                EXPECT_EQ(at(image, 0, y), c.top);
        }
    }
}

TEST(Gradient, concentricStylesRunFromEdgeToCentre)
{
    // Rect and ellipse share the same expectations: black in the outer band, nearly white at the
    // centre, and lighter going inward.
    for (TGradientStyle style : {TGradientStyle::gsRect, TGradientStyle::gsEllipse}) {
        SCOPED_TRACE(int(style));
        TGradient gradient;
        gradient.setGradientStyle(style);
        gradient.setLineSize(2);
        gradient.setColor(1, QColor(0, 0, 0));
        gradient.setColor(2, QColor(255, 255, 255));
        gradient.setColorCount(1);
        const QImage image = paint(gradient, QSize(100, 100));
        EXPECT_EQ(at(image, 50, 1), QColor(0, 0, 0)); // outer band
        EXPECT_GT(at(image, 50, 50).red(), 240);       // near the centre
        EXPECT_GT(at(image, 50, 30).red(), at(image, 50, 10).red());
    }
}

TEST(Gradient, customRectHandsEveryBandToTheHandler)
{
    TGradient gradient;
    gradient.setGradientStyle(TGradientStyle::gsCustomRect);
    gradient.setLineSize(5);
    QList<QRect> bands;
    QList<QColor> colours;
    // The handler receives the gradient itself, the painter with its brush already set to the
    // band's colour, and the band's rectangle.
    gradient.setOnDrawRect([&](TGradient *sender, QPainter &canvas, const QRect &rect) {
        EXPECT_EQ(sender, &gradient);
        bands << rect;
        colours << canvas.brush().color();
    });
    const QImage image = paint(gradient, QSize(40, 20));
    // With a line size of 5 each band shrinks 5 pixels per side: 40x20, then 30x10 at (5, 5); the
    // next would be 20 wide and 0 high, so it is not handed over.
    ASSERT_EQ(bands.size(), 2); // only bands that still have an inside
    EXPECT_EQ(bands.at(0), QRect(0, 0, 40, 20));
    EXPECT_EQ(bands.at(1), QRect(5, 5, 30, 10));
    EXPECT_EQ(colours.at(0), QColor(128, 128, 128)); // the default first colour
    // In the custom style the gradient leaves all drawing to the handler.
    EXPECT_EQ(at(image, 0, 0), QColor(Qt::magenta)); // the handler drew nothing
}

TEST(Gradient, changesAreReported)
{
    TGradient gradient;
    int changes = 0;
    gradient.setOnChange([&] { ++changes; });
    // Setting a value equal to the current one, here the default line size and the default grey
    // colour 1, raises no change.
    gradient.setLineSize(3); // the default: no change
    gradient.setColor(1, QColor(128, 128, 128));
    EXPECT_EQ(changes, 0);
    gradient.setLineSize(4);
    gradient.setColor(5, Qt::red);
    gradient.setLineDirection(TDirection::diVertical);
    EXPECT_EQ(changes, 3);

    TGradient copy;
    int copyChanges = 0;
    copy.setOnChange([&] { ++copyChanges; });
    // Assign copies line size, colour 5 and direction, yet reports a single change rather than one
    // per property.
    copy.Assign(gradient);
    EXPECT_EQ(copyChanges, 1);
    EXPECT_EQ(copy.LineSize(), 4);
    EXPECT_EQ(copy.Color(5), QColor(Qt::red));
    EXPECT_EQ(copy.LineDirection(), TDirection::diVertical);
}

TEST(Gradient, emptyRectangleIsLeftAlone)
{
    TGradient gradient;
    QImage image(10, 10, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    // A zero width and a rectangle ending at the left edge both have no area, so neither may draw.
    gradient.Paint(painter, QRect(0, 0, 0, 10));
    gradient.Paint(painter, QRect(-10, 0, 10, 10)); // right edge at 0
    painter.end();
    EXPECT_EQ(at(image, 0, 0), QColor(Qt::magenta));
}

TEST(Painting, grayColorWeightsAndRounding)
{
    struct Case
    {
        QColor colour;
        int grey;
    };
    // The full-channel cases fix the weights at 0.2, 0.5 and 0.3: 255 * 0.2 = 51, 255 * 0.5 =
    // 127.5 and 255 * 0.3 = 76.5, with halves going to the even neighbour; for (10, 20, 30), 2 +
    // 10 + 9 = 21.
    const QList<Case> cases = {
        {QColor(255, 0, 0), 51},
        {QColor(0, 255, 0), 128}, // 127.5 to the even neighbour
        {QColor(0, 0, 255), 76},  // 76.5 to the even neighbour
        {QColor(255, 255, 255), 255},
        {QColor(0, 0, 0), 0},
        {QColor(10, 20, 30), 21},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GrayColor(c.colour), QColor(c.grey, c.grey, c.grey)) << c.grey;
}

TEST(Painting, channelsAreRoundedAndClamped)
{
    // Out-of-range values clamp to 0 and 255, and exact halves round to even: 2.5 becomes 2 and
    // 3.5 becomes 4.
    EXPECT_EQ(ColorFromChannels(-3.0, 256.7, 2.5), QColor(0, 255, 2));
    EXPECT_EQ(ColorFromChannels(3.5, 100.49, 100.51), QColor(4, 100, 101));
    const RgbValues values = SplitColor(QColor(1, 2, 3));
    EXPECT_EQ(values.red, 1);
    EXPECT_EQ(values.green, 2);
    EXPECT_EQ(values.blue, 3);
}

TEST(Painting, tilingStartsAtTheRectangleOrAtTheOrigin)
{
    // Each tile pixel is distinct, (x * 100, y * 100, 7), so its place in the tile can be read
    // back.
    QImage tile(3, 2, QImage::Format_RGB32);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            tile.setPixel(x, y, qRgb(x * 100, y * 100, 7));

    QImage plain(10, 10, QImage::Format_RGB32);
    QImage anchored(10, 10, QImage::Format_RGB32);
    plain.fill(Qt::magenta);
    anchored.fill(Qt::magenta);
    {
        QPainter painter(&plain);
        TileBitmap(painter, QRect(1, 1, 8, 7), tile);
    }
    {
        QPainter painter(&anchored);
        TileBitmapAnchored(painter, QRect(1, 1, 8, 7), tile);
    }
    for (int y = 1; y < 8; ++y) {
        for (int x = 1; x < 9; ++x) {
            // TileBitmap starts the tile at the rectangle's top-left, (1, 1), while
            // TileBitmapAnchored aligns it with the image origin, so pixel (x, y) takes tile pixel
            // (x % 3, y % 2).
            EXPECT_EQ(plain.pixel(x, y), tile.pixel((x - 1) % 3, (y - 1) % 2)) << x << "," << y;
            EXPECT_EQ(anchored.pixel(x, y), tile.pixel(x % 3, y % 2)) << x << "," << y;
        }
    }
    // Pixels outside the rectangle, which spans x 1-8 and y 1-7, stay magenta.
    EXPECT_EQ(QColor(plain.pixel(0, 0)), QColor(Qt::magenta));
    EXPECT_EQ(QColor(anchored.pixel(9, 9)), QColor(Qt::magenta));
}

} // namespace
