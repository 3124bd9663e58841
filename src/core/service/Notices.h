#pragma once

#include <QString>

// The notice line, the update indicator and the balance message of the main window.
namespace notices {

/// 通告處理: the stored notice "WE" when it holds more than blanks, else the default text.
QString 通告處理(const QString &defaultNotice);

/// 升級處理: whether the update button shows "a newer version exists": a stored newest version
/// "GR" that differs from the version label's. The label's "(VPN)" mark is not part of the
/// version; while no "GR" is stored nothing is due.
bool 升級處理(const QString &versionLabel);

/// Whether the version label (without its "(VPN)" mark) equals the stored newest version (the
/// update button's check).
bool upToDate(const QString &versionLabel);

/// The balance message: the trimmed prefix text followed by the balance.
QString balanceMessage(const QString &prefix, const QString &balance);

} // namespace notices
