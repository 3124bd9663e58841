#pragma once

class QDateTimeEdit;

// The keyboard's way into a date box's calendar.
namespace calendar {

/// F4 and Alt+Down on the date box open its calendar below it, as on a drop-down list (the
/// date box alone takes Alt+Down as a step down of the part under the caret).
void addKeys(QDateTimeEdit *edit);

/// Opens the date box's calendar below it on today's choice of the box; false when the box has
/// no calendar or is disabled. A date chosen in it (a click, or Enter) goes into the box and
/// closes it; Escape closes it.
bool show(QDateTimeEdit *edit);

/// Whether a key press opens a calendar: F4, or Alt+Down.
bool opens(int key, int modifiers);

} // namespace calendar
