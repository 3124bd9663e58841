#pragma once

#include <QString>

#include <functional>

namespace import {

/// One recipient for the main window's list: mobile number and (possibly empty) name.
struct Recipient {
    QString number;
    QString name;
    friend bool operator==(const Recipient &, const Recipient &) = default;
};

/// How far a long read has come, 0 to 1000; a false return stops the read (the user cancelled).
using Progress = std::function<bool(int permille)>;

} // namespace import

// Lists of recipients grow by moving their bytes, not by copying each one.
Q_DECLARE_TYPEINFO(import::Recipient, Q_RELOCATABLE_TYPE);
