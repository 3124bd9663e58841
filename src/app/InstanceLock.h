#pragma once

/// Whether another copy of this program already runs with the same settings folder. The first
/// call takes a lock that this process holds until it ends; later calls repeat the answer.
bool previousInstanceRunning();
