#pragma once

#include "BatchRunner.h"
#include "Context.h"

#include <functional>

class Outbox;

namespace cli {

/// Opens the outbox; null (after a note) when there is none to be had, and sending goes on
/// without it. When an unusable one was moved aside, says where it went and what it held, and
/// sets *setAside: the command then stops (Refused) before doing anything, so that the user
/// looks at what was found before the next run.
std::unique_ptr<Outbox> openOutbox(bool *setAside);

/// Runs one batch the way every sending command does, on the send core's worker: start begins it
/// on the runner (journalled in outbox when there is one) with the setup given. Progress on
/// stderr (a bar on a terminal), SIGINT or SIGTERM stops it before the next message, the balance
/// stored for the window, the result told. The exit status: Done when all was sent, else
/// StoppedPartWay.
int runBatch(Context &context, Outbox *outbox, bool scheduled,
             const std::function<void(BatchRunner &, const BatchSetup &)> &start);

} // namespace cli
