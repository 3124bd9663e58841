/*
 * Keeps one SharedValues record for the process; resetShared replaces it with a default-built
 * record.
 */
#include "SharedValues.h"

namespace {
SharedValues g_values;
}

SharedValues &shared() {
    return g_values;
}

void resetShared() {
    g_values = SharedValues{};
}
