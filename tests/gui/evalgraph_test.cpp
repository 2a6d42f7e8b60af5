/*
 * Tests the evaluation graph widget. The static ScaleFor, X and Y give the mappings from plies and
 * values to pixels, and grab() renders the widget so that pixels at those points can be compared
 * with fixed colours. Clicks are turned back into plies and passed to the handler set with
 * SetPlyHandler. Showing, resizing and closing are written through CSettings, and each is read
 * back with a fresh CSettings on the same folder, so every change must already be on disk.
 */
#include "gui/evalgraph.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTest>

#include "app/settings.h"
#include "gui/qtapp.h"
#include "support/temp_folder.h"

namespace marovan {
namespace {

TEST(EvalGraphTest, ScaleIs150UpTo150ValuesThenTheNextFiftyAbove) {
    struct Case {
        int count, scale;
    } cases[] = {{0, 150}, {150, 150}, {151, 200}, {199, 200}, {200, 250}, {249, 250}, {250, 300}};
    for (const Case& c : cases) EXPECT_EQ(CDlgEvalGraph::ScaleFor(c.count), c.scale) << c.count;
    CDlgEvalGraph graph(nullptr);
    graph.SetValues(std::vector<int>(151, 1));
    EXPECT_EQ(graph.Scale(), 200);
    // Adding at index 199 grows the count to 200, which moves the scale from 200 to 250.
    graph.AddValue(199, 5);
    EXPECT_EQ(graph.Count(), 200);
    EXPECT_EQ(graph.Scale(), 250);
}

TEST(EvalGraphTest, DotsStandAtTheirMoveAndValueInTheColourOfTheMover) {
    CDlgEvalGraph graph(nullptr);
    graph.resize(400, 200);
    std::vector<int> values(60, 0);
    values[7] = 1200;    // Black's move
    values[20] = -2500;  // White's move
    values[33] = 9000;   // beyond the top: drawn at 5000
    graph.SetValues(values);
    const QImage image = graph.grab().toImage();
    ASSERT_EQ(image.size(), QSize(400, 200));
    const auto at = [&](int i, int v) {
        // The X position of a ply depends on the scale and the width, and Y depends only on the
        // value and the height. The scale is 150 here because 60 values stay at or below 150.
        return image.pixel(CDlgEvalGraph::X(i, 150, 400), CDlgEvalGraph::Y(v, 200));
    };
    EXPECT_EQ(at(7, 1200), qRgb(40, 40, 160));
    EXPECT_EQ(at(20, -2500), qRgb(160, 40, 40));
    EXPECT_EQ(at(33, 5000), qRgb(40, 40, 160));
    // Ply 0 sits at x = 16, the same column where the axis pixel is checked below.
    EXPECT_EQ(CDlgEvalGraph::X(0, 150, 400), 16);
    // A value of 5000 sits 88 pixels above the centre line at 100. Since 9000 was drawn at the
    // 5000 position, values are clamped there.
    EXPECT_EQ(CDlgEvalGraph::Y(5000, 200), 100 - 88);
    EXPECT_EQ(image.pixel(200, 150), qRgb(240, 240, 255));  // background
    EXPECT_EQ(image.pixel(16, 150), qRgb(0, 0, 0));         // the axis
    EXPECT_EQ(image.pixel(300, 100), qRgb(0, 0, 0));        // the centre line
}

// The values are joined by a line, the shown ply is marked, and a click asks for the nearest ply.
TEST(EvalGraphTest, ALineJoinsTheValuesTheShownPlyIsMarkedAndAClickChoosesAPly) {
    CDlgEvalGraph graph(nullptr);
    graph.resize(400, 200);
    std::vector<int> values(41, 0);
    values[10] = 2000;
    values[40] = 2000;
    graph.SetValues(values);
    graph.SetCurrentPly(25);
    const QImage image = graph.grab().toImage();
    // Halfway between two equal values the line runs level.
    EXPECT_NE(image.pixel(CDlgEvalGraph::X(17, 150, 400), CDlgEvalGraph::Y(2000, 200)), qRgb(240, 240, 255));
    // The shown ply 25 is marked in its own column, which this checks at y = 150.
    EXPECT_EQ(image.pixel(CDlgEvalGraph::X(25, 150, 400), 150), qRgb(230, 60, 30));
    std::vector<int> chosen;
    graph.SetPlyHandler([&chosen](int ply) { chosen.push_back(ply); });
    for (const int ply : {0, 12, 40, 100}) {
        // The last click, at ply 100, lies beyond the record's last ply 40 and is answered with
        // 40.
        QTest::mouseClick(&graph, Qt::LeftButton, {}, QPoint(CDlgEvalGraph::X(ply, 150, 400), 150));
    }
    EXPECT_EQ(chosen, (std::vector<int>{0, 12, 40, 40}));  // nothing beyond the record
}

class EvalGraphSettingsTest : public test::TempFolderTest {};

TEST_F(EvalGraphSettingsTest, ShowingHidingAndResizingAreKeptInTheSettings) {
    CSettings settings(m_dir);
    settings.m_nEvalGraphPosX = 40;
    settings.m_nEvalGraphPosY = 30;
    settings.m_nEvalGraphPosW = 320;
    settings.m_nEvalGraphPosH = 140;
    CDlgEvalGraph graph(&settings);
    // Showing takes its size, 320 by 140, from the settings and stores the shown flag. A resize
    // stores the new width and height, and close hides the graph and clears the flag.
    graph.ShowGraph(true);
    EXPECT_TRUE(graph.isVisible());
    EXPECT_EQ(graph.size(), QSize(320, 140));
    EXPECT_TRUE(CSettings(m_dir).m_bEvalGraphDisp);
    graph.resize(360, 150);
    EXPECT_EQ(CSettings(m_dir).m_nEvalGraphPosW, 360);
    EXPECT_EQ(CSettings(m_dir).m_nEvalGraphPosH, 150);
    graph.close();  // closing hides
    EXPECT_FALSE(graph.isVisible());
    EXPECT_FALSE(CSettings(m_dir).m_bEvalGraphDisp);
}

}  // namespace
}  // namespace marovan
