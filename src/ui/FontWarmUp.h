#pragma once

/// The system's font configuration, read on a thread of its own while the program starts.
///
/// Reading it (the font configuration files and the font caches) is the largest single step
/// before the first window's text can be measured or drawn. Begun before the application object
/// is made, it runs beside the connection to the display and the start-up steps. Where the
/// fonts are not configured that way, both calls do nothing.
namespace fontwarmup {

/// Starts reading the configuration; call once, before anything draws text.
void start();

/// Waits until the configuration is read. A window calls it before it makes its controls: text
/// measured earlier would read the configuration again on this thread instead of waiting.
void wait();

} // namespace fontwarmup
