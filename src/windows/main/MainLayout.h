#pragma once

#include <QRect>

// Where the main window's controls sit over its 655 x 438 background. The background artwork
// draws a panel under each group, so these rectangles and the artwork change together.
namespace MainLayout {

inline constexpr QRect background{0, 0, 655, 438};

// Header: brand at the left, help / about / exit links and the version at the right.
inline constexpr QRect label11Help{418, 30, 60, 18};
inline constexpr QRect label9About{480, 30, 44, 18};
inline constexpr QRect label8Exit{528, 30, 84, 18};
inline constexpr QRect label19VersionCaption{430, 10, 40, 16};
inline constexpr QRect label2Version{470, 10, 110, 16};

// The notice line and the hint line share one strip.
inline constexpr QRect noticeStrip{92, 56, 470, 18};

// Left column: basic data and the recipient sources (skin buttons 01, 04, 07, 08, 09), 130 x 46.
inline constexpr QRect image1{14, 84, 130, 46};
inline constexpr QRect image4{14, 138, 130, 46};
inline constexpr QRect image7{14, 192, 130, 46};
inline constexpr QRect image8{14, 246, 130, 46};
inline constexpr QRect image9{14, 300, 130, 46};

// Recipient list: caption strip drawn by the background at y 80..98, grid below, four buttons.
// The grid holds its four columns (500, 500, 1300, 1300 twips: 33 + 33 + 87 + 87 pixels) and
// the vertical scroll bar (14 pixels) without scrolling sideways; the pane draws its border.
inline constexpr QRect grid1Caption{152, 80, 254, 18};
inline constexpr QRect label14RecipientCount{352, 80, 54, 18};
inline constexpr QRect grid1{152, 100, 254, 202};
inline constexpr QRect command1SelectAll{152, 306, 125, 24};
inline constexpr QRect command2SelectNone{281, 306, 125, 24};
inline constexpr QRect command5Reverse{152, 334, 125, 24};
inline constexpr QRect command4DeleteSelected{281, 334, 125, 24};

// Message: caption strip drawn by the background at y 80..98, the box, the canned-message button.
// The pane spans x 410..649; its controls keep a few pixels off its left and right edges.
inline constexpr QRect text2Caption{412, 80, 236, 18};
inline constexpr QRect text2{415, 100, 167, 104};
inline constexpr QRect command3Rest{585, 134, 61, 24};
inline constexpr QRect command3Grown{585, 101, 61, 57};

// Counts under the message box: characters and messages needed on one line, the balance under
// the messages needed.
inline constexpr QRect label16CharsCaption{415, 208, 40, 18};
inline constexpr QRect label5Chars{455, 208, 44, 18};
inline constexpr QRect label4NeededCaption{500, 208, 62, 18};
inline constexpr QRect label15Needed{562, 208, 84, 18};
inline constexpr QRect label7BalanceCaption{500, 226, 62, 18};
inline constexpr QRect label13Balance{562, 226, 84, 18};

// Signature toggle (skin 14, 90 x 24) and the signature list.
inline constexpr QRect image14{415, 250, 90, 24};
inline constexpr QRect combo1{509, 250, 134, 24};

// Send mode toggles (skin 10, 11: 64 x 26), the pickers and the send button (skin 12: 62 x 56).
inline constexpr QRect image11{415, 280, 64, 26};
inline constexpr QRect image10{483, 280, 64, 26};
inline constexpr QRect dtPicker1{415, 310, 96, 24};
inline constexpr QRect dtPicker2{513, 310, 69, 24};
inline constexpr QRect image12{584, 278, 62, 56};
// The character-set options pop up at the send button's left, below the counts, so the counts
// stay in sight while an option is chosen.
inline constexpr QRect frame1{330, 250, 254, 84};

// Service row at the bottom (skin buttons 02, 06, 03, 13, 16, 05, 15), 64 x 38 each.
inline constexpr QRect image2{90, 364, 64, 38};
inline constexpr QRect image6{158, 364, 64, 38};
inline constexpr QRect image3{226, 364, 64, 38};
inline constexpr QRect image13{294, 364, 64, 38};
inline constexpr QRect image16{362, 364, 64, 38};
inline constexpr QRect image5{430, 364, 64, 38};
inline constexpr QRect image15{498, 364, 64, 38};

// Footer: account and verification labels.
inline constexpr QRect label3Account{100, 410, 220, 16};
inline constexpr QRect label1Serial{330, 410, 220, 16};

} // namespace MainLayout
