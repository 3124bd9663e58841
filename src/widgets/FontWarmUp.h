#pragma once

/// The system's fonts, looked up on a thread of their own while the program starts.
///
/// Reading the font configuration (its files and the font caches) and listing the fonts in the
/// toolkit's font database are the largest steps before the first window's text can be measured
/// or drawn. Begun at the program's start, they run beside the connection to the display and the
/// start-up steps. Where the fonts are not configured through fontconfig, every call does nothing.
namespace fontwarmup {

/// Starts reading the font configuration; call once, before the application object is made.
void start();

/// The application object is made: the thread may now fill the toolkit's font database too.
void applicationMade();

/// Waits until the thread is done. A window calls it before it makes its controls: text measured
/// earlier would do the same work again on this thread instead of waiting for it.
void wait();

} // namespace fontwarmup
