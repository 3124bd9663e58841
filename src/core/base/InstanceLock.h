#pragma once

#include <QString>

/// Whether this copy of the program may run: the lock of its settings folder, held by this
/// process until it ends, keeps a second copy with the same settings from running.
struct InstanceLock {
    enum class State {
        Taken,     ///< this process holds the lock
        Held,      ///< another copy runs and holds it
        Impossible ///< no lock can be made in the settings folder (see folder and reason)
    };
    State state = State::Taken;
    QString folder; ///< the settings folder
    QString reason; ///< why the lock cannot be made, for State::Impossible
};

/// Takes the lock on the first call; later calls repeat the first answer.
const InstanceLock &takeInstanceLock();

/// Whether another copy of this program already runs with the same settings folder (or no lock
/// can be had at all).
bool previousInstanceRunning();
