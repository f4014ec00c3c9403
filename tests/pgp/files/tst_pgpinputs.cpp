// The pgp command's readers of outside input, on tables: the framing check of the public
// keyring, GnuPG's word on a keyring it could not write, the settings file, the temporary file
// beside a target and its leftovers, and the text shown on the terminal.
//
// The tables are literals; this file lets char literals become QStrings.
#undef QT_NO_CAST_FROM_ASCII
#include "pgp/files/beside.h"
#include "pgp/files/config.h"
#include "pgp/files/keyring.h"
#include "pgp/rules/reasons.h"
#include "pgp/terminal/console.h"
#include "pgp/terminal/terminaltext.h"

#include <gpgme.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace pgpcmd;

namespace {

// One new-format packet: tag, then a one-byte length (bodies under 192 bytes).
QByteArray packet(int tag, const QByteArray &body)
{
    // Bit 7 marks a packet and bit 6 the new format, so tag 6 becomes 0xC6 and tag 13 0xCD.
    // packet(6, 40 bytes) is C6 28 and the body, 42 bytes in all. From 192 up the length byte
    // would mean a longer length form, so longer bodies are spelled out by hand in the tables.
    return QByteArray(1, char(0xC0 | tag)) + char(body.size()) + body;
}

// A process ID no process has here.
pid_t goneProcess()
{
    // The search starts high and counts down to the first free ID. The answer holds for the moment
    // it is given: nothing reserves the ID.
    pid_t pid = 999990;
    // Signal 0 sends nothing and just checks that the process exists. A failure with EPERM still
    // means a live process, of another user, so ESRCH alone ends the loop. errno is looked at
    // after a failed call only, when it is fresh.
    while (::kill(pid, 0) == 0 || errno != ESRCH)
        --pid;
    return pid;
}

} // namespace

// Qt Test runs each slot with a _data partner once per row of that partner's table. QFETCH finds a
// column by its name and type, so a renamed column or changed type must be changed in both. A
// failed QVERIFY or QCOMPARE returns from the slot at once, which is why cleanup here is left to
// destructors and guards where it matters.
class TestPgpInputs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keyringDamage_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("damaged");
        const QByteArray key = packet(6, QByteArray(40, 'k'));
        const QByteArray uid = packet(13, "Ana <a@x>");
        const QByteArray sig = packet(2, QByteArray(60, 's'));
        // 42 + 11 + 62 = 115 bytes: the cuts below are measured against this.
        const QByteArray ring = key + uid + sig;
        QTest::newRow("new, empty keyring") << QByteArray() << false;
        QTest::newRow("one key") << ring << false;
        QTest::newRow("two keys") << ring + ring << false;
        // 0x99 is binary 10 0110 01: old format, tag 6, two-byte length, here 3. The literal is
        // split because "abc" would be read as more hex digits of \x03, and the size is given
        // because the bytes hold a NUL.
        QTest::newRow("old-format key, two-byte length") << QByteArray("\x99\x00\x03"
                                                                       "abc",
                                                                       6) +
                                                                uid
                                                         << false;
        // A first length byte from 192 to 223 starts the two-byte form: (0xC0 - 192) * 256 + 0x00
        // + 192 = 192, the smallest length it can hold and just the size of the body.
        QTest::newRow("new-format two-byte length")
            << QByteArray("\xC6\xC0\x00", 3) + QByteArray(192, 'k') << false;
        // 0xFF announces a four-byte big-endian length, here 2, for the body "ab".
        QTest::newRow("new-format five-byte length") << QByteArray("\xC6\xFF\x00\x00\x00\x02"
                                                                   "ab",
                                                                   8)
                                                     << false;
        QTest::newRow("cut in a body") << ring.left(ring.size() - 1) << true;
        // The first 42 of these 50 bytes are the whole key packet; the other 8 are the start of
        // the 11-byte user ID, so the cut falls there.
        QTest::newRow("cut in the second key") << ring + ring.left(50) << true;
        // The header promises a two-byte length and the data ends after its first byte.
        QTest::newRow("cut in a header") << ring + QByteArray("\x99\x01", 2) << true;
        // A packet header has its top bit set, so a zero byte can't begin one. The same holds for
        // the "p" (0x70) that begins the text row below.
        QTest::newRow("zero-filled") << QByteArray(4096, '\0') << true;
        QTest::newRow("zeros after the keys") << ring + QByteArray(100, '\0') << true;
        QTest::newRow("text") << QByteArray("pub  1024/0DBF906D\r\n") << true;
        // Both packets are well framed; it is their order that is wrong, as a user ID must follow
        // a key.
        QTest::newRow("begins with a user ID") << uid + key << true;
        // What gpg leaves once every key is removed: its ring-trust packets ("gpg" and a flag).
        const QByteArray trust = QByteArray("\xb0\x06\x00\x00gpg\x00", 8);
        // 0xB0 is binary 10 1100 00: old format, tag 12, one-byte length, here 6. A ring with
        // nothing but these packets counts as whole, though it holds no key.
        QTest::newRow("every key removed") << trust + QByteArray("\xb0\x06\x00\x03gpg\x00", 8) << false;
        QTest::newRow("ring trust, then a key") << trust + ring << false;
        // Ring trust is passed over without standing in for a key: what comes after it must still
        // begin with one.
        QTest::newRow("ring trust, then a user ID") << trust + uid + key << true;
        // The length is 0x7FFFFFFF, 2147483647 bytes, with no body at all. It must be held against
        // the bytes left without the sum overflowing.
        QTest::newRow("length past the end") << QByteArray("\xC6\xFF\x7F\xFF\xFF\xFF", 6) << true;
    }

    void keyringDamage()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, damaged);
        // The name is qualified because inside the class the plain one means this slot. A value is
        // the description of the damage; no value means the framing holds.
        const std::optional<QString> damage = pgpcmd::keyringDamage(bytes);
        QCOMPARE(damage.has_value(), damaged);
        if (damage)
            QVERIFY(!damage->isEmpty());
    }

    void keyringWriteFailure_data()
    {
        QTest::addColumn<QByteArray>("diagnostics");
        QTest::addColumn<QString>("cause");
        // The common system errors come in the words of our other reasons.
        const auto ours = [](gpg_err_code_t code) {
            // The expected text is asked of reasonText, not written out, so a new wording there
            // needs no change in this table.
            return pgpcmd::reasonText(GpgME::Error(gpg_error(code)));
        };
        QTest::newRow("disk full")
            << QByteArray("gpg: key 1234: public key \"B <b@x>\" imported\n"
                          "gpg: error writing keyring '/h/pubring.pgp': No space left on device\n")
            << ours(GPG_ERR_ENOSPC);
        QTest::newRow("new keyring not renamed into place")
            << QByteArray("gpg: renaming '/h/pubring.pgp.tmp' to '/h/pubring.pgp' failed: Permission denied\n"
                          "gpg: deleting keyblock failed: Permission denied\n")
            << ours(GPG_ERR_EACCES);
        QTest::newRow("removal not written")
            << QByteArray("gpg: 0123ABCD: delete key failed: Input/output error\n") << ours(GPG_ERR_EIO);
        // A system error outside the common ones is passed on in GnuPG's own words.
        QTest::newRow("temporary file")
            << QByteArray("gpg: can't create '/h/pubring.pgp.tmp': Is a directory\n"
                          "gpg: error writing keyring '/h/pubring.pgp': Is a directory\n")
            << "Is a directory";
        QTest::newRow("trust database not written")
            << QByteArray("gpg: trustdb rec 31: write failed (n=-1): Input/output error\n"
                          "gpg: Fatal: /h/trustdb.gpg: failed to append a record: Input/output error\n")
            << ours(GPG_ERR_EIO);
        // The cause stands in the first line. The "General error" that ends the last line is a
        // consequence and must not be given in its place.
        QTest::newRow("lock not made")
            << QByteArray("gpg: failed to create temporary file '/h/.#lk0x1.host.42': Permission denied\n"
                          "gpg: can't allocate lock for '/h/pubring.pgp'\n"
                          "gpg: key 1234: public key not found: General error\n")
            << ours(GPG_ERR_EACCES);
        // GnuPG complains here, but of the input and not of writing the keyring, so the cause is
        // empty.
        QTest::newRow("no keys in the file") << QByteArray("gpg: no valid OpenPGP data found.\n") << "";
        QTest::newRow("nothing said") << QByteArray() << "";
    }

    void keyringWriteFailure()
    {
        QFETCH(QByteArray, diagnostics);
        QFETCH(QString, cause);
        QCOMPARE(pgpcmd::keyringWriteFailure(diagnostics), cause);
    }

    void keyringReadFailure_data()
    {
        QTest::addColumn<QByteArray>("diagnostics");
        QTest::addColumn<QString>("cause");
        const auto ours = [](gpg_err_code_t code) {
            return pgpcmd::reasonText(GpgME::Error(gpg_error(code)));
        };
        // What gpg 2.2 says, exiting 2, while the listing it gave GPGME was empty or cut.
        QTest::newRow("keyring not opened")
            << QByteArray(
                   "gpg: can't open '/h/pubring.pgp'\ngpg: keydb_search_first failed: Permission denied\n")
            << ours(GPG_ERR_EACCES);
        QTest::newRow("read cut short")
            << QByteArray("gpg: /h/pubring.pgp: read error: Input/output error\n") << ours(GPG_ERR_EIO);
        QTest::newRow("trust database not opened")
            << QByteArray("gpg: Fatal: can't open '/h/trustdb.gpg': Input/output error\n")
            << ours(GPG_ERR_EIO);
        // Without a system error to quote, the answer is a general sentence. It can't be empty,
        // since empty means that nothing went wrong with the reading.
        QTest::newRow("opened, no reason given") << QByteArray("gpg: can't open '/h/pubring.pgp'\n")
                                                 << QString::fromUtf8("o GnuPG não conseguiu ler o chaveiro");
        // Making a new keyring is news and no failure, so a first run on an empty home reports
        // nothing.
        QTest::newRow("a keyring gpg made") << QByteArray("gpg: keybox '/h/pubring.kbx' created\n") << "";
        QTest::newRow("nothing said") << QByteArray() << "";
    }

    void keyringReadFailure()
    {
        QFETCH(QByteArray, diagnostics);
        QFETCH(QString, cause);
        QCOMPARE(pgpcmd::keyringReadFailure(diagnostics), cause);
    }

    void recoverKeyring_data()
    {
        // The home as a failed or killed gpg left it: ring and backup, its unfinished .tmp, and
        // its lock (none, one of a process that is gone, one of a live process: this one).
        QTest::addColumn<bool>("ring");
        QTest::addColumn<QString>("lock");
        // What recoverKeyring returns: true when the backup was copied into the place of the
        // missing ring.
        QTest::addColumn<bool>("putBack");
        QTest::addColumn<bool>("tmpGone");
        QTest::newRow("set aside, no lock") << false << "none" << true << true;
        QTest::newRow("set aside, lock of a killed gpg") << false << "gone" << true << true;
        // A live gpg may be between its two renames, so neither the missing ring nor the .tmp is
        // touched.
        QTest::newRow("set aside, lock of a live gpg") << false << "live" << false << false;
        // Killed with the tool that started it, gpg is a zombie until init reaps it.
        QTest::newRow("set aside, lock of a killed gpg not reaped yet") << false << "zombie" << true << true;
        // A lock whose owner can't be read is treated as held: nothing is put back and nothing
        // removed.
        QTest::newRow("set aside, lock unreadable") << false << "garbled" << false << false;
        // With the ring there, the backup is not used and the result is false, yet the unfinished
        // .tmp is still cleared away.
        QTest::newRow("ring in place") << true << "none" << false << true;
    }

    void recoverKeyring()
    {
        QFETCH(bool, ring);
        QFETCH(QString, lock);
        QFETCH(bool, putBack);
        QFETCH(bool, tmpGone);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("pubring.pgp"));
        const QByteArray keys = packet(6, "chave da Ana") + packet(13, "Ana");
        // Ring, backup and .tmp each get different bytes, so the comparison at the end tells which
        // of them was left in place.
        const QByteArray fresh = packet(6, "chave nova");
        const auto write = [](const QString &name, const QByteArray &bytes) {
            QFile f(name);
            return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
        };
        QVERIFY(write(path + QLatin1Char('~'), keys));
        QVERIFY(write(path + QStringLiteral(".tmp"), keys + packet(6, "meio")));
        if (ring)
            QVERIFY(write(path, fresh));
        pid_t zombie = 0;
        if (lock == QLatin1String("zombie")) {
            zombie = ::fork();
            // _exit ends the child at once, without running exit handlers or flushing output
            // buffers copied from the test process.
            if (zombie == 0)
                ::_exit(0);
            QVERIFY(zombie > 0);
            // Not waited for: it stays a zombie until the end of the test.
            QThread::msleep(100);
        }
        // The guard runs on every return from here on, a failed check included. The test for a
        // positive ID matters: waitpid with 0 would wait for any child of the process group.
        const auto reap = qScopeGuard([zombie] {
            if (zombie > 0)
                ::waitpid(zombie, nullptr, 0);
        });
        if (lock != QLatin1String("none")) {
            const QByteArray pid = lock == QLatin1String("gone")     ? QByteArray::number(goneProcess())
                                   : lock == QLatin1String("live")   ? QByteArray::number(::getpid())
                                   : lock == QLatin1String("zombie") ? QByteArray::number(zombie)
                                                                     : QByteArray("xx");
            // The lock holds the process ID padded to ten columns, then the host name on its own
            // line: 4242 is written as six spaces and "4242".
            QVERIFY(write(path + QStringLiteral(".lock"), pid.rightJustified(10, ' ') + "\nhost\n"));
        }
        QCOMPARE(pgpcmd::recoverKeyring(path), putBack);
        QFile now(path);
        // The ring must exist if it was there before or was put back. In the other rows it must
        // still be missing, not made empty.
        if (ring || putBack) {
            QVERIFY(now.open(QIODevice::ReadOnly));
            QCOMPARE(now.readAll(), ring ? fresh : keys);
        } else {
            QVERIFY(!now.exists());
        }
        QCOMPARE(!QFileInfo::exists(path + QStringLiteral(".tmp")), tmpGone);
        // The backup stays whole: gpg's next write renames the ring over it.
        QFile backup(path + QLatin1Char('~'));
        QVERIFY(backup.open(QIODevice::ReadOnly));
        QCOMPARE(backup.readAll(), keys);
    }

    void leftoverMaker_data()
    {
        QTest::addColumn<QString>("name");
        // 0 stands for a name that gives no maker, as the check below turns a missing value into
        // 0.
        QTest::addColumn<int>("pid");
        QTest::newRow("ours") << ".pgp-tmp-4242-aB3xY9" << 4242;
        QTest::newRow("the old form") << ".pgp-tmp-aB3xY9" << 0;
        QTest::newRow("pid zero") << ".pgp-tmp-0-aB3xY9" << 0;
        // 99999999999 is past 2147483647, the largest 32-bit process ID; cut down to fit, it would
        // name some unrelated process.
        QTest::newRow("pid too big") << ".pgp-tmp-99999999999-aB3xY9" << 0;
        QTest::newRow("a user's file") << ".pgp-tmp-4242-aB3xY9.doc" << 0;
        QTest::newRow("short suffix") << ".pgp-tmp-4242-aB3" << 0;
        QTest::newRow("not hidden") << "pgp-tmp-4242-aB3xY9" << 0;
        // In a regular expression "$" also matches before a final line end, so a name like this
        // one needs a stricter match of the end.
        QTest::newRow("with a line end") << ".pgp-tmp-4242-aB3xY9\n" << 0;
    }

    void leftoverMaker()
    {
        QFETCH(QString, name);
        QFETCH(int, pid);
        const std::optional<pid_t> maker = pgpcmd::leftoverMaker(name);
        QCOMPARE(maker.value_or(0), pid);
    }

    void besideFileReset_data()
    {
        QTest::addColumn<QByteArray>("failed");
        QTest::newRow("the failed attempt wrote nothing") << QByteArray();
        // These 33 bytes are longer than the 5 of "certo", so going back to the start without
        // cutting the file would leave a tail of the old text.
        QTest::newRow("the failed attempt wrote more") << QByteArray("texto de uma tentativa que falhou");
    }

    // Another attempt after a failed one: the target gets only what the last attempt wrote.
    void besideFileReset()
    {
        QFETCH(QByteArray, failed);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        BesideFile out(dir.path());
        QString error;
        QVERIFY2(out.open(&error), qPrintable(error));
        QCOMPARE(::write(out.fd(), failed.constData(), size_t(failed.size())), ssize_t(failed.size()));
        QVERIFY2(out.reset(&error), qPrintable(error));
        const QByteArray last("certo");
        // The write must land at offset 0: a file cut to nothing with its position left at 33
        // would begin with 33 zero bytes.
        QCOMPARE(::write(out.fd(), last.constData(), size_t(last.size())), ssize_t(last.size()));
        const QString target = dir.filePath(QStringLiteral("saida"));
        QVERIFY2(out.commit(target, &error), qPrintable(error));
        QFile written(target);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), last);
        // QDir::Hidden is needed to see a temporary file left behind, since its name begins with a
        // dot.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("saida")});
    }

    void leftoverRemovedOnlyWhenFree_data()
    {
        QTest::addColumn<bool>("old");
        QTest::addColumn<bool>("held");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("removed");
        QTest::newRow("stale, nobody holds it") << true << false << 0600 << true;
        // A run in another PID namespace, or one whose ID we misread: its ID is gone for us,
        // but it holds its file.
        QTest::newRow("stale by its ID, held by a live run") << true << true << 0600 << false;
        // The maker is gone and no lock is held, but a file changed just now is left alone.
        QTest::newRow("fresh") << false << false << 0600 << false;
        // A file written for others to read is a delivered one, never a run's own.
        QTest::newRow("readable by others") << true << false << 0644 << false;
    }

    void leftoverRemovedOnlyWhenFree()
    {
        QFETCH(bool, old);
        QFETCH(bool, held);
        QFETCH(int, mode);
        QFETCH(bool, removed);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The name carries the ID of a process that is gone in every row, so age, lock and mode
        // decide the outcome.
        const QString path = dir.filePath(QStringLiteral(".pgp-tmp-%1-aB3xY9").arg(goneProcess()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write("texto decifrado") > 0);
        file.close();
        // The mode is set outright because the one a new file gets depends on the umask.
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
        if (old) {
            // setFileTime needs an open file, and ReadWrite keeps the contents where WriteOnly
            // would empty them.
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                                     QFileDevice::FileModificationTime));
            file.close();
        }
        // This open makes a lock owner of its own: flock belongs to the open file, not to the
        // process, so it stands for another run although it is made here.
        const int holder = held ? ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC) : -1;
        if (held)
            QVERIFY(holder >= 0 && ::flock(holder, LOCK_EX | LOCK_NB) == 0);

        // Nothing is asked to clean up by name: starting a new temporary file in the folder is
        // what clears the leftovers there.
        BesideFile out(dir.path());
        QString error;
        QVERIFY2(out.open(&error), qPrintable(error));
        // Closing gives up the lock, so it comes after the open that had to find it held.
        if (holder >= 0)
            ::close(holder);
        QCOMPARE(!QFileInfo::exists(path), removed);
    }

    // The file a run writes is locked for its whole life, and the gpg started on it shares the
    // lock: no other run takes it for a leftover.
    void besideFileHeldWhileOpen()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        BesideFile out(dir.path());
        QString error;
        QVERIFY2(out.open(&error), qPrintable(error));
        const QStringList names = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(names.size(), 1);
        // A second open of the same file competes for the lock even within one process, unlike the
        // dup further down, which shares it.
        const int other =
            ::open(QFile::encodeName(dir.filePath(names.first())).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(other >= 0);
        // LOCK_NB makes the refusal come back at once; without it the test would wait for a lock
        // that it holds itself.
        QCOMPARE(::flock(other, LOCK_EX | LOCK_NB), -1);
        QCOMPARE(errno, EWOULDBLOCK);
        // A copy of the descriptor, as gpg gets it, holds the same lock.
        const int copy = ::dup(out.fd());
        // Locking again through a copy succeeds because both descriptors refer to one open file.
        // Closing the copy does not unlock it while out still has its own.
        QCOMPARE(::flock(copy, LOCK_EX | LOCK_NB), 0);
        ::close(copy);
        QVERIFY2(out.commit(dir.filePath(QStringLiteral("saida")), &error), qPrintable(error));
        // The descriptor still refers to the file it opened, whatever its name is now, so getting
        // the lock shows that commit let it go.
        QCOMPARE(::flock(other, LOCK_EX | LOCK_NB), 0);
        ::close(other);
    }

    void configFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("read");
        QTest::addColumn<bool>("encryptToSelf");
        QTest::addColumn<QString>("error");
        // A missing settings file is no error: the defaults are returned, with encryptToSelf off.
        QTest::newRow("none") << "none" << true << false << QString();
        QTest::newRow("as installed") << "file" << true << true << QString();
        // Notepad puts a byte-order mark before the first line.
        QTest::newRow("byte-order mark") << "bom" << true << true << QString();
        // Opening a FIFO for reading waits for a writer.
        QTest::newRow("FIFO") << "fifo" << false << false
                              << "config.txt não é um arquivo comum: é um FIFO (pipe)";
        QTest::newRow("folder") << "folder" << false << false
                                << "config.txt não é um arquivo comum: é uma pasta";
    }

    void configFile()
    {
        QFETCH(QString, kind);
        QFETCH(bool, read);
        QFETCH(bool, encryptToSelf);
        QFETCH(QString, error);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QString path = home.filePath(QStringLiteral("config.txt"));
        // The comment line has Latin-1 bytes that are not valid UTF-8, and the lines end in CR LF:
        // neither may keep the setting from being read as "on".
        const QByteArray text("# Configura\xe7\xe3o\r\nEncryptToSelf = on\r\n");
        if (kind == "file" || kind == "bom") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.write((kind == "bom" ? QByteArray("\xEF\xBB\xBF") : QByteArray()) + text) > 0);
        } else if (kind == "fifo") {
            // Nobody opens the other end, so a reader that waited for a writer would hang the test
            // instead of failing it.
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == "folder") {
            QVERIFY(QDir().mkpath(path));
        }
        QString why;
        const std::optional<Config> config = readConfig(home.path(), &why);
        QCOMPARE(config.has_value(), read);
        // The reason is compared in the good rows too, where it must stay empty.
        QCOMPARE(why, error);
        if (config)
            QCOMPARE(config->encryptToSelf, encryptToSelf);
    }

    void wipeReachesSharedBuffer()
    {
        // A copy made by assignment shares the buffer; wiping either wipes what both hold.
        QByteArray secret("senha muito secreta");
        const QByteArray holder = secret;
        // constData does not detach, so this points at the shared buffer itself, and holder keeps
        // it allocated after secret is emptied.
        const char *buffer = holder.constData();
        console::wipe(secret);
        QVERIFY(secret.isEmpty());
        // 19 is the length of the passphrase. Zeroing through a call that detaches would clear a
        // fresh copy and leave these bytes as they were.
        QCOMPARE(QByteArray(buffer, 19), QByteArray(19, '\0'));
    }

    void terminalSafe_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << "C:\\TAVELIN\\relatório.doc"
                               << "C:\\TAVELIN\\relatório.doc";
        // The literal is split because "b" is a hex digit and would be taken into \x07.
        QTest::newRow("title sequence") << "a\x1b]2;x\x07"
                                           "b"
                                        << "a<1B>]2;x<07>b";
        QTest::newRow("CSI") << "\x1b[2J"
                             << "<1B>[2J";
        QTest::newRow("line end") << "a\nPronto\r"
                                  << "a<0A>Pronto<0D>";
        // 0x9B is the one-character form of ESC [. Control characters are shown as two hex digits,
        // without the U+ of the rows below.
        QTest::newRow("DEL and C1") << QString("a\x7f") + QChar(0x9b) << "a<7F><9B>";
        // U+202E turns the text after it right to left: a terminal that obeys it would show this
        // name as "fdpexe.doc".
        QTest::newRow("override") << QString("fdp") + QChar(0x202E) + "cod.exe"
                                  << "fdp<U+202E>cod.exe";
        QTest::newRow("isolates") << QString(QChar(0x2066)) + QChar(0x2069) << "<U+2066><U+2069>";
        QTest::newRow("marks") << QString(QChar(0x200F)) + QChar(0x061C) << "<U+200F><U+061C>";
        QTest::newRow("separators") << QString(QChar(0x2028)) + QChar(0x2029) << "<U+2028><U+2029>";
        // Half of a surrogate pair is no character and is shown by its number; the next row has
        // both halves and passes unchanged.
        QTest::newRow("lone surrogate") << QString(QChar(0xD800)) + "a"
                                        << "<U+D800>a";
        QTest::newRow("pair kept") << QString::fromUcs4(U"\U0001F600") << QString::fromUcs4(U"\U0001F600");
        // A byte of a host name that was no UTF-8 shows as that byte.
        QTest::newRow("byte kept from a host name") << "carta" + QString(QChar(0xDCE9)) + ".doc"
                                                    << "carta<E9>.doc";
    }

    void terminalSafe()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(pgpcmd::terminalSafe(text), shown);
    }
};

// The guiless main creates a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(TestPgpInputs)
#include "tst_pgpinputs.moc"
