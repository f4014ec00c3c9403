// File operations on Windows paths: search without hidden files, attributes kept in the
// extended attribute and the write bits, CP1252 lines with CR LF, copies and writes that
// replace a file in one step, deletion by wildcard.
#include "tests/support/tempprefix.h"

#include "platform/paths/drives.h"
#include "platform/paths/winfs.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QThread>

#include <QProcess>

#include <cerrno>
#include <functional>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace win;
using tavtest::TempPrefix;

namespace {

// Each test works on a temporary prefix of its own: it makes files from the host side, acts on
// them through fs:: calls with Windows paths, then checks the result on the host again with Qt or
// system calls. Checking from outside keeps a mistake in path mapping from hiding itself. The
// paths given to fs:: often differ in letter case from the names on disk, so most tests also
// exercise the lookup of names. Tests that depend on extended attributes first ask
// requireXattrs().
QByteArray hostBytes(const QString &host)
{
    QFile f(host);
    // The marker keeps a file that cannot be opened from comparing equal to an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Gives 0 when stat fails. It follows links, so a link shows the number of its target.
ino_t inode(const QString &host)
{
    struct stat st;
    return ::stat(QFile::encodeName(host).constData(), &st) == 0 ? st.st_ino : 0;
}

// Takes from this thread the right to pass over file permissions, which root has: a file of
// mode 0 is then denied to root too.
class NoPermissionOverride
{
public:
    // Lowers the rights for the life of the object. If either call fails, m_lowered stays false
    // and the thread keeps the rights it had.
    NoPermissionOverride()
    {
        if (::syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        // Version 3 of the interface holds each set in two 32-bit words; both rights dropped here
        // have low numbers and lie in the first.
        __user_cap_data_struct lowered[2] = {m_saved[0], m_saved[1]};
        // Only the effective set is lowered. The permitted set keeps both rights, which lets the
        // destructor raise them again.
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        m_lowered = ::syscall(SYS_capset, &m_header, lowered) == 0;
    }
    // Puts back the saved sets, so tests that run later in the same thread have their usual
    // rights.
    ~NoPermissionOverride()
    {
        if (m_lowered)
            ::syscall(SYS_capset, &m_header, m_saved);
    }
    // A copy would restore the rights while the first object still counts on their absence.
    NoPermissionOverride(const NoPermissionOverride &) = delete;
    NoPermissionOverride &operator=(const NoPermissionOverride &) = delete;

private:
    // A pid of 0 means the calling thread.
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2]{};
    bool m_lowered = false;
};

using Failing = std::function<QString(TempPrefix &)>;

} // namespace

// m_prefix lives for one row: init() makes it and cleanup() drops it, so files, attributes and
// added drives do not reach the next row. c() gives the host path of a file on drive C:, and since
// the host tells case apart, its argument must be spelled as on disk.
class TestWinFs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup() { m_prefix.reset(); }

    void existsKinds_data();
    void existsKinds();
    void searchLeavesOutHidden();
    void searchSortedWithoutCase();
    void linksListedAsWhatTheyPointTo();
    void attributesSurviveReopen_data();
    void attributesSurviveReopen();
    void readOnlyMirroredInWriteBits();
    void sameAttributesLeaveTheFileAlone();
    void readLines_data();
    void readLines();
    void writeLinesCrLfCp1252();
    void writeReplacesAtomically();
    void copyReplacesAtomically();
    void copyFailureKeepsTarget();
    void removeMatching();
    void removeRefusesReadOnly();
    void length();
    void onlyRegularFiles_data();
    void onlyRegularFiles();
    void readsWithinBound_data();
    void readsWithinBound();
    void sameFolder();
    void reasonsInPortuguese_data();
    void reasonsInPortuguese();
    void parseDosAttrib_data();
    void parseDosAttrib();

private:
    bool requireXattrs();
    QString c(const QString &relative) const { return m_prefix->driveC() + u'/' + relative; }
    std::unique_ptr<TempPrefix> m_prefix;
};

// Runs before each row, so the tests can count on dados and on what it holds here.
void TestWinFs::init()
{
    m_prefix = std::make_unique<TempPrefix>(TempPrefix::Contents::DriveMap);
    // sub.txt is a folder in spite of its name: it matches "*.txt", so a search that confuses
    // folders with files is caught.
    m_prefix->makeHostFolders({QStringLiteral("dados/sub.txt")});
}

// Attributes need a file system with user extended attributes; some temporary folders
// (tmpfs on older kernels, overlay set-ups) have none.
bool TestWinFs::requireXattrs()
{
    // Probes the folder made by init(), which lies on the same file system as the test files.
    const QByteArray probe = QFile::encodeName(c(QStringLiteral("dados")));
    // Only ENOTSUP means no support. Another error still answers true, so the tests run and show
    // it.
    if (::lsetxattr(probe.constData(), "user.tavelin_probe", "1", 1, 0) != 0 && errno == ENOTSUP)
        return false;
    ::lremovexattr(probe.constData(), "user.tavelin_probe");
    return true;
}

// The paths vary in case and in the closing backslash, while the file on disk is dados/carta.doc.
// A missing file and a drive with no mapping both answer false, even for Kind::Any.
void TestWinFs::existsKinds_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("expected");
    QTest::newRow("file as file") << "C:\\DADOS\\Carta.doc" << int(fs::Kind::File) << true;
    QTest::newRow("file as folder") << "c:\\dados\\carta.DOC" << int(fs::Kind::Folder) << false;
    QTest::newRow("file as any") << "c:\\dados\\carta.doc" << int(fs::Kind::Any) << true;
    QTest::newRow("folder as folder") << "C:\\Dados\\" << int(fs::Kind::Folder) << true;
    QTest::newRow("folder as file") << "C:\\Dados" << int(fs::Kind::File) << false;
    QTest::newRow("missing") << "C:\\Dados\\nada.doc" << int(fs::Kind::Any) << false;
    QTest::newRow("unknown drive") << "Q:\\Dados" << int(fs::Kind::Any) << false;
}

void TestWinFs::existsKinds()
{
    QFETCH(QString, path);
    QFETCH(int, kind);
    QFETCH(bool, expected);
    m_prefix->makeHostFile(QStringLiteral("dados/carta.doc"));
    QCOMPARE(fs::exists(path, fs::Kind(kind)), expected);
}

void TestWinFs::searchLeavesOutHidden()
{
    for (const char *n :
         {"visivel.txt", ".oculto.txt", "marcado.txt", "sistema.txt", "outro.doc", "nomeado.TXT"})
        m_prefix->makeHostFile(QStringLiteral("dados/") + QLatin1String(n));
    // Without extended attributes the hidden and system marks have no place to be kept, so only
    // the dot name can be checked.
    const bool xattrs = requireXattrs();
    if (xattrs) {
        QVERIFY(fs::setAttributes(QStringLiteral("C:\\dados\\marcado.txt"), fs::Hidden));
        QVERIFY(fs::setAttributes(QStringLiteral("C:\\dados\\sistema.txt"), fs::System | fs::Archive));
    }
    // The upper-case TXT of one file matches too, while outro.doc fails the pattern and sub.txt is
    // left out as a folder.
    const QStringList visible = fs::search(QStringLiteral("C:\\DADOS\\*.txt"));
    if (xattrs)
        QCOMPARE(visible, (QStringList{QStringLiteral("nomeado.TXT"), QStringLiteral("visivel.txt")}));
    else
        QVERIFY(!visible.contains(QStringLiteral(".oculto.txt")));

    fs::SearchOptions all;
    all.includeHidden = true;
    // The option brings back all three hidden kinds: the dot name, the one marked hidden and the
    // one marked system.
    QCOMPARE(fs::search(QStringLiteral("c:\\dados\\*.TXT"), all),
             (QStringList{QStringLiteral(".oculto.txt"), QStringLiteral("marcado.txt"),
                          QStringLiteral("nomeado.TXT"), QStringLiteral("sistema.txt"),
                          QStringLiteral("visivel.txt")}));

    fs::SearchOptions folders;
    // With files off and folders on, the same pattern finds the folder alone.
    folders.files = false;
    folders.folders = true;
    QCOMPARE(fs::search(QStringLiteral("c:\\dados\\*.txt"), folders), QStringList{QStringLiteral("sub.txt")});
    // The same on a host folder, as the file lists read it.
    QCOMPARE(fs::listHostFolder(c(QStringLiteral("dados")), QStringLiteral("*.txt")), visible);
}

void TestWinFs::searchSortedWithoutCase()
{
    for (const char *n : {"b.txt", "A.txt", "c.TXT", "B2.txt", "a1.txt"})
        m_prefix->makeHostFile(QStringLiteral("dados/") + QLatin1String(n));
    // "A.txt" comes before "a1.txt" because the dot sorts before the digit, and "b.txt" before
    // "B2.txt" for the same reason. An order by character code would put both capitals ahead of
    // "a1.txt".
    QCOMPARE(fs::search(QStringLiteral("c:\\dados\\*.*")),
             (QStringList{QStringLiteral("A.txt"), QStringLiteral("a1.txt"), QStringLiteral("b.txt"),
                          QStringLiteral("B2.txt"), QStringLiteral("c.TXT")}));
}

// Drive Z: is the host's root, where /bin and /lib are links: a link is listed as what it
// points to, and a dangling one not at all.
void TestWinFs::linksListedAsWhatTheyPointTo()
{
    // The three links lead to a file, to a folder and to a name that does not exist.
    m_prefix->makeHostFile(QStringLiteral("dados/alvo.txt"));
    m_prefix->makeHostFolders({QStringLiteral("dados/pasta")});
    QVERIFY(QFile::link(c(QStringLiteral("dados/pasta")), c(QStringLiteral("dados/elo-pasta"))));
    QVERIFY(QFile::link(c(QStringLiteral("dados/alvo.txt")), c(QStringLiteral("dados/elo-arquivo"))));
    QVERIFY(QFile::link(c(QStringLiteral("dados/nada")), c(QStringLiteral("dados/elo-quebrado"))));

    const QString dados = c(QStringLiteral("dados"));
    // elo-arquivo is listed as a file, while elo-pasta is not, though both are links on disk.
    QCOMPARE(fs::listHostFolder(dados, QStringLiteral("*")),
             (QStringList{QStringLiteral("alvo.txt"), QStringLiteral("elo-arquivo")}));
    fs::SearchOptions folders;
    folders.files = false;
    folders.folders = true;
    // The folder link now appears under its own name, not that of its target, and elo-quebrado is
    // in neither list.
    QCOMPARE(fs::listHostFolder(dados, QStringLiteral("*"), folders),
             (QStringList{QStringLiteral("elo-pasta"), QStringLiteral("pasta"), QStringLiteral("sub.txt")}));
}

// The stored text is the sum of the bits in hexadecimal: read-only 1, hidden 2, system 4, archive
// 20. Hidden with archive gives 0x22, and all four give 0x27.
void TestWinFs::attributesSurviveReopen_data()
{
    QTest::addColumn<int>("attributes");
    QTest::addColumn<QByteArray>("stored");
    QTest::newRow("hidden") << int(fs::Hidden) << QByteArray("0x2");
    QTest::newRow("hidden system") << int(fs::Hidden | fs::System) << QByteArray("0x6");
    QTest::newRow("hidden archive") << int(fs::Hidden | fs::Archive) << QByteArray("0x22");
    QTest::newRow("read-only archive") << int(fs::ReadOnly | fs::Archive) << QByteArray("0x21");
    QTest::newRow("all four") << int(fs::ReadOnly | fs::Hidden | fs::System | fs::Archive)
                              << QByteArray("0x27");
    // Normal is stored as zero, and reading that back must give Normal again.
    QTest::newRow("normal") << int(fs::Normal) << QByteArray("0x0");
}

void TestWinFs::attributesSurviveReopen()
{
    QFETCH(int, attributes);
    QFETCH(QByteArray, stored);
    if (!requireXattrs())
        QSKIP("the temporary folder's file system holds no user extended attributes (ENOTSUP)");
    m_prefix->makeHostFile(QStringLiteral("dados/secring.pgp"));
    // The path climbs through ".." and is in upper case, yet must reach dados/secring.pgp, the
    // file whose attribute is read from the host below.
    QVERIFY(fs::setAttributes(QStringLiteral("C:\\TAVELIN\\..\\DADOS\\SECRING.PGP"), attributes));

    // A new run of the program reads them back from the disk alone.
    Drives::reset();
    // The whole optional is compared, so a file that is not found fails the row instead of passing
    // for one with no attributes.
    QCOMPARE(fs::attributes(QStringLiteral("c:\\dados\\secring.pgp")), std::optional<int>(attributes));

    // Stored as the text other programs read: "0x..", no terminating zero.
    char buf[32];
    // The result is the length without a terminator, so a stored zero byte would show as one byte
    // too many.
    const ssize_t n = ::lgetxattr(QFile::encodeName(c(QStringLiteral("dados/secring.pgp"))).constData(),
                                  "user.DOSATTRIB", buf, sizeof buf);
    // A failed read gives -1, which becomes an empty array. No row expects that, so the comparison
    // fails plainly.
    QCOMPARE(QByteArray(buf, int(qMax<ssize_t>(n, 0))), stored);
}

// Setting attributes that the file already has must not write to it. The test watches the change
// time, which moves with mode and extended attributes, where the modification time would not.
void TestWinFs::sameAttributesLeaveTheFileAlone()
{
    if (!requireXattrs())
        QSKIP("the temporary folder's file system holds no user extended attributes (ENOTSUP)");
    m_prefix->makeHostFile(QStringLiteral("dados/pubring.pgp"));
    const QByteArray host = QFile::encodeName(c(QStringLiteral("dados/pubring.pgp")));
    // Full nanoseconds, since the two calls lie only 50 ms apart. Gives -1 when the file cannot be
    // read.
    const auto changed = [&host] {
        struct stat st;
        return ::stat(host.constData(), &st) == 0
                   ? qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec
                   : -1;
    };
    QVERIFY(fs::setAttributes(QStringLiteral("C:\\DADOS\\PUBRING.PGP"), fs::Hidden));
    const qint64 first = changed();
    // Past the kernel's tick, so that a second write would show in the change time.
    QThread::msleep(50);
    QVERIFY(fs::setAttributes(QStringLiteral("C:\\DADOS\\PUBRING.PGP"), fs::Hidden));
    QCOMPARE(changed(), first);
    // The counterpart: one more bit must move the change time, which shows that the equality above
    // was not due to a clock too coarse to tell.
    QVERIFY(fs::setAttributes(QStringLiteral("C:\\DADOS\\PUBRING.PGP"), fs::Hidden | fs::ReadOnly));
    QVERIFY(changed() != first);
    QCOMPARE(fs::attributes(QStringLiteral("C:\\DADOS\\PUBRING.PGP")),
             std::optional<int>(fs::Hidden | fs::ReadOnly));
}

void TestWinFs::readOnlyMirroredInWriteBits()
{
    m_prefix->makeHostFile(QStringLiteral("dados/chaves"));
    const QString host = c(QStringLiteral("dados/chaves"));
    // The result is kept and not required at once, because it fails where extended attributes are
    // not supported.
    const Status set = fs::setAttributes(QStringLiteral("C:\\dados\\chaves"), fs::ReadOnly);
    // Without extended attributes the call reports it, but the write bits are still set.
    QVERIFY(set || !requireXattrs());
    // Owner, group and others all lose the right to write, not the owner alone.
    QVERIFY(!(QFileInfo(host).permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther)));
    QVERIFY(fs::attributes(QStringLiteral("C:\\dados\\chaves")).value() & fs::ReadOnly);

    // chmod alone (another program) is seen as read-only too.
    m_prefix->makeHostFile(QStringLiteral("dados/outro"));
    // No attribute is set on this file, so read-only can only come from its mode.
    QVERIFY(QFile::setPermissions(c(QStringLiteral("dados/outro")), QFile::ReadOwner));
    QVERIFY(fs::attributes(QStringLiteral("C:\\dados\\outro")).value() & fs::ReadOnly);

    // Taking the bit away must also give the owner the right to write again; otherwise the mode
    // alone would keep the file read-only.
    fs::setAttributes(QStringLiteral("C:\\dados\\chaves"), fs::Normal);
    QVERIFY(QFileInfo(host).permissions() & QFile::WriteOwner);
    QCOMPARE(fs::attributes(QStringLiteral("C:\\dados\\chaves")).value() & fs::ReadOnly, 0);
    // A dot name always counts as hidden; a folder carries the folder bit.
    m_prefix->makeHostFile(QStringLiteral("dados/.perfil"));
    QVERIFY(fs::attributes(QStringLiteral("C:\\dados\\.perfil")).value() & fs::Hidden);
    QVERIFY(fs::attributes(QStringLiteral("C:\\dados")).value() & fs::Directory);
    // A missing file gives no value, which differs from a file whose attributes are zero.
    QVERIFY(!fs::attributes(QStringLiteral("C:\\dados\\nada")).has_value());
}

// Only LF ends a line, and a CR just before it is dropped. The rows cover what follows from that
// at the edges of a file.
void TestWinFs::readLines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("CR LF") << QByteArray("um\r\ndois\r\n")
                           << QStringList{QStringLiteral("um"), QStringLiteral("dois")};
    QTest::newRow("LF alone") << QByteArray("um\ndois\n")
                              << QStringList{QStringLiteral("um"), QStringLiteral("dois")};
    // Text after the last line end counts as a line, and a file that ends with one has no extra
    // empty line.
    QTest::newRow("last line without end")
        << QByteArray("um\r\ndois") << QStringList{QStringLiteral("um"), QStringLiteral("dois")};
    // Three line ends make three lines, the first and the last of them empty.
    QTest::newRow("empty lines kept")
        << QByteArray("\r\num\r\n\r\n") << QStringList{QString(), QStringLiteral("um"), QString()};
    // Only the CR before the LF goes; the one between a and b is part of the text.
    QTest::newRow("lone CR stays in the line")
        << QByteArray("a\rb\r\n") << QStringList{QStringLiteral("a\rb")};
    // Byte 80 is the euro sign in CP1252, where Latin-1 has a control character, so the row tells
    // the two apart.
    QTest::newRow("cp1252") << QByteArray("\xE7\xE3o \xE9 \xF5 \x80\r\n")
                            << QStringList{QStringLiteral("ção é õ €")};
    // No bytes give no lines, not one empty line. The file still counts as read.
    QTest::newRow("empty file") << QByteArray() << QStringList{};
}

void TestWinFs::readLines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    m_prefix->makeHostFile(QStringLiteral("dados/texto"), bytes);
    const auto read = fs::readLines(QStringLiteral("C:\\DADOS\\TEXTO"));
    QVERIFY(read.has_value());
    QCOMPARE(*read, lines);
    // The same bytes split in memory must give the same lines as the file.
    QCOMPARE(fs::splitLines(bytes), lines);
}

// The three lines are one that CP1252 can hold, an empty one, and one with a Greek letter that it
// lacks.
void TestWinFs::writeLinesCrLfCp1252()
{
    const QStringList lines{QStringLiteral("ção é õ €"), QString(), QStringLiteral("fora: Ω")};
    QVERIFY(fs::writeLines(QStringLiteral("C:\\dados\\saida.txt"), lines));
    // The empty line is written as a bare CR LF, the last line is ended too, and the omega becomes
    // a question mark while the write still succeeds.
    QCOMPARE(hostBytes(c(QStringLiteral("dados/saida.txt"))),
             QByteArray("\xE7\xE3o \xE9 \xF5 \x80\r\n\r\nfora: ?\r\n"));
    const auto back = fs::readLines(QStringLiteral("c:\\dados\\saida.txt"));
    QVERIFY(back.has_value());
    QCOMPARE(back->value(0), lines[0]);
    // The replacement is final: reading gives the question mark, not the omega.
    QCOMPARE(back->value(2), QStringLiteral("fora: ?"));
    QVERIFY(!fs::readLines(QStringLiteral("c:\\dados\\nada.txt")).has_value());
}

// A replaced file is a new inode renamed into place: a hard link to the old one keeps the old
// bytes, which could not happen had the target been truncated and rewritten.
void TestWinFs::writeReplacesAtomically()
{
    m_prefix->makeHostFile(QStringLiteral("dados/diretori"), "velho\r\n");
    const QString host = c(QStringLiteral("dados/diretori"));
    QCOMPARE(::link(QFile::encodeName(host).constData(),
                    QFile::encodeName(host + QStringLiteral(".old")).constData()),
             0);
    // The upper-case path must find the existing diretori and replace it; a second file beside it
    // would leave the old bytes under host.
    QVERIFY(fs::writeLines(QStringLiteral("C:\\DADOS\\DIRETORI"), {QStringLiteral("novo")}));
    QCOMPARE(hostBytes(host), QByteArray("novo\r\n"));
    QCOMPARE(hostBytes(host + QStringLiteral(".old")), QByteArray("velho\r\n"));
}

// Uses the same hard link check as writeReplacesAtomically(), and adds the inode number and the
// list of files left in the folder.
void TestWinFs::copyReplacesAtomically()
{
    m_prefix->makeHostFile(QStringLiteral("dados/fonte.doc"), QByteArray(300000, 'n'));
    m_prefix->makeHostFile(QStringLiteral("dados/alvo.doc"), "antigo");
    const QString target = c(QStringLiteral("dados/alvo.doc"));
    QCOMPARE(::link(QFile::encodeName(target).constData(),
                    QFile::encodeName(target + QStringLiteral(".old")).constData()),
             0);
    // The .old link keeps the old inode in use, so the new file cannot be given the same number
    // and the later comparison is sound.
    const ino_t before = inode(target);

    // Source and target are both spelled in another case; the target keeps the name alvo.doc that
    // it has on disk.
    QVERIFY(fs::copy(QStringLiteral("C:\\Dados\\FONTE.DOC"), QStringLiteral("c:\\dados\\ALVO.doc")));
    QCOMPARE(hostBytes(target), QByteArray(300000, 'n'));
    QCOMPARE(hostBytes(target + QStringLiteral(".old")), QByteArray("antigo"));
    QVERIFY(inode(target) != before);
    // No temporary file is left beside the target.
    QCOMPARE(QDir(c(QStringLiteral("dados"))).entryList(QDir::Files | QDir::Hidden),
             (QStringList{QStringLiteral("alvo.doc"), QStringLiteral("alvo.doc.old"),
                          QStringLiteral("fonte.doc")}));

    // A new target is created as written.
    QVERIFY(fs::copy(QStringLiteral("C:\\Dados\\fonte.doc"), QStringLiteral("C:\\Dados\\Copia.DOC")));
    // With no existing name to take over, the new file has the case given in the path.
    QCOMPARE(hostBytes(c(QStringLiteral("dados/Copia.DOC"))), QByteArray(300000, 'n'));
}

void TestWinFs::copyFailureKeepsTarget()
{
    m_prefix->makeHostFile(QStringLiteral("dados/alvo.doc"), "antigo");
    // The source is missing, so the copy fails and the target must keep its content.
    const Status s = fs::copy(QStringLiteral("C:\\dados\\nada.doc"), QStringLiteral("C:\\dados\\alvo.doc"));
    QVERIFY(!s);
    QVERIFY(!s.error.isEmpty());
    QCOMPARE(hostBytes(c(QStringLiteral("dados/alvo.doc"))), QByteArray("antigo"));
    // A folder is never a copy's target.
    m_prefix->makeHostFile(QStringLiteral("dados/f.doc"), "f");
    // sub.txt is the folder from init(). The copy is refused, and nothing is put inside it.
    QVERIFY(!fs::copy(QStringLiteral("C:\\dados\\f.doc"), QStringLiteral("C:\\dados\\sub.txt")));
    QVERIFY(QFileInfo(c(QStringLiteral("dados/sub.txt"))).isDir());
    // Listed after both failures: neither may leave a temporary file behind, hidden ones included.
    QCOMPARE(QDir(c(QStringLiteral("dados"))).entryList(QDir::Files | QDir::Hidden),
             (QStringList{QStringLiteral("alvo.doc"), QStringLiteral("f.doc")}));
}

void TestWinFs::removeMatching()
{
    // Two names match, a.tmp and B.TMP. "tmp" has no dot and "d.tmpx" goes on past the pattern, so
    // both stay.
    for (const char *n : {"a.tmp", "B.TMP", "c.txt", "tmp", "d.tmpx"})
        m_prefix->makeHostFile(QStringLiteral("dados/") + QLatin1String(n));
    // A folder that matches the pattern is neither removed nor counted.
    m_prefix->makeHostFolders({QStringLiteral("dados/pasta.tmp")});
    // Starts at a value the call cannot give, so the 2 below must have been written by it.
    int count = -1;
    QVERIFY(fs::removeMatching(QStringLiteral("C:\\DADOS\\*.tmp"), &count));
    QCOMPARE(count, 2);
    QCOMPARE(QDir(c(QStringLiteral("dados"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             (QStringList{QStringLiteral("c.txt"), QStringLiteral("d.tmpx"), QStringLiteral("pasta.tmp"),
                          QStringLiteral("sub.txt"), QStringLiteral("tmp")}));
    // Finding nothing to delete is a success, and the count goes from 2 to 0 instead of keeping
    // its old value.
    QVERIFY(fs::removeMatching(QStringLiteral("C:\\DADOS\\nada.*"), &count));
    QCOMPARE(count, 0);
}

// On Linux the right to delete a file comes from its folder, not from its own write bits, so the
// refusal has to come from fs::remove itself.
void TestWinFs::removeRefusesReadOnly()
{
    m_prefix->makeHostFile(QStringLiteral("dados/fixo.doc"));
    // The result is not checked: without extended attributes the call reports a failure, but the
    // write bits already make the file read-only.
    fs::setAttributes(QStringLiteral("C:\\dados\\fixo.doc"), fs::ReadOnly);
    QVERIFY(!fs::remove(QStringLiteral("C:\\dados\\fixo.doc")));
    QVERIFY(QFileInfo::exists(c(QStringLiteral("dados/fixo.doc"))));
    fs::setAttributes(QStringLiteral("C:\\dados\\fixo.doc"), fs::Normal);
    QVERIFY(fs::remove(QStringLiteral("C:\\dados\\FIXO.DOC")));
    QVERIFY(!QFileInfo::exists(c(QStringLiteral("dados/fixo.doc"))));
    // Removing a file that is gone is a failure, unlike removeMatching() with no match.
    QVERIFY(!fs::remove(QStringLiteral("C:\\dados\\fixo.doc")));
}

// The text is read as hexadecimal with or without its prefix, up to the first character that is no
// digit. Text that does not start with a number gives 0, not an error.
void TestWinFs::parseDosAttrib_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("attributes");
    QTest::newRow("Wine") << QByteArray("0x22") << 0x22;
    QTest::newRow("upper case") << QByteArray("0X2A") << 0x2A;
    // Hexadecimal even without the prefix: 21 means 0x21, which is 33 and not 21.
    QTest::newRow("without 0x") << QByteArray("21") << 0x21;
    // The length is given because the text holds a zero byte, at which QByteArray would otherwise
    // stop.
    QTest::newRow("Samba, NUL and binary after") << QByteArray("0x2\0\x04\xff", 6) << 0x2;
    QTest::newRow("empty") << QByteArray() << 0;
    QTest::newRow("not a number") << QByteArray("oculto") << 0;
    // A sign is not part of a number here, so the result is 0 and not a negative value with every
    // bit set.
    QTest::newRow("sign") << QByteArray("-0x1") << 0;
    // Too many digits: the 16 bits DOS has, not a wrapped or saturated value with every bit.
    QTest::newRow("overflow") << QByteArray("0xFFFFFFFFFFFFFFFFFFFF0022") << 0x0022;
}

void TestWinFs::parseDosAttrib()
{
    QFETCH(QByteArray, text);
    QFETCH(int, attributes);
    QCOMPARE(win::fs::parseDosAttrib(text), attributes);
}

void TestWinFs::length()
{
    m_prefix->makeHostFile(QStringLiteral("dados/cinco"), "12345");
    QCOMPARE(fs::length(QStringLiteral("C:\\DADOS\\CINCO")), qint64(5));
    QCOMPARE(fs::length(QStringLiteral("C:\\DADOS\\nada")), qint64(-1));
    // A folder has no length and gives -1, as a missing file does; an empty file can thus be told
    // from both.
    QCOMPARE(fs::length(QStringLiteral("C:\\DADOS")), qint64(-1));
    const auto bytes = fs::readBytes(QStringLiteral("c:\\dados\\cinco"));
    QVERIFY(bytes.has_value());
    QCOMPARE(*bytes, QByteArray("12345"));
}

// Opening a FIFO for reading waits for a writer, and a device may never end: the program's
// copies and reads take regular files only, and refuse the rest at once.
void TestWinFs::onlyRegularFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("FIFO") << QStringLiteral("fifo");
    QTest::newRow("link to /dev/zero") << QStringLiteral("zero");
    QTest::newRow("link to /dev/null") << QStringLiteral("null");
}

// Every reading call gets the same source. A call that opened the FIFO and waited would hang the
// test instead of failing it.
void TestWinFs::onlyRegularFiles()
{
    QFETCH(QString, kind);
    const QString source = c(QStringLiteral("dados/x.pgp"));
    // The FIFO has no writer. For the other rows the kind is the name of the device that the link
    // leads to.
    if (kind == QStringLiteral("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(source).constData(), 0600), 0);
    else
        QVERIFY(QFile::link(QStringLiteral("/dev/") + kind, source));
    // An existing target shows that the refusal comes before anything is replaced.
    m_prefix->makeHostFile(QStringLiteral("dados/alvo.pgp"), "antigo");

    const Status copied = fs::copy(QStringLiteral("C:\\DADOS\\X.PGP"), QStringLiteral("C:\\DADOS\\alvo.pgp"));
    QVERIFY(!copied);
    QCOMPARE(copied.error, QStringLiteral("não é um arquivo comum"));
    QCOMPARE(hostBytes(c(QStringLiteral("dados/alvo.pgp"))), QByteArray("antigo"));

    // readBytes() gives its reason through this argument, while copy() and readableFile() return
    // theirs.
    Status read;
    QVERIFY(!fs::readBytes(QStringLiteral("C:\\DADOS\\X.PGP"), &read));
    QCOMPARE(read.error, QStringLiteral("não é um arquivo comum"));
    QVERIFY(!fs::readLines(QStringLiteral("C:\\DADOS\\X.PGP")));
    QVERIFY(!fs::readPrefix(QStringLiteral("C:\\DADOS\\X.PGP"), 10));
    QCOMPARE(fs::readableFile(QStringLiteral("C:\\DADOS\\X.PGP")).error,
             QStringLiteral("não é um arquivo comum"));
    // A regular file, also through a link, is what they take.
    QVERIFY(fs::readableFile(QStringLiteral("C:\\DADOS\\alvo.pgp")));
    // A missing file and a folder are refused as well.
    QVERIFY(!fs::readableFile(QStringLiteral("C:\\DADOS\\nada.pgp")));
    QVERIFY(!fs::readableFile(QStringLiteral("C:\\DADOS\\SUB.TXT")));
}

// A file is read no further than the bound its caller gives, plus one byte to tell a file
// that just fits from one that holds more.
void TestWinFs::readsWithinBound_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<qint64>("bound");
    QTest::newRow("empty") << qint64(0) << qint64(10);
    QTest::newRow("below the bound") << qint64(5) << qint64(10);
    QTest::newRow("at the bound") << qint64(10) << qint64(10);
    QTest::newRow("one byte over") << qint64(11) << qint64(10);
    // With a bound of 0 a single byte is already too many, and the prefix is empty though the read
    // succeeds.
    QTest::newRow("far over") << qint64(1) << qint64(0);
    QTest::newRow("larger than a first buffer") << qint64(300000) << qint64(200000);
}

// Compares the two ways to read with a bound: past it, readBytes() gives nothing and a reason,
// while readPrefix() gives the first bytes and sets more.
void TestWinFs::readsWithinBound()
{
    QFETCH(qint64, size);
    QFETCH(qint64, bound);
    QByteArray content(size, 'x');
    // The letters run in a cycle of 26, so bytes that are lost, repeated or out of place would
    // show, as they would not in a file of one letter.
    for (qint64 i = 0; i < size; ++i)
        content[i] = char('a' + i % 26);
    m_prefix->makeHostFile(QStringLiteral("dados/f.txt"), content);
    const QString path = QStringLiteral("C:\\DADOS\\F.TXT");

    Status status;
    const auto whole = fs::readBytes(path, &status, bound);
    bool more = false;
    const auto prefix = fs::readPrefix(path, bound, nullptr, &more);
    QVERIFY(prefix.has_value());
    QCOMPARE(*prefix, content.left(bound));
    // With 11 bytes and a bound of 10, the prefix has 10 bytes and more is true; with exactly 10
    // bytes more is false.
    QCOMPARE(more, size > bound);
    if (size > bound) {
        QVERIFY(!whole);
        // The message names the bound and not the file's size.
        QCOMPARE(status.error, QStringLiteral("arquivo grande demais: mais de %1 bytes").arg(bound));
    } else {
        QVERIFY(whole.has_value());
        QCOMPARE(*whole, content);
        QVERIFY(status);
    }
}

// The same folder by any of its names: another spelling, another drive, a link.
void TestWinFs::sameFolder()
{
    m_prefix->makeHostFolders({QStringLiteral("dados/trab")});
    // Q: is mapped to dados itself, so Q:\trab and C:\dados\trab are one folder on the host.
    m_prefix->addDrive(u'q', c(QStringLiteral("dados")));
    QVERIFY(QFile::link(c(QStringLiteral("dados/trab")), c(QStringLiteral("atalho"))));
    const QString trab = QStringLiteral("C:\\dados\\trab");
    QVERIFY(fs::sameFolder(trab, QStringLiteral("c:\\DADOS\\TRAB\\")));
    QVERIFY(fs::sameFolder(trab, QStringLiteral("Q:\\trab")));
    QVERIFY(fs::sameFolder(trab, QStringLiteral("C:\\atalho")));
    // A parent is not the same folder as its child, and a missing folder or an empty path equals
    // none.
    QVERIFY(!fs::sameFolder(trab, QStringLiteral("C:\\dados")));
    QVERIFY(!fs::sameFolder(trab, QStringLiteral("C:\\dados\\nada")));
    QVERIFY(!fs::sameFolder(trab, QString()));
}

// Each row carries a function that causes one failure and returns its reason. The functions run
// later, in reasonsInPortuguese(), on the prefix that init() made for that row.
void TestWinFs::reasonsInPortuguese_data()
{
    QTest::addColumn<Failing>("failing");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing file") << Failing([](TempPrefix &) {
        Status s;
        fs::readBytes(QStringLiteral("C:\\nada.txt"), &s);
        return s.error;
    }) << QStringLiteral("Arquivo ou diretório inexistente");
    QTest::newRow("denied file") << Failing([](TempPrefix &prefix) {
        prefix.makeHostFile(QStringLiteral("segredo.txt"));
        ::chmod(QFile::encodeName(prefix.driveC() + QStringLiteral("/segredo.txt")).constData(), 0);
        // Made after the file and its mode are set, and alive until the function returns, so that
        // the read itself is done without the override.
        const NoPermissionOverride asAnyUser;
        Status s;
        fs::readBytes(QStringLiteral("C:\\segredo.txt"), &s);
        return s.error;
    }) << QStringLiteral("Permissão negada");
    QTest::newRow("full disk") << Failing([](TempPrefix &prefix) {
        // The mount point lies inside the temporary prefix.
        const QString mountPoint = prefix.root() + QStringLiteral("/cheio");
        QDir().mkpath(mountPoint);
        QProcess child;
        // unshare starts the program as root of its own user and mount namespaces, so it can mount
        // there without real root rights and without changing the mounts of this process.
        child.start(QStringLiteral("unshare"),
                    {QStringLiteral("-rm"), QStringLiteral(TAVELIN_FULLDISK), mountPoint});
        // The reason is read whatever the exit: a sanitizer may add its own at the end.
        child.waitForFinished(30000);
        const QString reason = QString::fromUtf8(child.readAllStandardOutput()).trimmed();
        // With no reason printed, the error output is returned instead. The row then fails with a
        // text that tells why the child did not get that far.
        if (reason.isEmpty())
            return QStringLiteral("no mount namespace: ") +
                   QString::fromLocal8Bit(child.readAllStandardError());
        return reason;
    }) << QStringLiteral("Não há espaço disponível no dispositivo");
}

// A failure is told with the system's reason in Portuguese, whatever the user's locale (the
// tests run in C.UTF-8).
void TestWinFs::reasonsInPortuguese()
{
    QFETCH(Failing, failing);
    QFETCH(QString, reason);
    QCOMPARE(failing(*m_prefix), reason);
}

QTEST_GUILESS_MAIN(TestWinFs)
#include "tst_winfs.moc"
