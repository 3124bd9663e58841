/*
 * Keeps one replaceable time source; now() uses it when set and the system clock otherwise.
 */
#include "Clock.h"

namespace clock_ {
namespace {
std::function<QDateTime()> &source() {
    static std::function<QDateTime()> s;
    return s;
}
} // namespace

QDateTime now() {
    return source() ? source()() : QDateTime::currentDateTime();
}

void set(std::function<QDateTime()> s) {
    source() = std::move(s);
}

} // namespace clock_
