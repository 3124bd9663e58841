// The outbox journal on a real SQLite file: what a batch keeps, the states a crash leaves, a
// batch another process is sending, and a damaged or foreign file moved aside, never lost.

#include "Outbox.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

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

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString path() const { return m_dir->filePath(u"outbox.db"_s); }
};

void OutboxTest::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void OutboxTest::keepsEverythingASendNeeds() {
    const auto batch = messages(3);
    qint64 id = 0;
    {
        Outbox outbox(path());
        QVERIFY2(outbox.open(), qPrintable(outbox.error()));
        QVERIFY(outbox.notice().isEmpty());
        const auto added = outbox.addBatch(send::Kind::Button, batch);
        QVERIFY(added);
        id = *added;
    }
    QCOMPARE(QFile::permissions(path()),
             QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    Outbox outbox(path());
    QVERIFY(outbox.open());
    const auto entries = outbox.entries(id);
    QVERIFY(entries);
    QCOMPARE(entries->size(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(entries->at(i).seq, i);
        QCOMPARE(entries->at(i).state, Outbox::State::Pending);
        QCOMPARE(entries->at(i).message, batch[std::size_t(i)]);
    }
    const auto list = outbox.unfinished();
    QCOMPARE(list.size(), 1);
    QCOMPARE(list.first().id, id);
    QCOMPARE(list.first().pending, 3);
    QVERIFY(list.first().created.isValid());
    QVERIFY(!outbox.entries(id + 1));
}

// A batch whose messages are made one at a time, across several chunks, keeps the same as one
// handed over whole; each message is made once.
void OutboxTest::batchMadeOneMessageAtATime() {
    const auto batch = messages(1203);
    Outbox outbox(path());
    QVERIFY2(outbox.open(), qPrintable(outbox.error()));
    std::vector<int> made(batch.size(), 0);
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
        QVERIFY2(a->at(i).message == b->at(i).message, qPrintable(QString::number(i)));
        QVERIFY(a->at(i).message == batch[std::size_t(i)]);
    }
    QCOMPARE(outbox.summary(*streamed)->kind, send::Kind::FileRow);
}

void OutboxTest::crashLeavesInFlightInDoubt() {
    qint64 id = 0;
    {
        Outbox outbox(path());
        QVERIFY(outbox.open());
        id = *outbox.addBatch(send::Kind::Button, messages(4));
        QVERIFY(outbox.setState(id, 0, Outbox::State::InFlight));
        QVERIFY(outbox.sentThenInFlight(id, 0, 1));
        // the process dies here, message 1 in flight
    }
    Outbox outbox(path());
    QVERIFY(outbox.open());
    QCOMPARE(states(outbox, id),
             (QStringList{u"sent"_s, u"in-doubt"_s, u"pending"_s, u"pending"_s}));
    const auto list = outbox.unfinished();
    QCOMPARE(list.size(), 1);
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
    QVERIFY(outbox.sentThenInFlight(id, 1, 4));
    QCOMPARE(states(outbox, id), (QStringList{u"pending"_s, u"sent"_s, u"in-doubt"_s, u"sent"_s,
                                              u"in-flight"_s, u"pending"_s}));
    QVERIFY(outbox.sentThenInFlight(id, 4, 5));
    QVERIFY(outbox.sentThenInFlight(id, 5, -1));
    QCOMPARE(states(outbox, id), (QStringList{u"pending"_s, u"sent"_s, u"in-doubt"_s, u"sent"_s,
                                              u"sent"_s, u"sent"_s}));
}

void OutboxTest::longBatchCountsOnceComplete() {
    // A long batch is written in slices with the event loop running between them; meanwhile
    // (or after a crash then) it must not show as a batch to resume with part of its rows.
    Outbox outbox(path());
    QVERIFY(outbox.open());
    const auto batch = messages(20000);
    int looks = 0;
    bool seenPart = false;
    QTimer look;
    look.setInterval(0);
    connect(&look, &QTimer::timeout, this, [&] {
        ++looks;
        Outbox other(path());
        if (other.open() && !other.unfinished().isEmpty())
            seenPart = true;
    });
    look.start();
    const auto added = outbox.addBatch(send::Kind::Button, batch);
    look.stop();
    QVERIFY(added);
    // Twenty thousand rows take longer than a slice on any machine.
    QVERIFY(looks > 0);
    QVERIFY(!seenPart);
    const auto list = outbox.unfinished();
    QCOMPARE(list.size(), 1);
    QCOMPARE(list.first().pending, 20000);
    const auto entries = outbox.entries(*added);
    QVERIFY(entries);
    QCOMPARE(entries->size(), 20000);
    QCOMPARE(entries->last().message, batch.back());
}

void OutboxTest::batchBeingSentElsewhereStaysInFlight() {
    Outbox sender(path());
    QVERIFY(sender.open());
    const qint64 id = *sender.addBatch(send::Kind::Button, messages(2));
    const auto lock = sender.lockBatch(id);
    QVERIFY(lock);
    QVERIFY(sender.setState(id, 0, Outbox::State::InFlight));

    Outbox other(path());
    QVERIFY(other.open());
    QVERIFY(!other.lockBatch(id));
    QCOMPARE(states(other, id), (QStringList{u"in-flight"_s, u"pending"_s}));
}

void OutboxTest::handBackAndDiscardCloseTheBatch() {
    Outbox outbox(path());
    QVERIFY(outbox.open());
    const qint64 handed = *outbox.addBatch(send::Kind::FileRow, messages(3));
    QVERIFY(outbox.setState(handed, 0, Outbox::State::Sent));
    QVERIFY(outbox.handBackPending(handed));
    QCOMPARE(states(outbox, handed), (QStringList{u"sent"_s, u"handed-back"_s, u"handed-back"_s}));
    QVERIFY(!outbox.isUnfinished(handed));

    const qint64 doubtful = *outbox.addBatch(send::Kind::Button, messages(2));
    QVERIFY(outbox.setState(doubtful, 0, Outbox::State::InDoubt));
    QVERIFY(outbox.handBackPending(doubtful));
    QVERIFY(outbox.isUnfinished(doubtful)); // in doubt waits for the user's word
    QVERIFY(outbox.discard(doubtful));
    QVERIFY(!outbox.discard(doubtful));
    QVERIFY(outbox.unfinished().isEmpty());
}

void OutboxTest::unusableFileMovedAside_data() {
    QTest::addColumn<QByteArray>("kind");
    QTest::newRow("not a database") << "garbage"_ba;
    QTest::newRow("another program's database") << "foreign"_ba;
    QTest::newRow("damaged pages") << "damaged"_ba;
}

void OutboxTest::unusableFileMovedAside() {
    QFETCH(QByteArray, kind);
    if (kind == "garbage") {
        QFile file(path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
    } else if (kind == "foreign") {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"foreign"_s);
            db.setDatabaseName(path());
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(u"CREATE TABLE notes (t TEXT)"_s));
            QVERIFY(q.exec(u"INSERT INTO notes VALUES ('keep me')"_s));
        }
        QSqlDatabase::removeDatabase(u"foreign"_s);
    } else {
        {
            Outbox outbox(path());
            QVERIFY(outbox.open());
            QVERIFY(outbox.addBatch(send::Kind::Button, messages(300)));
        }
        QFile file(path());
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.size() > 8192);
        file.seek(file.size() / 2);
        file.write(QByteArray(4096, '\xff'));
    }
    QFile original(path());
    QVERIFY(original.open(QIODevice::ReadOnly));
    const QByteArray bytes = original.readAll();
    original.close();

    Outbox outbox(path());
    QVERIFY2(outbox.open(), qPrintable(outbox.error()));
    QVERIFY(outbox.notice().contains(u"moved"_s));
    QVERIFY(outbox.unfinished().isEmpty());
    QVERIFY(outbox.addBatch(send::Kind::Button, messages(1))); // sending goes on

    const QStringList aside =
        QDir(m_dir->path()).entryList({u"outbox.db.damaged-*"_s}, QDir::Files);
    QVERIFY2(aside.contains(QFileInfo(path()).fileName() + u".damaged-"_s +
                            aside.value(0).section(u".damaged-"_s, 1)),
             qPrintable(aside.join(u' ')));
    QFile moved(m_dir->filePath(aside.first()));
    QVERIFY(moved.open(QIODevice::ReadOnly));
    QCOMPARE(moved.readAll(), bytes);

    // Reported once: the next open finds the new journal.
    Outbox again(path());
    QVERIFY(again.open());
    QVERIFY(again.notice().isEmpty());
    QCOMPARE(again.unfinished().size(), 1);
}

void OutboxTest::noJournalWhereNoneCanBeMade() {
    // A file where the folder should be: nothing can be made below it.
    QFile blocker(m_dir->filePath(u"sub"_s));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Outbox outbox(m_dir->filePath(u"sub/outbox.db"_s));
    QVERIFY(!outbox.open());
    QVERIFY(!outbox.error().isEmpty());
    QVERIFY(!outbox.addBatch(send::Kind::Button, messages(1)));
}

QTEST_GUILESS_MAIN(OutboxTest)
#include "OutboxTest.moc"
