#pragma once

#include <QStringList>

/// Makes the skin images available as ":/skin/<name>", e.g. ":/skin/12_1_D" for the send button.
/// The images live in a static library, so call this once before the first window loads one.
void initSkinResources();

/// Every skin image name, without the ":/skin/" prefix: the main window's buttons, the four
/// window backgrounds of each edition, and the tabs of the phrase, picker, import and address
/// book windows. Every image with a caption has a Simplified edition twin ("_GB").
const QStringList &allSkinNames();
