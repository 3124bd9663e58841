#pragma once

#include <QRegion>

// The outlines of the skinned windows, built from corner ellipses and rectangles. Rectangles are
// given as left, top, right, bottom with right and bottom outside, as the window system counts.
namespace region {

/// The main window's outline over its 655 x 438 background.
QRegion mainWindow();

/// A child window's outline over its 618 x 380 background, with the tab on the right edge
/// reaching to tabRight (700 for most child windows, 614 for the profile window and about box).
QRegion childWindow(int tabRight);

} // namespace region
