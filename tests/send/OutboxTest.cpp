// The outbox journal on a real SQLite file: what a batch keeps, the states a crash leaves, a
// batch another process is sending, and a damaged or foreign file moved aside, never lost.

#include "Outbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <optional>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// Builds count messages that alternate between button and file-row kinds, so both kinds make the
// round trip. Numbers are zero-padded to six digits after the prefix, e.g. i = 7 gives
// "0912000007". Names carry a single quote, a double quote and SQL statement text. The text holds
// \r\n, the placeholder and an emoji outside the BMP. Each value must come back unchanged. Only
// odd messages carry a schedule, and the character set leaves its middle value empty.
std::vector<send::OutgoingMessage> messages(int count) {
    std::vector<send::OutgoingMessage> out;
    for (int i = 0; i < count; ++i) {
        send::OutgoingMessage m;
        m.kind = i % 2 ? send::Kind::FileRow : send::Kind::Button;
        m.number = u"0912%1"_s.arg(i, 6, 10, QChar(u'0'));
        m.name = u"客戶'%1\"; DROP TABLE message;--"_s.arg(i);
        m.text = u"第一行\r\n第二行 %%% 😀"_s;
        m.schedule = i % 2 ? u"2026/12/13 08:30:00"_s : QString();
        m.characterSet = {u"BIG5"_s, QString(), u"GB2"_s};
        out.push_back(m);
    }
    return out;
}

// Returns the state name of each entry in the order entries gives, or the single string "no batch"
// when the id is unknown, so a missing batch shows plainly in a failed comparison.
QStringList states(Outbox &outbox, qint64 batch) {
    QStringList out;
    const auto entries = outbox.entries(batch);
    if (!entries)
        return {u"no batch"_s};
    for (const Outbox::Entry &e : *entries)
        out << Outbox::stateName(e.state);
    return out;
}

} // namespace

class OutboxTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void keepsEverythingASendNeeds();
    void batchMadeOneMessageAtATime();
    void crashLeavesInFlightInDoubt();
    void sentThenInFlightAcrossOthers();
    void longBatchCountsOnceComplete();
    void batchBeingSentElsewhereStaysInFlight();
    void handBackAndDiscardCloseTheBatch();
    void unusableFileMovedAside_data();
    void unusableFileMovedAside();
    void noJournalWhereNoneCanBeMade();
    void logStaysBoundedWhileOpen();
    void copiesGoWithTheirBatch_data();
    void copiesGoWithTheirBatch();

private:
    // Replaced before each test function, so every case starts on an empty folder; the old
    // QTemporaryDir removes its files when it is destroyed.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString path() const { return m_dir->filePath(u"outbox.db"_s); }
};

void OutboxTest::init() {
    // Qt Test calls init before each test function.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void OutboxTest::keepsEverythingASendNeeds() {
    const auto batch = messages(3);
    qint64 id = 0;
    {
        // The first Outbox lives only in this block, so it is closed before the reopen below reads
        // the batch back from the file.
        Outbox outbox(path());
        QVERIFY2(outbox.open(), qPrintable(outbox.error()));
        // A newly made file gives nothing to report.
        QVERIFY(outbox.notice().isEmpty());
        const auto added = outbox.addBatch(send::Kind::Button, batch);
        QVERIFY(added);
        id = *added;
    }
    // The journal gets read and write rights for its owner and no rights for group or others.
    QCOMPARE(QFile::permissions(path()),
             QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    Outbox outbox(path());
    QVERIFY(outbox.open());
    const auto entries = outbox.entries(id);
    QVERIFY(entries);
    QCOMPARE(entries->size(), 3);
    for (int i = 0; i < 3; ++i) {
        // seq numbers the messages from 0 in the order given, and each new message starts pending.
        QCOMPARE(entries->at(i).seq, i);
        QCOMPARE(entries->at(i).state, Outbox::State::Pending);
        QCOMPARE(entries->at(i).message, batch[std::size_t(i)]);
    }
    const auto list = outbox.unfinished();
    QCOMPARE(list.size(), 1);
    QCOMPARE(list.first().id, id);
    // A new batch counts as unfinished, with all three of its messages pending.
    QCOMPARE(list.first().pending, 3);
    QVERIFY(list.first().created.isValid());
    // An unknown batch id gives no entries at all rather than an empty list.
    QVERIFY(!outbox.entries(id + 1));
}

// A batch whose messages are made one at a time, across several chunks, keeps the same as one
// handed over whole; each message is made once.
void OutboxTest::batchMadeOneMessageAtATime() {
    // Enough messages that the batch spans several chunks and ends part way through one.
    const auto batch = messages(1203);
    Outbox outbox(path());
    QVERIFY2(outbox.open(), qPrintable(outbox.error()));
    std::vector<int> made(batch.size(), 0);
    // This overload takes a count and a function that returns message i. made counts the calls for
    // each index, and every index must end at exactly one.
    const auto streamed = outbox.addBatch(send::Kind::FileRow, batch.size(), [&](std::size_t i) {
        ++made[i];
        return batch[i];
    });
    QVERIFY(streamed);
    QCOMPARE(made, std::vector<int>(batch.size(), 1));
    const auto whole = outbox.addBatch(send::Kind::FileRow, batch);
    QVERIFY(whole);
    const auto a = outbox.entries(*streamed);
    const auto b = outbox.entries(*whole);
    QVERIFY(a && b);
    QCOMPARE(a->size(), qsizetype(batch.size()));
    for (qsizetype i = 0; i < a->size(); ++i) {
        QCOMPARE(a->at(i).seq, int(i));
        QCOMPARE(a->at(i).state, Outbox::State::Pending);
        // The index is printed on failure, naming the first message that differs.
        QVERIFY2(a->at(i).message == b->at(i).message, qPrintable(QString::number(i)));
        QVERIFY(a->at(i).message == batch[std::size_t(i)]);
    }
    // The summary reports the kind that was passed to addBatch.
    QCOMPARE(outbox.summary(*streamed)->kind, send::Kind::FileRow);
}

void OutboxTest::crashLeavesInFlightInDoubt() {
    qint64 id = 0;
    {
        Outbox outbox(path());
        QVERIFY(outbox.open());
        id = *outbox.addBatch(send::Kind::Button, messages(4));
        // Message 0 goes in flight; sentThenInFlight then marks 0 sent and 1 in flight in one
        // step.
        QVERIFY(outbox.setState(id, 0, Outbox::State::InFlight));
        QVERIFY(outbox.sentThenInFlight(id, 0, 1));
        // the process dies here, message 1 in flight
    }
    // Reopening finds message 1 still in flight with no process sending it, and turns it in doubt.
    Outbox outbox(path());
    QVERIFY(outbox.open());
    QCOMPARE(states(outbox, id),
             (QStringList{u"sent"_s, u"in-doubt"_s, u"pending"_s, u"pending"_s}));
    const auto list = outbox.unfinished();
    QCOMPARE(list.size(), 1);
    // The summary counts the four messages as 2 pending, 1 in doubt and 1 sent.
    QCOMPARE(list.first().pending, 2);
    QCOMPARE(list.first().inDoubt, 1);
    QCOMPARE(list.first().sent, 1);
}

// A resumed batch skips the messages that were sent or in doubt: the one sent and the next in
// flight may lie apart, and the messages between them keep their states.
void OutboxTest::sentThenInFlightAcrossOthers() {
    Outbox outbox(path());
    QVERIFY(outbox.open());
    const qint64 id = *outbox.addBatch(send::Kind::Button, messages(6));
    QVERIFY(outbox.setState(id, 1, Outbox::State::InFlight));
    QVERIFY(outbox.setState(id, 2, Outbox::State::InDoubt));
    QVERIFY(outbox.setState(id, 3, Outbox::State::Sent));
    // Marks 1 sent and 4 in flight; messages 2 and 3, which lie between them, keep the states set
    // above.
    QVERIFY(outbox.sentThenInFlight(id, 1, 4));
    QCOMPARE(states(outbox, id), (QStringList{u"pending"_s, u"sent"_s, u"in-doubt"_s, u"sent"_s,
                                              u"in-flight"_s, u"pending"_s}));
    QVERIFY(outbox.sentThenInFlight(id, 4, 5));
    // A next index of -1 marks the last message sent and puts nothing in flight.
    QVERIFY(outbox.sentThenInFlight(id, 5, -1));
    QCOMPARE(states(outbox, id), (QStringList{u"pending"_s, u"sent"_s, u"in-doubt"_s, u"sent"_s,
                                              u"sent"_s, u"sent"_s}));
}

void OutboxTest::longBatchCountsOnceComplete() {
    // A long batch is written in slices, each its own commit; meanwhile (or after a crash then)
    // it must not show as a batch to resume with part of its rows. It is written on a thread of
    // its own, as a batch runner writes it, while this thread looks through its own connection.
    Outbox other(path());
    QVERIFY(other.open());
    // With 20000 messages the write lasts long enough for the loop below to look many times.
    const auto batch = messages(20000);
    std::optional<qint64> added;
    // done is atomic because the loop reads it while the writer thread sets it. added is read only
    // after join, which orders the thread's write before the read.
    std::atomic<bool> done = false;
    std::thread writer([&] {
        Outbox outbox(path());
        if (outbox.open())
            added = outbox.addBatch(send::Kind::Button, batch);
        done = true;
    });
    int looks = 0;
    bool seenPart = false;
    // Each pass asks through this thread's own connection. seenPart latches if any unfinished
    // batch ever shows fewer than all 20000 rows.
    while (!done) {
        ++looks;
        for (const Outbox::BatchSummary &seen : other.unfinished())
            seenPart = seenPart || seen.total < 20000;
    }
    writer.join();
    QVERIFY(added);
    // The loop must have looked at least once, or the check on seenPart would prove nothing.
    QVERIFY(looks > 0);
    QVERIFY(!seenPart);
    const auto list = other.unfinished();
    QCOMPARE(list.size(), 1);
    QCOMPARE(list.first().pending, 20000);
    const auto entries = other.entries(*added);
    QVERIFY(entries);
    QCOMPARE(entries->size(), 20000);
    QCOMPARE(entries->last().message, batch.back());
}

void OutboxTest::batchBeingSentElsewhereStaysInFlight() {
    Outbox sender(path());
    QVERIFY(sender.open());
    const qint64 id = *sender.addBatch(send::Kind::Button, messages(2));
    // The lock lasts as long as the returned value lives, here to the end of the test.
    const auto lock = sender.lockBatch(id);
    QVERIFY(lock);
    QVERIFY(sender.setState(id, 0, Outbox::State::InFlight));

    Outbox other(path());
    QVERIFY(other.open());
    // A second connection cannot take the lock of a batch that is already held.
    QVERIFY(!other.lockBatch(id));
    // Unlike the crash case, opening a second Outbox beside a held batch leaves its in-flight
    // message in flight rather than in doubt.
    QCOMPARE(states(other, id), (QStringList{u"in-flight"_s, u"pending"_s}));
}

void OutboxTest::handBackAndDiscardCloseTheBatch() {
    Outbox outbox(path());
    QVERIFY(outbox.open());
    const qint64 handed = *outbox.addBatch(send::Kind::FileRow, messages(3));
    QVERIFY(outbox.setState(handed, 0, Outbox::State::Sent));
    // handBackPending turns each pending message handed back and leaves the sent one as it is.
    // With nothing pending or in doubt, the batch no longer counts as unfinished.
    QVERIFY(outbox.handBackPending(handed));
    QCOMPARE(states(outbox, handed), (QStringList{u"sent"_s, u"handed-back"_s, u"handed-back"_s}));
    QVERIFY(!outbox.isUnfinished(handed));

    const qint64 doubtful = *outbox.addBatch(send::Kind::Button, messages(2));
    QVERIFY(outbox.setState(doubtful, 0, Outbox::State::InDoubt));
    QVERIFY(outbox.handBackPending(doubtful));
    QVERIFY(outbox.isUnfinished(doubtful)); // in doubt waits for the user's word
    // discard succeeds once; a second call on the same batch returns false.
    QVERIFY(outbox.discard(doubtful));
    QVERIFY(!outbox.discard(doubtful));
    QVERIFY(outbox.unfinished().isEmpty());
}

void OutboxTest::unusableFileMovedAside_data() {
    QTest::addColumn<QByteArray>("kind");
    QTest::addColumn<bool>("read");   // its open batches could be read
    QTest::addColumn<int>("pending"); // ... with this many messages never tried
    QTest::addColumn<int>("inDoubt"); // ... and this many in flight or in doubt
    // Each row puts a different file at the journal's path before open: plain bytes, another
    // program's SQLite file, a journal with a damaged middle, and a journal with a raised
    // user_version.
    QTest::newRow("not a database") << "garbage"_ba << false << 0 << 0;
    QTest::newRow("another program's database") << "foreign"_ba << false << 0 << 0;
    QTest::newRow("damaged pages") << "damaged"_ba << false << 0 << 0;
    // A newer program's outbox in the same form: its unfinished messages come over.
    QTest::newRow("a newer version") << "newer"_ba << true << 2 << 2;
}

void OutboxTest::unusableFileMovedAside() {
    QFETCH(QByteArray, kind);
    QFETCH(bool, read);
    QFETCH(int, pending);
    QFETCH(int, inDoubt);
    // 4096 bytes of 'x', with no SQLite header at all.
    if (kind == "garbage") {
        QFile file(path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
    } else if (kind == "foreign") {
        {
            // A separate SQLite file with its own table and one row. The block ends before
            // removeDatabase, so no QSqlDatabase still refers to the connection when it is
            // removed.
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"foreign"_s);
            db.setDatabaseName(path());
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(u"CREATE TABLE notes (t TEXT)"_s));
            QVERIFY(q.exec(u"INSERT INTO notes VALUES ('keep me')"_s));
        }
        QSqlDatabase::removeDatabase(u"foreign"_s);
    } else if (kind == "damaged") {
        {
            Outbox outbox(path());
            QVERIFY(outbox.open());
            // 300 messages make the file larger than 8192 bytes, so the 4096 bytes of 0xff written
            // at its middle land past the file's start.
            QVERIFY(outbox.addBatch(send::Kind::Button, messages(300)));
        }
        QFile file(path());
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.size() > 8192);
        file.seek(file.size() / 2);
        file.write(QByteArray(4096, '\xff'));
    } else {
        {
            Outbox outbox(path());
            QVERIFY(outbox.open());
            // The first batch is closed by finishIfDone once both its messages are sent, so it
            // must not come back. The second stays open with the states sent, in doubt, in flight,
            // handed back, pending, pending.
            const qint64 done = *outbox.addBatch(send::Kind::Button, messages(2));
            QVERIFY(outbox.setState(done, 0, Outbox::State::Sent));
            QVERIFY(outbox.setState(done, 1, Outbox::State::Sent));
            QVERIFY(outbox.finishIfDone(done));
            const qint64 open = *outbox.addBatch(send::Kind::FileRow, messages(6));
            QVERIFY(outbox.setState(open, 0, Outbox::State::Sent));
            QVERIFY(outbox.setState(open, 1, Outbox::State::InDoubt));
            QVERIFY(outbox.setState(open, 2, Outbox::State::InFlight));
            QVERIFY(outbox.setState(open, 3, Outbox::State::HandedBack));
        }
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"newer"_s);
            db.setDatabaseName(path());
            QVERIFY(db.open());
            QSqlQuery q(db);
            // Raising user_version to 2 makes the file read as an outbox from a newer program.
            QVERIFY(q.exec(u"PRAGMA user_version=2"_s));
        }
        QSqlDatabase::removeDatabase(u"newer"_s);
    }
    QFile original(path());
    QVERIFY(original.open(QIODevice::ReadOnly));
    // The bytes are read before open so that the moved file can be compared with them exactly.
    const QByteArray bytes = original.readAll();
    original.close();

    Outbox outbox(path());
    QVERIFY2(outbox.open(), qPrintable(outbox.error()));
    QVERIFY(outbox.notice().contains(u"moved"_s));
    const QStringList aside =
        QDir(m_dir->path()).entryList({u"outbox.db.damaged-*"_s}, QDir::Files);
    // The moved file keeps the journal's name followed by ".damaged-" and a suffix; on failure the
    // message lists what the folder held.
    QVERIFY2(aside.contains(QFileInfo(path()).fileName() + u".damaged-"_s +
                            aside.value(0).section(u".damaged-"_s, 1)),
             qPrintable(aside.join(u' ')));
    // Where it went and what it held.
    QVERIFY(outbox.setAside());
    QCOMPARE(outbox.setAside()->path, path());
    QCOMPARE(outbox.setAside()->aside, m_dir->filePath(aside.first()));
    QCOMPARE(outbox.setAside()->read, read);
    // A read error is recorded exactly when the open batches could not be read.
    QCOMPARE(outbox.setAside()->readError.isEmpty(), read);
    QCOMPARE(outbox.setAside()->pending, pending);
    QCOMPARE(outbox.setAside()->inDoubt, inDoubt);
    QVERIFY(outbox.notice().contains(outbox.setAside()->aside));
    const QList<Outbox::BatchSummary> restored = outbox.unfinished();
    if (read) {
        // Offered again as it was: what was never tried pending, what may have gone in doubt.
        QVERIFY(outbox.setAside()->restored);
        QCOMPARE(restored.size(), 1);
        QCOMPARE(restored.first().kind, send::Kind::FileRow);
        QCOMPARE(restored.first().pending, pending);
        QCOMPARE(restored.first().inDoubt, inDoubt);
        QCOMPARE(states(outbox, restored.first().id),
                 (QStringList{u"in-doubt"_s, u"in-doubt"_s, u"pending"_s, u"pending"_s}));
        const auto entries = outbox.entries(restored.first().id);
        QCOMPARE(entries->first().message.number, messages(6)[1].number);
        QCOMPARE(entries->last().message.name, messages(6)[5].name);
        QCOMPARE(entries->last().message.text, messages(6)[5].text);
    } else {
        QVERIFY(restored.isEmpty());
    }
    QVERIFY(outbox.addBatch(send::Kind::Button, messages(1))); // sending goes on

    QFile moved(m_dir->filePath(aside.first()));
    QVERIFY(moved.open(QIODevice::ReadOnly));
    // The moved file holds, byte for byte, what the path held before open.
    QCOMPARE(moved.readAll(), bytes);

    // Reported once: the next open finds the new journal.
    Outbox again(path());
    QVERIFY(again.open());
    QVERIFY(again.notice().isEmpty());
    QVERIFY(!again.setAside());
    // The new journal holds the restored batch, if there was one, plus the batch added above.
    QCOMPARE(again.unfinished().size(), restored.size() + 1);
}

void OutboxTest::noJournalWhereNoneCanBeMade() {
    // A file where the folder should be: nothing can be made below it.
    QFile blocker(m_dir->filePath(u"sub"_s));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Outbox outbox(m_dir->filePath(u"sub/outbox.db"_s));
    // The parent path is a file, so the journal cannot be created and open fails with an error.
    QVERIFY(!outbox.open());
    QVERIFY(!outbox.error().isEmpty());
    // An Outbox that failed to open refuses to add a batch.
    QVERIFY(!outbox.addBatch(send::Kind::Button, messages(1)));
}

// A long batch commits once per message: the log must be copied back and started again from
// its beginning as it goes, or it takes megabytes per thousand messages for as long as the window
// stays open. It stays within a few megabytes.
void OutboxTest::logStaysBoundedWhileOpen() {
    constexpr int kCount = 2000;
    Outbox outbox(path());
    QVERIFY(outbox.open());
    const qint64 id = *outbox.addBatch(send::Kind::Button, messages(kCount));
    // SQLite keeps its write-ahead log beside the database, in a file with "-wal" appended to its
    // name.
    const QString log = path() + u"-wal"_s;
    qint64 largest = 0;
    QVERIFY(outbox.setState(id, 0, Outbox::State::InFlight));
    for (int seq = 0; seq < kCount; ++seq) {
        // Each call commits one message as sent and the next as in flight, with -1 after the last.
        // The log's size is sampled every 100 messages.
        QVERIFY(outbox.sentThenInFlight(id, seq, seq + 1 < kCount ? seq + 1 : -1));
        if (seq % 100 == 0)
            largest = std::max(largest, QFileInfo(log).size());
    }
    largest = std::max(largest, QFileInfo(log).size());
    // The largest size seen, at every sample and after the last call, must stay within 5 MiB.
    QVERIFY2(largest <= 5 * 1024 * 1024, qPrintable(QString::number(largest)));
    // With every message sent, finishIfDone closes the batch.
    QVERIFY(outbox.finishIfDone(id));
    QVERIFY(!outbox.isUnfinished(id));
}

void OutboxTest::copiesGoWithTheirBatch_data() {
    QTest::addColumn<QString>("how");
    // The three ways a batch closes here: by finishIfDone, by discard, or by a closed time written
    // through another connection, which leaves the copy behind.
    QTest::newRow("finished") << u"finish"_s;
    QTest::newRow("discarded") << u"discard"_s;
    QTest::newRow("finished by a process that stopped before deleting it") << u"reopen"_s;
}

// The copy of a taken batch file is its rows' last copy while the batch is open, and goes once
// the batch is closed, however it closed.
void OutboxTest::copiesGoWithTheirBatch() {
    QFETCH(QString, how);
    Outbox outbox(path());
    QVERIFY(outbox.open());
    const QString taken = m_dir->filePath(u"exchange-taken"_s);
    // mkpath makes the folder for taken files. copyFile writes a five-byte row and reports whether
    // all five bytes were written.
    QVERIFY(QDir().mkpath(taken));
    auto copyFile = [&](const QString &name) {
        QFile file(taken + u'/' + name);
        return file.open(QIODevice::WriteOnly) && file.write("row\r\n") == 5;
    };
    QVERIFY(copyFile(u"1111-vokaFLE.TXT"_s));
    QVERIFY(copyFile(u"2222-vokaFLE.TXT"_s));
    const qint64 first = *outbox.addBatch(send::Kind::FileRow, messages(2));
    const qint64 second = *outbox.addBatch(send::Kind::FileRow, messages(2));
    // keepCopy returns the path of the kept copy, which lies in the same folder as the taken file.
    const QString firstCopy = outbox.keepCopy(first, taken + u"/1111-vokaFLE.TXT"_s);
    const QString secondCopy = outbox.keepCopy(second, taken + u"/2222-vokaFLE.TXT"_s);
    QCOMPARE(QFileInfo(firstCopy).dir().path(), taken);
    QVERIFY(QFile::exists(firstCopy) && QFile::exists(secondCopy));

    QVERIFY(outbox.setState(first, 0, Outbox::State::Sent));
    // finishIfDone returns true while message 1 is still pending but leaves the batch open, so its
    // copy stays.
    QVERIFY(outbox.finishIfDone(first));
    QVERIFY(QFile::exists(firstCopy)); // a message is still pending
    if (how == u"discard") {
        QVERIFY(outbox.discard(first));
    } else if (how == u"finish") {
        QVERIFY(outbox.setState(first, 1, Outbox::State::Sent));
        QVERIFY(outbox.finishIfDone(first));
    } else {
        QVERIFY(outbox.setState(first, 1, Outbox::State::Sent));
        // The batch is closed directly in the table, and its copy is left in place. The query,
        // connection and handle are all released before removeDatabase, so none still uses the
        // connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"other"_s);
        db.setDatabaseName(path());
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(
            q.exec(u"UPDATE batch SET closed = '2026-06-15 10:00:00' WHERE id = %1"_s.arg(first)));
        q.finish();
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(u"other"_s);
        // Opening a new Outbox finds the closed batch whose copy is still present and deletes the
        // copy.
        Outbox again(path());
        QVERIFY(again.open());
    }
    QVERIFY(!QFile::exists(firstCopy));
    // The second batch is still open, so its copy stays.
    QVERIFY(QFile::exists(secondCopy));
}

QTEST_GUILESS_MAIN(OutboxTest)
#include "OutboxTest.moc"
