/*
 * Builds the skinned windows' outlines as regions: four corner ellipses, then rectangles united to
 * fill the space between them and subtracted to cut notches into the sides.
 */
#include "WindowRegion.h"

namespace region {
namespace {

// Right and bottom become width and height, so ellipse(0, 0, 160, 180) is the ellipse inside a 160
// x 180 box.
QRegion ellipse(int left, int top, int right, int bottom) {
    return QRegion(QRect(left, top, right - left, bottom - top), QRegion::Ellipse);
}

QRegion rectangle(int left, int top, int right, int bottom) {
    return QRegion(QRect(left, top, right - left, bottom - top));
}

} // namespace

QRegion mainWindow() {
    // The four corner ellipses do not overlap, so each xor here joins them just as a union would.
    QRegion r = ellipse(0, 0, 160, 180);
    r = r.xored(ellipse(495, 0, 655, 180));
    r = r.xored(ellipse(495, 255, 655, 435));
    r = r.xored(ellipse(0, 255, 160, 435));
    r = r.united(rectangle(80, 0, 575, 435));
    r = r.united(rectangle(3, 80, 670, 360));
    r = r.subtracted(rectangle(0, 95, 5, 356));
    r = r.subtracted(rectangle(652, 96, 670, 305));
    return r;
}

QRegion childWindow(int tabRight) {
    QRegion r = ellipse(0, 3, 160, 180);
    r = r.xored(ellipse(442, 3, 592, 180));
    r = r.xored(ellipse(442, 197, 592, 378));
    r = r.xored(ellipse(0, 197, 160, 378));
    r = r.united(rectangle(80, 3, 512, 378));
    r = r.united(rectangle(3, 80, 582, 300));
    r = r.subtracted(rectangle(0, 75, 20, 305));
    r = r.subtracted(rectangle(580, 75, 600, 305));
    // The tab is added after the right notch is cut, so the cut does not remove it.
    r = r.united(rectangle(580, 121, tabRight, 237));
    return r;
}

} // namespace region
