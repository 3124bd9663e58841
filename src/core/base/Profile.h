#pragma once

/// Fills gYHYC and the nine profile values from the settings. An identifier found only in the
/// older per-user store is first moved into the settings in its coded form.
void LoadProfile();
