#pragma once

#include "Workbook.h"

#include <QByteArrayView>
#include <QStringList>

#include <functional>

// Excel 97-2003 workbooks. freexl has known faults on damaged files (it can ask for gigabytes,
// read out of bounds or crash), so it never runs in this process: voka-xls-reader, a program in
// the program folder, reads the file under limits and sends its sheets and cells back over a
// pipe, checked frame by frame. A crash, a limit hit, a time-out or a malformed reply makes the
// file "damaged", like any other damaged file.
namespace import {

/// How a run of the reader ended.
enum class XlsRunEnd {
    Finished, ///< it ended by itself with status 0
    Stopped,  ///< onBytes or onWait asked to stop; it was killed
    Failed,   ///< it could not start, crashed, hit a limit, timed out or ended with an error
};

/// Runs the reader with its arguments (the file; the sheet's index when rows are read), handing
/// its reply on in pieces. onBytes returns false to stop it; onWait is called about every 100 ms
/// while nothing comes, and returns false to stop it as well (the user cancelled).
using XlsRunner = std::function<XlsRunEnd(const QStringList &arguments,
                                          const std::function<bool(QByteArrayView)> &onBytes,
                                          const std::function<bool()> &onWait)>;

/// The reader program and how long it may stay silent before it is killed.
struct XlsReaderProgram {
    QString path;           ///< empty: voka-xls-reader in the program folder
    int silenceMs = 60'000; ///< no byte for this long: killed
    int cpuSeconds = 30;    ///< CPU time limit
};

/// Replaces the reader program for this process (tests use a stand-in or a short time-out).
void setXlsReaderProgram(const XlsReaderProgram &program);

/// The runner that starts the reader program.
XlsRunEnd runXlsReaderProcess(const QStringList &arguments,
                              const std::function<bool(QByteArrayView)> &onBytes,
                              const std::function<bool()> &onWait);

/// Opens a workbook with the given runner (openXls uses runXlsReaderProcess; the fuzz target
/// runs the reading code in-process).
std::unique_ptr<Workbook> openXlsWith(const QString &path, const XlsRunner &runner,
                                      ImportError *error);

} // namespace import
