#pragma once

#include <QDateTime>

#include <functional>

// The present time as the program sees it; tests put the clock where they need it.
namespace clock_ {

QDateTime now();

/// Replaces the clock (tests); an empty function brings the real one back.
void set(std::function<QDateTime()> source);

} // namespace clock_
