#pragma once

class QCoreApplication;

/// Makes SIGINT and SIGTERM end the event loop of app instead of the process, so that the store
/// is closed properly: its log is copied back into the database file and removed. Does nothing
/// on systems without POSIX signals.
void quitOnShutdownSignals(QCoreApplication *app);
