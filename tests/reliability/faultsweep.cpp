// The fault sweep: every operation that writes a file the user owns is run once under strace
// to count its file-system calls, then once for each call with that call failing (strace
// -e inject=CALL:error=ERRNO:when=N, on the real binaries), and every run is judged:
//
//  - success (exit 0, or the window's success path) only when the result is whole and right:
//    the message decrypts to the document and its signature verifies, the plain file is the
//    document, the keyring lists the keys it must, the copy is the key;
//  - otherwise the earlier state whole (the old target, the keyrings, c:\tavelin's files), a
//    message that names the cause in Portuguese, and no temporary file left;
//  - no hang and no crash; and the next listing still lists the keys.
//
//   faultsweep [quick|full] [--only NAME,...] [--expected FILE] [--verbose]
//
// The count traces every process (strace -f) and tells each start of a program by its name
// and, for gpg, its command ("gpg --import", the first, the second...). A run with a fault
// fails one call of one process: pgp itself is traced alone (no -f); a program pgp starts is
// reached through a wrapper first on PATH, which runs that one start under strace. strace
// counts calls per process, so N is the Nth call of its kind in that process.
//
// quick fails, for each process, the first and the last call of each kind on each file of
// the operation's data path (writes, syncs, renames, removals, truncations, copies, folders
// and links made, opens for writing), with one fitting errno each; full fails every call on
// the operation's files with each fitting errno. Left out, as nothing that happens for real:
// a call on a pipe, a socket or a terminal (a pipe never runs out of disk), a call on the
// system's own files (libraries, locales: a broken installation, not the user's data), EEXIST
// turned into another error, close (an injected close keeps its descriptor) and read (on a
// pipe it only exercises GPGME's version check). gpg-agent is started before the sweep, so
// none of its calls is counted; a thread's calls, and those of a child before its exec, are
// not targeted.
//
// The pgp commands run directly with real GnuPG in a home made once; the program's own file
// work runs through faultstep, which attaches strace to itself once its windows are ready.
// The exit status is non-zero for a run that lost data, reported a false success, left a
// state the next run cannot use, hung or crashed, unless FILE lists it (operation, call,
// errno, problem and the reason: a fault another branch is mending, or GnuPG's own); a
// message without its cause, a temporary file left or a state that moved though the failure
// was told are reported and counted apart.
#include "app/startup.h"
#include "platform/paths/cp1252.h"
#include "tests/support/files.h"
#include "tests/support/runprocess.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>
#include <map>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// ---------------------------------------------------------------------------------------------
// Trees: what a folder holds, taken before a run, compared after it and put back for the next.

struct Entry
{
    char type = 'f'; // f file, d folder, l link
    QByteArray bytes;
    QByteArray link;
    mode_t mode = 0;
    bool operator==(const Entry &o) const = default;
};
using Tree = std::map<QString, Entry>;

// A classic keyring holds gpg's own cache beside the keys (trust packets), which gpg rewrites
// whenever its trust database changes: a keyring with the same keys in it is the same keyring.
// Bytes that do not read as packets are kept as they are.
QByteArray withoutTrustPackets(const QByteArray &ring)
{
    QByteArray kept;
    qsizetype at = 0;
    while (at < ring.size()) {
        const auto byte = [&ring](qsizetype i) { return i < ring.size() ? quint8(ring.at(i)) : 0u; };
        const quint8 head = byte(at);
        if (!(head & 0x80))
            return ring;
        int tag;
        qsizetype headerSize, length;
        if (head & 0x40) {
            tag = head & 0x3f;
            const quint8 l0 = byte(at + 1);
            if (l0 < 192) {
                headerSize = 2;
                length = l0;
            } else if (l0 < 224) {
                headerSize = 3;
                length = ((l0 - 192) << 8) + byte(at + 2) + 192;
            } else if (l0 == 255) {
                headerSize = 6;
                length =
                    qsizetype(byte(at + 2)) << 24 | byte(at + 3) << 16 | byte(at + 4) << 8 | byte(at + 5);
            } else {
                return ring;
            }
        } else {
            tag = (head >> 2) & 0xf;
            const int type = head & 3;
            if (type == 3)
                return ring;
            headerSize = 1 + (1 << type);
            length = 0;
            for (qsizetype i = 1; i < headerSize; ++i)
                length = length << 8 | byte(at + i);
        }
        const qsizetype end = at + headerSize + length;
        if (end > ring.size())
            return ring;
        if (tag != 12)
            kept.append(ring.mid(at, end - at));
        at = end;
    }
    return kept;
}

Tree scan(const QString &root)
{
    Tree tree;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st;
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            continue;
        Entry e;
        e.mode = st.st_mode & 07777;
        if (S_ISDIR(st.st_mode)) {
            e.type = 'd';
        } else if (S_ISLNK(st.st_mode)) {
            e.type = 'l';
            char target[4096];
            const ssize_t n = ::readlink(QFile::encodeName(path).constData(), target, sizeof target);
            e.link = QByteArray(target, n > 0 ? int(n) : 0);
        } else if (S_ISREG(st.st_mode)) {
            e.bytes = tavtest::readFile(path);
            if (path.endsWith(u"/pubring.pgp"))
                e.bytes = withoutTrustPackets(e.bytes);
        } else {
            continue; // the agent's sockets
        }
        tree[path.mid(root.size() + 1)] = e;
    }
    return tree;
}

// Puts the tree back as it was, touching only what differs: a keyring left as it was keeps its
// inode and change time, on which the kept listing depends.
void restore(const QString &root, const Tree &want)
{
    const Tree now = scan(root);
    // Deepest first, so that a folder is empty when it goes.
    for (auto it = now.rbegin(); it != now.rend(); ++it) {
        const auto w = want.find(it->first);
        if (w != want.end() && w->second.type == it->second.type)
            continue;
        const QByteArray path = QFile::encodeName(root + u'/' + it->first);
        if (it->second.type == 'd') {
            ::chmod(path.constData(), 0700);
            QDir(QFile::decodeName(path)).removeRecursively();
        } else {
            ::unlink(path.constData());
        }
    }
    for (const auto &[rel, e] : want) {
        const QString path = root + u'/' + rel;
        const QByteArray p = QFile::encodeName(path);
        const auto n = now.find(rel);
        const bool same = n != now.end() && n->second == e;
        if (same)
            continue;
        if (e.type == 'd') {
            ::mkdir(p.constData(), 0700);
            ::chmod(p.constData(), e.mode);
        } else if (e.type == 'l') {
            ::unlink(p.constData());
            if (::symlink(e.link.constData(), p.constData()) != 0)
                std::perror("faultsweep: symlink");
        } else {
            if (n == now.end() || n->second.bytes != e.bytes) {
                ::unlink(p.constData());
                tavtest::writeFile(path, e.bytes);
            }
            ::chmod(p.constData(), e.mode);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The calls, as strace names them, and the errnos that fit each.

const QStringList kCalls = {u"openat"_s, u"open"_s,     u"creat"_s,     u"write"_s,     u"pwrite64"_s,
                            u"writev"_s, u"fsync"_s,    u"fdatasync"_s, u"ftruncate"_s, u"copy_file_range"_s,
                            u"rename"_s, u"renameat"_s, u"renameat2"_s, u"unlink"_s,    u"unlinkat"_s,
                            u"mkdir"_s,  u"mkdirat"_s,  u"symlink"_s,   u"symlinkat"_s};

bool takesPaths(const QString &call)
{
    return call.startsWith(u"open") || call == u"creat" || call.startsWith(u"rename") ||
           call.startsWith(u"unlink") || call.startsWith(u"mkdir") || call.startsWith(u"symlink");
}

QStringList errnosFor(const QString &call, bool full)
{
    if (call.startsWith(u"open") || call == u"creat")
        return full ? QStringList{u"EACCES"_s, u"EIO"_s} : QStringList{u"EACCES"_s};
    if (call.startsWith(u"write") || call == u"pwrite64" || call == u"copy_file_range")
        return full ? QStringList{u"ENOSPC"_s, u"EIO"_s} : QStringList{u"ENOSPC"_s};
    if (call == u"fsync" || call == u"fdatasync" || call == u"ftruncate")
        return {u"EIO"_s};
    if (call.startsWith(u"rename") || call.startsWith(u"unlink"))
        return full ? QStringList{u"EACCES"_s, u"EIO"_s} : QStringList{u"EACCES"_s};
    // Folders and links made.
    return full ? QStringList{u"ENOSPC"_s, u"EACCES"_s} : QStringList{u"ENOSPC"_s};
}

// The words in which a message names the cause, in Portuguese.
QRegularExpression causeWords(const QString &err)
{
    const QString words = err == u"ENOSPC"
                              ? u"disco está cheio|disco cheio|espaço disponível|espaço no disco"_s
                          : err == u"EIO" ? u"entrada/saída|erro de leitura ou gravação"_s
                                          : u"permissão negada|sem permissão"_s;
    return QRegularExpression(words, QRegularExpression::CaseInsensitiveOption);
}

// One call as strace wrote it: process, call, the line.
struct Call
{
    qint64 pid = 0;
    QString name;
    QString line;
};

QList<Call> parseLog(const QString &path)
{
    static const QRegularExpression start(u"^(?:(\\d+) +)?([a-z_0-9]+)\\("_s);
    static const QRegularExpression resumed(u"^(?:(\\d+) +)?<\\.\\.\\. execve resumed>"_s);
    QList<Call> calls;
    const QList<QByteArray> lines = tavtest::readFile(path).split('\n');
    for (const QByteArray &raw : lines) {
        const QString line = QString::fromUtf8(raw);
        const auto m = start.match(line);
        if (m.hasMatch()) {
            calls.append({m.captured(1).toLongLong(), m.captured(2), line});
            continue;
        }
        // The end of an exec strace wrote in two lines: the program runs from there on.
        const auto r = resumed.match(line);
        if (r.hasMatch())
            calls.append({r.captured(1).toLongLong(), u"\u0001resumed"_s, line});
    }
    return calls;
}

// The paths a call touches, as strace -y shows them: for the calls that take paths their
// quoted arguments (relative ones joined to the folder shown before them), for the others
// the files behind their descriptors.
QStringList pathsOf(const Call &c)
{
    QStringList paths;
    static const QRegularExpression decoded(u"\\b\\d+<([^>]*)>|AT_FDCWD<([^>]*)>"_s);
    static const QRegularExpression quoted(u"\"((?:[^\"\\\\]|\\\\.)*)\""_s);
    const int args = c.line.indexOf(u'(');
    const int result = c.line.lastIndexOf(u") = "_s);
    const QString inside = c.line.mid(args + 1, result > args ? result - args - 1 : -1);
    if (takesPaths(c.name)) {
        QString folder;
        int pos = 0;
        while (pos < inside.size()) {
            const auto d = decoded.match(inside, pos);
            const auto q = quoted.match(inside, pos);
            if (q.hasMatch() && (!d.hasMatch() || q.capturedStart() < d.capturedStart())) {
                QString p = q.captured(1);
                if (!p.startsWith(u'/') && !folder.isEmpty())
                    p = folder + u'/' + p;
                paths.append(p);
                pos = q.capturedEnd();
            } else if (d.hasMatch()) {
                folder = d.captured(1).isEmpty() ? d.captured(2) : d.captured(1);
                pos = d.capturedEnd();
            } else {
                break;
            }
        }
        return paths;
    }
    // Descriptors: only those before the first quoted argument (the data of a write).
    const int data = inside.indexOf(u'"');
    const QString head = data < 0 ? inside : inside.left(data);
    for (auto it = decoded.globalMatch(head); it.hasNext();) {
        const auto m = it.next();
        paths.append(m.captured(1).isEmpty() ? m.captured(2) : m.captured(1));
    }
    return paths;
}

// A file's name with what differs from run to run (a process number, random letters) taken
// out, so that the temporary files of two runs count as one.
QString sameFile(QString path)
{
    static const QRegularExpression pid(
        u"(\\.pgp-tmp-)\\d+-\\w{6}$|(\\.#lk0x)[0-9a-f]+\\.[^/]*$|(\\.)[A-Za-z0-9]{6}$"_s);
    return path.replace(pid, u"\\1\\2\\3*"_s);
}

// Whether a call writes: opens for writing, or any of the calls that change files.
bool onDataPath(const Call &c)
{
    if (c.name.startsWith(u"open"))
        return c.line.contains(u"O_WRONLY") || c.line.contains(u"O_RDWR") || c.line.contains(u"O_CREAT");
    return true;
}

// ---------------------------------------------------------------------------------------------
// Runs and their judgement.

enum Problem : int
{
    Lost = 1,         // the earlier state damaged: an old target, a keyring, an installed file
    FalseSuccess = 2, // success reported, the result not whole or not right
    Changed = 4,      // failure reported, yet the state moved
    NoCause = 8,      // the message does not name the cause in Portuguese
    Leftover = 16,    // a temporary file left behind
    Hang = 32,
    Crash = 64,
    Stuck = 128, // the next run does not get back to a good state
};

// What fails the sweep: a loss, a false success, a state the next run cannot get out of, a
// hang, a crash. A message without its cause, a temporary file left or a state that moved
// though the failure was told are listed and counted, and do not fail it.
constexpr int kFailing = Lost | FalseSuccess | Stuck | Hang | Crash;

const std::pair<Problem, const char *> kProblemNames[] = {
    {Lost, "lost"},         {FalseSuccess, "false-success"},
    {Changed, "changed"},   {NoCause, "no-cause"},
    {Leftover, "leftover"}, {Hang, "hang"},
    {Crash, "crash"},       {Stuck, "stuck"},
};

QString problemNames(int problems)
{
    QStringList names;
    for (const auto &[p, name] : kProblemNames) {
        if (problems & p)
            names.append(QString::fromLatin1(name));
    }
    return names.join(u',');
}

struct Outcome
{
    bool hung = false;
    bool crashed = false;
    int exitCode = -1;
    QString text;      // what the user reads: the command's messages, or the boxes and status
    QStringList boxes; // the boxes, for the window steps
    QString status;    // the step's status line
};

struct Verdict
{
    bool success = false;
    int problems = 0;
    QStringList notes;
    void add(Problem p, const QString &note)
    {
        problems |= p;
        notes.append(note);
    }
};

struct Sandbox
{
    QString root;   // every file of the sweep below it
    QString prefix; // TAVELIN_PREFIX
    QString home;   // PGPPATH, the GnuPG home
    QString ref;    // reference files, never touched by a run
    QString c(const QString &rel) const { return prefix + u"/drive_c/"_s + rel; }
};

struct Operation
{
    QString name;
    QString step;            // faultstep's step; empty for a pgp command
    QStringList args;        // the pgp command's arguments
    QByteArray input;        // its standard input
    QString cwd;             // its folder
    QString stdoutFile;      // where its standard output goes (a listing), or nowhere
    QStringList extraDomain; // more roots whose files are the operation's (the template)
    QProcessEnvironment env;
    int timeoutSeconds = 20; // several times what a run takes under strace
    bool settle = false;     // the home must have been left alone for a while (the kept listing)
    std::function<void()> build;
    // Judges a run: sets success from the outcome and the files, adds the problems. The start
    // trees of the prefix and of the home are given for the comparisons.
    std::function<void(const Outcome &, const Tree &, const Tree &, Verdict &)> judge;
};

// One call to fail: the Nth call of its kind in the start-th run of a program.
struct Target
{
    QString program; // pgp, gpg, gpg-connect-agent, faultstep
    int start = 1;
    QString call;
    QString err;
    int n = 0;
};

struct Row
{
    QString op, call, err;
    int runs = 0, whole = 0, honest = 0, lostOrFalse = 0, other = 0, hangOrCrash = 0, expected = 0;
};

struct Expected
{
    QString op, call, err, problem, reason;
    int used = 0;
};

struct Finding
{
    QString op;
    Target target;
    int problems = 0;
    QStringList notes;
    QString injected;
    QString text;
    QString expectedReason;
};

class Sweep
{
public:
    Sandbox box;
    QString pgp, faultstep, fakePgp, fakeTerminal, templateDir;
    bool full = false;
    bool verbose = false;
    QList<Expected> expected;
    QList<Row> rows;
    QList<Finding> findings;

    Tree basePrefix, baseHome; // as the set-up left them
    QString wrapDir;           // the wrappers of the programs pgp starts
    QString wrapState;         // their count of starts in a run

    Outcome run(const Operation &op, const Target *target, const QString &log);
    void record(const Operation &op, const Target &t, const Outcome &o, Verdict &v, Row &row,
                const QString &log);
    void sweep(const Operation &op);
    QStringList keyIds(bool secret = false);

private:
    bool inDomain(const Operation &op, const QString &path) const;
};

QStringList Sweep::keyIds(bool secret)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(u"GNUPGHOME"_s);
    const tavtest::ProcessRun r =
        tavtest::runProcess(u"gpg"_s,
                            {u"--homedir"_s, box.home, u"--batch"_s, u"--with-colons"_s,
                             secret ? u"--list-secret-keys"_s : u"--list-keys"_s},
                            {}, env);
    QStringList ids;
    for (const QByteArray &line : r.out.split('\n')) {
        if (line.startsWith("uid:"))
            ids.append(QString::fromUtf8(line.split(':').value(9)));
    }
    ids.sort();
    return ids;
}

bool Sweep::inDomain(const Operation &op, const QString &path) const
{
    if (path.startsWith(box.root + u'/') && !path.startsWith(box.ref + u'/') &&
        !path.startsWith(wrapDir + u'/') && !path.startsWith(wrapState + u'/'))
        return true;
    for (const QString &root : op.extraDomain) {
        if (path == root || path.startsWith(root + u'/'))
            return true;
    }
    return false;
}

Outcome Sweep::run(const Operation &op, const Target *target, const QString &log)
{
    // The count follows every process (and sees which program each one runs); a run with a
    // fault traces only the process it fails a call of, so that no other process meets it.
    QStringList trace{u"-qq"_s, u"-y"_s, u"-o"_s, log};
    if (!target) {
        trace << u"-e"_s << u"trace="_s + kCalls.join(u',') + u",execve"_s;
        if (op.step.isEmpty())
            trace.prepend(u"-f"_s);
    } else {
        trace << u"-e"_s << u"trace="_s + target->call << u"-e"_s
              << u"inject=%1:error=%2:when=%3"_s.arg(target->call, target->err).arg(target->n);
    }
    QProcess p;
    QProcessEnvironment env = op.env;
    if (!op.step.isEmpty()) {
        p.setProgram(faultstep);
        p.setArguments({op.step, u"once"_s});
        env.insert(u"FAULTSTEP_STRACE"_s, trace.join(u'\n'));
    } else if (!target || target->program == u"pgp") {
        p.setProgram(u"strace"_s);
        p.setArguments(trace + QStringList{u"--"_s, pgp} + op.args);
    } else {
        // A program pgp starts (through PATH) is reached by the wrapper of its name, which
        // runs the Nth start of it under strace and every other start as it is.
        QDir(wrapState).removeRecursively();
        QDir().mkpath(wrapState);
        env.insert(u"PATH"_s, wrapDir + u':' + env.value(u"PATH"_s));
        env.insert(u"FAULTSWEEP_STATE"_s, wrapState);
        env.insert(u"FAULTSWEEP_TARGET"_s, target->program);
        env.insert(u"FAULTSWEEP_START"_s, QString::number(target->start));
        env.insert(u"FAULTSWEEP_STRACE"_s, trace.join(u' '));
        p.setProgram(pgp);
        p.setArguments(op.args);
    }
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(op.cwd.isEmpty() ? box.root : op.cwd);
    if (!op.stdoutFile.isEmpty())
        p.setStandardOutputFile(op.stdoutFile);
    // A process group of its own, so that a run that hangs is ended with all it started.
    p.setChildProcessModifier([] { ::setpgid(0, 0); });
    Outcome o;
    QFile::remove(log);
    p.start();
    if (!p.waitForStarted(30000)) {
        o.crashed = true;
        o.text = u"não começou: "_s + p.errorString();
        return o;
    }
    p.write(op.input);
    p.closeWriteChannel();
    if (!p.waitForFinished(op.timeoutSeconds * 1000)) {
        ::kill(-pid_t(p.processId()), SIGKILL);
        p.waitForFinished();
        o.hung = true;
    }
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    const QString err = QString::fromUtf8(p.readAllStandardError());
    o.crashed = !o.hung && p.exitStatus() == QProcess::CrashExit;
    o.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    if (op.step.isEmpty()) {
        o.text = err + out;
    } else {
        for (const QString &line : out.split(u'\n', Qt::SkipEmptyParts)) {
            if (line.startsWith(u"box: "))
                o.boxes.append(line.mid(5));
            else if (line.startsWith(u"status: "))
                o.status = line.mid(8);
        }
        o.text = o.boxes.join(u'\n') + u'\n' + o.status + u'\n' + err;
    }
    return o;
}

// The names a temporary file gets: ours (.pgp-tmp-PID-XXXXXX, .NAME.XXXXXX), QSaveFile's
// (NAME.XXXXXX), GnuPG's (NAME.tmp, locks), the link made beside (NAME.novo), the listing
// script's (chaves.XXXXXX).
bool looksTemporary(const QString &rel)
{
    static const QRegularExpression names(u"(^|/)(\\.pgp-tmp-[^/]*|[^/]*\\.tmp|\\.[^/]+\\.[A-Za-z0-9]{6}|[^/"
                                          u".]+\\.[^/]*[A-Za-z0-9]{6}|[^/]+\\.novo|"
                                          u"[^/]*\\.lock|\\.#lk[^/]*)$"_s);
    const QString name = rel.section(u'/', -1);
    // A name of ours has six random characters after its last dot; a plain extension has not.
    if (names.match(rel).hasMatch()) {
        const QString ext = name.section(u'.', -1);
        if (name.startsWith(u".pgp-tmp-") || name.endsWith(u".tmp") || name.endsWith(u".novo") ||
            name.endsWith(u".lock") || name.startsWith(u".#lk"))
            return true;
        return ext.size() == 6 && ext != u"listing"_s && ext.contains(QRegularExpression(u"[A-Z0-9]"_s));
    }
    return false;
}

// The common judgement of the files: on success only the result files may have changed; on
// failure none; nothing new but the results and what the tools keep (volatile) may appear.
void judgeFiles(const QString &root, const Tree &before, const QStringList &results,
                const std::function<bool(const QString &)> &isVolatile, bool success,
                const std::function<bool(const QString &)> &resultRight, Verdict &v)
{
    const Tree after = scan(root);
    for (const auto &[rel, e] : before) {
        if (isVolatile(rel))
            continue;
        const bool isResult = results.contains(rel);
        if (success && isResult)
            continue;
        const auto a = after.find(rel);
        if (a == after.end()) {
            v.add(Lost, rel + u" sumiu"_s);
        } else if (!(a->second == e)) {
            // A result put in place though the command failed is whole, not lost; anything
            // else standing at an old file's name is a loss.
            if (!success && isResult && resultRight && resultRight(rel))
                v.add(Changed, rel + u" trocado apesar da falha"_s);
            else
                v.add(Lost, rel + u" alterado"_s);
        }
    }
    for (const auto &[rel, e] : after) {
        if (before.count(rel))
            continue;
        if (looksTemporary(rel)) {
            v.add(Leftover, rel);
            continue;
        }
        if (isVolatile(rel))
            continue;
        if (results.contains(rel)) {
            if (!success && !(resultRight && resultRight(rel)))
                v.add(Lost, rel + u" meio escrito deixado"_s);
            else if (!success)
                v.add(Changed, rel + u" criado apesar da falha"_s);
            continue;
        }
        v.add(Leftover, rel);
    }
}

void judgeMessage(const Outcome &o, const QString &err, Verdict &v)
{
    if (!o.text.contains(causeWords(err)))
        v.add(NoCause, u"a mensagem não diz a causa"_s);
}

QString injectedCalls(const QString &log)
{
    QStringList hit;
    for (const Call &c : parseLog(log)) {
        if (c.line.contains(u"(INJECTED)"))
            hit.append(c.line.left(240));
    }
    return hit.join(u"\n      "_s);
}

// The calls of each process of the count, by the program it ran and the how-manieth start of
// that program it was; the calls a process made before its exec are not its program's.
// The commands of gpg, by which its starts are told apart: how many starts come before a
// given one may vary from run to run (pgp asks the agent while it lists the keys, and what it
// does next depends on the answer), what each start is for does not.
const QStringList kGpgCommands = {
    u"--version"_s,
    u"--list-keys"_s,
    u"--list-secret-keys"_s,
    u"--import"_s,
    u"--export"_s,
    u"--delete-key"_s,
    u"--delete-keys"_s,
    u"--delete-secret-and-public-key"_s,
    u"--delete-secret-keys"_s,
    u"--sign"_s,
    u"--encrypt"_s,
    u"--decrypt"_s,
    u"--quick-gen-key"_s,
    u"--quick-add-key"_s,
    u"--quick-sign-key"_s,
    u"--quick-lsign-key"_s,
    u"--generate-key"_s,
    u"--gen-key"_s,
    u"--edit-key"_s,
    u"--check-trustdb"_s,
    u"--verify"_s,
};

// The role of a start: the program's name and, for gpg, its command ("gpg--list-keys").
QString roleOf(const QString &name, const QStringList &args)
{
    for (const QString &a : args) {
        if (kGpgCommands.contains(a))
            return name + a;
    }
    return name;
}

std::map<std::pair<QString, int>, QList<Call>> callsByProgram(const QList<Call> &log, const QString &root)
{
    std::map<qint64, std::pair<QString, int>> program;
    std::map<QString, int> starts;
    std::map<std::pair<QString, int>, QList<Call>> out;
    static const QRegularExpression exec(u"execve\\(\"([^\"]*)\", \\[(.*)"_s);
    static const QRegularExpression arg(u"\"((?:[^\"\\\\]|\\\\.)*)\""_s);
    // With several processes strace may cut an exec in two lines ("<unfinished ...>", then
    // "<... execve resumed>"): the role waits for the line that says the exec succeeded.
    std::map<qint64, QString> pending;
    const auto started = [&](qint64 pid, const QString &role) { program[pid] = {role, ++starts[role]}; };
    for (const Call &c : log) {
        if (c.name == u"execve") {
            const auto m = exec.match(c.line);
            if (!m.hasMatch())
                continue;
            QStringList args;
            for (auto it = arg.globalMatch(m.captured(2)); it.hasNext();)
                args.append(it.next().captured(1));
            const QString role = roleOf(m.captured(1).section(u'/', -1), args.mid(1));
            if (c.line.endsWith(u" = 0"))
                started(c.pid, role);
            else if (c.line.endsWith(u"<unfinished ...>"))
                pending[c.pid] = role;
            continue;
        }
        if (c.name == u"\u0001resumed") {
            const auto p = pending.find(c.pid);
            if (p != pending.end() && c.line.endsWith(u" = 0"))
                started(c.pid, p->second);
            pending.erase(c.pid);
            continue;
        }
        // Without -f there is one process, the root, and no exec of it in the log.
        if (c.pid == 0 && !program.count(0))
            program[0] = {root, 1};
        const auto p = program.find(c.pid);
        if (p != program.end())
            out[p->second].append(c);
    }
    return out;
}

void Sweep::record(const Operation &op, const Target &t, const Outcome &o, Verdict &v, Row &row,
                   const QString &log)
{
    ++row.runs;
    if (!v.problems) {
        ++(v.success ? row.whole : row.honest);
        return;
    }
    Finding f{op.name, t, v.problems, v.notes, injectedCalls(log), o.text.trimmed(), {}};
    const auto fits = [](const QString &want, const QString &have) { return want == u"*" || want == have; };
    for (Expected &e : expected) {
        bool all = true;
        for (const auto &[p, name] : kProblemNames) {
            if ((v.problems & p) && !fits(e.problem, QString::fromLatin1(name)))
                all = false;
        }
        if (fits(e.op, op.name) && fits(e.call, t.call) && fits(e.err, t.err) && all) {
            ++e.used;
            f.expectedReason = e.reason;
            break;
        }
    }
    if (!f.expectedReason.isEmpty())
        ++row.expected;
    else if (v.problems & (Hang | Crash))
        ++row.hangOrCrash;
    else if (v.problems & kFailing)
        ++row.lostOrFalse;
    else
        ++row.other;
    findings.append(f);
}

void Sweep::sweep(const Operation &op)
{
    // Every operation starts from the home and prefix as the set-up left them.
    restore(box.prefix, basePrefix);
    restore(box.home, baseHome);
    op.build();
    const Tree prefixStart = scan(box.prefix);
    const Tree homeStart = scan(box.home);
    const QString log = box.root + u"/trace.log"_s;
    if (op.settle)
        ::sleep(3);

    // The count: every call of every kind, per process.
    const Outcome counted = run(op, nullptr, log);
    Verdict first;
    op.judge(counted, prefixStart, homeStart, first);
    const QString root = op.step.isEmpty() ? u"pgp"_s : u"faultstep"_s;
    const auto byProgram = callsByProgram(parseLog(log), root);
    restore(box.prefix, prefixStart);
    restore(box.home, homeStart);
    if (!first.success || first.problems) {
        std::printf("%s: the run without faults did not succeed (%s): %s\n", qPrintable(op.name),
                    qPrintable(problemNames(first.problems) + u' ' + first.notes.join(u"; "_s)),
                    qPrintable(counted.text.left(800)));
        Row row{op.name, u"(sem falha)"_s, u"-"_s};
        Target none{root, 1, u"-"_s, u"-"_s, 0};
        first.problems |= FalseSuccess;
        record(op, none, counted, first, row, log);
        rows.append(row);
        return;
    }

    if (verbose) {
        for (const auto &[who, calls] : byProgram)
            std::printf("  %s: %s#%d makes %d calls\n", qPrintable(op.name), qPrintable(who.first),
                        who.second, int(calls.size()));
    }
    // The targets: for each call kind, every call of a process on the operation's files (in
    // the quick pass, those on its data path).
    std::map<QString, QList<Target>> targets;
    for (const auto &[who, calls] : byProgram) {
        std::map<QString, int> seen;
        // The quick pass takes the first and the last call of a kind on each file.
        std::map<std::pair<QString, QString>, QList<int>> perFile;
        for (const Call &c : calls) {
            const int n = ++seen[c.name];
            // A folder or file that was there already answers EEXIST before anything else
            // could fail: another error there never happens.
            if (c.line.contains(u"= -1 EEXIST"_s))
                continue;
            bool ours = false;
            QString file;
            for (const QString &path : pathsOf(c)) {
                if (inDomain(op, path)) {
                    ours = true;
                    file = sameFile(path);
                }
            }
            if (!ours)
                continue;
            if (full)
                targets[c.name].append({who.first, who.second, c.name, {}, n});
            else if (onDataPath(c))
                perFile[{c.name, file}].append(n);
        }
        for (const auto &[key, ns] : perFile) {
            QList<int> pick{ns.first()};
            if (ns.last() != ns.first())
                pick.append(ns.last());
            for (int n : pick)
                targets[key.first].append({who.first, who.second, key.first, {}, n});
        }
    }
    for (auto &[call, list] : targets)
        std::sort(list.begin(), list.end(), [](const Target &a, const Target &b) {
            return std::tie(a.program, a.start, a.n) < std::tie(b.program, b.start, b.n);
        });

    for (const auto &[call, list] : targets) {
        for (const QString &err : errnosFor(call, full)) {
            Row row{op.name, call, err};
            for (Target t : list) {
                t.err = err;
                if (op.settle)
                    ::sleep(3);
                const Outcome o = run(op, &t, log);
                Verdict v;
                if (o.hung)
                    v.add(Hang, u"não terminou em %1 s"_s.arg(op.timeoutSeconds));
                if (o.crashed)
                    v.add(Crash, u"terminou por um sinal"_s);
                op.judge(o, prefixStart, homeStart, v);
                if (!v.success && !(v.problems & (Hang | Crash)))
                    judgeMessage(o, err, v);
                if (!tavtest::readFile(log).contains("(INJECTED)"))
                    v.notes.append(u"(nenhuma chamada falhou: o processo tomou outro caminho)"_s);
                record(op, t, o, v, row, log);
                if (verbose)
                    std::printf("  %s %s#%d %s %s N=%d: %s %s\n", qPrintable(op.name), qPrintable(t.program),
                                t.start, qPrintable(call), qPrintable(err), t.n,
                                v.success ? "sucesso" : "falha",
                                qPrintable(problemNames(v.problems) + u' ' + v.notes.join(u"; "_s)));
                restore(box.prefix, prefixStart);
                restore(box.home, homeStart);
            }
            rows.append(row);
            std::printf("%-14s %-16s %-7s %5d runs  %5d whole  %5d failed honestly  %3d lost/false  %3d "
                        "other  %3d hang/crash  %3d expected\n",
                        qPrintable(row.op), qPrintable(row.call), qPrintable(row.err), row.runs, row.whole,
                        row.honest, row.lostOrFalse, row.other, row.hangOrCrash, row.expected);
            std::fflush(stdout);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The operations.

const QString kAna = u"Ana Souza <ana@x.com.br>"_s;
const QString kBruno = u"Bruno Lima <bruno@y.com>"_s;
const QString kCaio = u"Caio Prado <caio@x.com.br>"_s;
const QString kDora = u"Dora Lima <dora@x.com.br>"_s;

bool homeVolatile(const QString &rel)
{
    // What GnuPG and the command keep for themselves: the seed, the trust databases, the
    // keyring's backup, the kept listings, the secret keys the agent writes, revocations.
    static const QStringList files{u"random_seed"_s,      u"tofu.db"_s,      u"tofu.db-journal"_s,
                                   u"trustdb.gpg"_s,      u"pubring.pgp~"_s, u".pgp-listing-kv"_s,
                                   u".pgp-listing-kvs"_s, u"sshcontrol"_s,   u".gpg-v21-migrated"_s};
    return files.contains(rel) || rel.startsWith(u"private-keys-v1.d/") ||
           rel.startsWith(u"openpgp-revocs.d/");
}

QList<Operation> operations(Sweep &s)
{
    const Sandbox &b = s.box;
    QProcessEnvironment pgpEnv = QProcessEnvironment::systemEnvironment();
    pgpEnv.remove(u"GNUPGHOME"_s);
    pgpEnv.insert(u"PGPPATH"_s, b.home);
    pgpEnv.insert(u"TAVELIN_PREFIX"_s, b.prefix);
    pgpEnv.insert(u"TAVELIN_MOUNT_ROOTS"_s, QString());
    pgpEnv.insert(u"LC_ALL"_s, u"C.UTF-8"_s);
    pgpEnv.remove(u"TAVELIN_TERMINAL"_s);

    const QByteArray document = tavtest::readFile(b.ref + u"/carta.txt"_s);
    const QByteArray message = tavtest::readFile(b.ref + u"/carta.pgp"_s);

    // After a pgp command: the keyring lists the keys it must, through the command itself
    // (its kept listing too), and the command's output files are judged.
    // After a pgp command: the next listing (through the command, its kept listing too) shows
    // the keys of the earlier state, or after a success those of the new one. A key of the
    // earlier state missing after a failure is lost; the new state after a failure moved.
    auto keysAre = [&s](const QStringList &before, const QStringList &after, Verdict &v) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(u"GNUPGHOME"_s);
        env.insert(u"PGPPATH"_s, s.box.home);
        env.insert(u"TAVELIN_PREFIX"_s, s.box.prefix);
        const tavtest::ProcessRun r =
            tavtest::runProcess(u"timeout"_s, {u"30"_s, s.pgp, u"-kv"_s}, {}, env, s.box.root);
        if (r.code != 0) {
            v.add(Stuck, u"a listagem seguinte falhou (%1): %2"_s.arg(r.code).arg(QString::fromUtf8(r.err)));
            return;
        }
        QStringList ids;
        for (const QString &line : win::fromCp1252(r.out).split(u"\r\n"_s)) {
            if (line.startsWith(u"pub"))
                ids.append(line.mid(30).trimmed());
        }
        ids.sort();
        const QStringList &want = v.success ? after : before;
        if (ids == want || (v.problems & FalseSuccess))
            return;
        if (!v.success && ids == after)
            v.add(Changed, u"a listagem seguinte mostra o novo estado apesar da falha"_s);
        else
            v.add(Lost, u"a listagem seguinte mostra %1"_s.arg(ids.join(u", "_s)));
    };
    auto sortedKeys = [](QStringList keys) {
        keys.sort();
        return keys;
    };
    const QStringList two = sortedKeys({kAna, kBruno});
    const QStringList three = sortedKeys({kAna, kBruno, kCaio});
    const QStringList withDora = sortedKeys({kAna, kBruno, kDora});

    QList<Operation> ops;

    // pgp -es: the document encrypted for Bruno and signed by Ana over an older message.
    {
        Operation op;
        op.name = u"-es"_s;
        op.args = {u"-es"_s, u"C:\\dados\\carta.txt"_s, kBruno, u"-u"_s, kAna,
                   u"-o"_s,  u"C:\\dados\\carta.pgp"_s};
        op.input = "s\nsenha da Ana\n";
        op.env = pgpEnv;
        op.build = [&b, document] {
            tavtest::writeFile(b.c(u"dados/carta.txt"_s), document);
            tavtest::writeFile(b.c(u"dados/carta.pgp"_s), "mensagem antiga\n");
        };
        const QString target = u"drive_c/dados/carta.pgp"_s;
        op.judge = [&s, document, target, keysAre, two](const Outcome &o, const Tree &prefix,
                                                        const Tree &home, Verdict &v) {
            // Right: Bruno's key opens it to the document, Ana's signature verifies.
            const auto right = [&s, document](const QString &) {
                QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
                env.remove(u"GNUPGHOME"_s);
                const tavtest::ProcessRun r =
                    tavtest::runProcess(u"gpg"_s,
                                        {u"--homedir"_s, s.box.home, u"--batch"_s, u"--pinentry-mode"_s,
                                         u"loopback"_s, u"--passphrase-fd"_s, u"0"_s, u"--status-fd"_s,
                                         u"2"_s, u"--decrypt"_s, s.box.c(u"dados/carta.pgp"_s)},
                                        "senha do Bruno\n", env);
                return r.code == 0 && r.out == document && r.err.contains("[GNUPG:] VALIDSIG");
            };
            v.success = o.exitCode == 0;
            if (v.success && !right(target))
                v.add(FalseSuccess, u"carta.pgp não abre no documento assinado"_s);
            judgeFiles(
                s.box.prefix, prefix, {target}, [](const QString &) { return false; }, v.success, right, v);
            judgeFiles(s.box.home, home, {}, homeVolatile, v.success, {}, v);
            keysAre(two, two, v);
        };
        ops.append(op);
    }

    // pgp -p: the message decrypted in the work folder over an older plain file.
    {
        Operation op;
        op.name = u"-p"_s;
        op.args = {u"-p"_s, u"c:\\tavelin\\trab\\carta.pgp"_s};
        op.input = "s\nsenha do Bruno\n";
        op.env = pgpEnv;
        op.cwd = b.c(u"tavelin/trab"_s);
        op.build = [&b, message] {
            tavtest::writeFile(b.c(u"tavelin/trab/carta.pgp"_s), message);
            tavtest::writeFile(b.c(u"tavelin/trab/carta.txt"_s), "documento antigo\n");
        };
        const QString target = u"drive_c/tavelin/trab/carta.txt"_s;
        op.judge = [&s, document, target, keysAre, two](const Outcome &o, const Tree &prefix,
                                                        const Tree &home, Verdict &v) {
            const auto right = [&s, document](const QString &) {
                return tavtest::readFile(s.box.c(u"tavelin/trab/carta.txt"_s)) == document;
            };
            v.success = o.exitCode == 0;
            if (v.success && !right(target))
                v.add(FalseSuccess, u"carta.txt não é o documento"_s);
            if (v.success && !o.text.contains(u"Assinatura correta de \"Ana Souza <ana@x.com.br>\""_s))
                v.add(FalseSuccess, u"a assinatura não foi dada por correta"_s);
            judgeFiles(
                s.box.prefix, prefix, {target}, [](const QString &) { return false; }, v.success, right, v);
            judgeFiles(s.box.home, home, {}, homeVolatile, v.success, {}, v);
            keysAre(two, two, v);
        };
        ops.append(op);
    }

    // The commands that write the keyring: the keys it must list after a success (public and
    // with a secret part), the keyring whole and unchanged after a failure.
    const auto keyringOp = [&](const QString &name, const QStringList &args, const QByteArray &input,
                               const std::function<void()> &build, const QStringList &before,
                               const QStringList &after, const QStringList &secretAfter) {
        Operation op;
        op.name = name;
        op.args = args;
        op.input = input;
        op.env = pgpEnv;
        op.build = build;
        op.judge = [&s, keysAre, before, after, secretAfter](const Outcome &o, const Tree &prefix,
                                                             const Tree &home, Verdict &v) {
            v.success = o.exitCode == 0;
            const auto right = [&s, after, secretAfter](const QString &) {
                return s.keyIds() == after && (secretAfter.isEmpty() || s.keyIds(true) == secretAfter);
            };
            if (v.success && !right({}))
                v.add(FalseSuccess, u"o chaveiro lista %1 (secretas: %2)"_s.arg(
                                        s.keyIds().join(u", "_s), s.keyIds(true).join(u", "_s)));
            judgeFiles(
                s.box.prefix, prefix, {}, [](const QString &) { return false; }, v.success, {}, v);
            judgeFiles(s.box.home, home, {u"pubring.pgp"_s}, homeVolatile, v.success, right, v);
            keysAre(before, after, v);
        };
        ops.append(op);
    };
    // -ka: Caio's key copy added (not certified).
    keyringOp(
        u"-ka"_s, {u"-ka"_s, u"C:\\chaves\\caio.asc"_s}, "n\n",
        [&b] { tavtest::writeFile(b.c(u"chaves/caio.asc"_s), tavtest::readFile(b.ref + u"/caio.asc"_s)); },
        two, three, {});
    // -kg: a new pair for Dora.
    keyringOp(
        u"-kg"_s, {u"-kg"_s, u"1"_s}, "Dora Lima\ndora@x.com.br\nsenha da Dora\nsenha da Dora\n", [] {}, two,
        withDora, withDora);
    // -kr: Caio's key removed.
    keyringOp(u"-kr"_s, {u"-kr"_s, kCaio}, "s\n",
              [&s] {
                  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
                  env.remove(u"GNUPGHOME"_s);
                  tavtest::runProcess(
                      u"gpg"_s,
                      {u"--homedir"_s, s.box.home, u"--batch"_s, u"--import"_s, s.box.ref + u"/caio.asc"_s},
                      {}, env);
              },
              three, two, {});

    // pgp -kxa: Ana's key copied over an older copy.
    {
        Operation op;
        op.name = u"-kxa"_s;
        op.args = {u"-kxa"_s, kAna, u"C:\\chaves\\ana"_s};
        op.env = pgpEnv;
        op.build = [&b] { tavtest::writeFile(b.c(u"chaves/ana.asc"_s), "cópia antiga\n"); };
        const QString target = u"drive_c/chaves/ana.asc"_s;
        op.judge = [&s, target, keysAre, two](const Outcome &o, const Tree &prefix, const Tree &home,
                                              Verdict &v) {
            const auto right = [&s](const QString &) {
                QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
                env.remove(u"GNUPGHOME"_s);
                const tavtest::ProcessRun armour =
                    tavtest::runProcess(u"gpg"_s, {u"--homedir"_s, s.box.home, u"--batch"_s, u"--dearmor"_s},
                                        tavtest::readFile(s.box.c(u"chaves/ana.asc"_s)), env);
                const tavtest::ProcessRun key = tavtest::runProcess(
                    u"gpg"_s, {u"--homedir"_s, s.box.home, u"--batch"_s, u"--export"_s, u'=' + kAna}, {},
                    env);
                return armour.code == 0 && !key.out.isEmpty() && armour.out == key.out;
            };
            v.success = o.exitCode == 0;
            if (v.success && !right(target))
                v.add(FalseSuccess, u"ana.asc não é a chave da Ana"_s);
            judgeFiles(
                s.box.prefix, prefix, {target}, [](const QString &) { return false; }, v.success, right, v);
            judgeFiles(s.box.home, home, {}, homeVolatile, v.success, {}, v);
            keysAre(two, two, v);
        };
        ops.append(op);
    }

    // pgp -kv, as the listing script runs it (standard output into a file beside chaves), with
    // no kept listing (it is made) and with one (it is read).
    for (const bool kept : {false, true}) {
        Operation op;
        op.name = kept ? u"-kv kept"_s : u"-kv"_s;
        op.args = {u"-kv"_s};
        op.env = pgpEnv;
        op.settle = true;
        op.stdoutFile = b.c(u"tavelin/listagem.txt"_s);
        op.build = [&s, kept] {
            QDir().mkpath(s.box.c(u"tavelin"_s));
            QFile::remove(s.box.home + u"/.pgp-listing-kv"_s);
            if (kept) {
                ::sleep(3);
                QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
                env.remove(u"GNUPGHOME"_s);
                env.insert(u"PGPPATH"_s, s.box.home);
                env.insert(u"TAVELIN_PREFIX"_s, s.box.prefix);
                tavtest::runProcess(s.pgp, {u"-kv"_s}, {}, env, s.box.root);
            }
        };
        op.judge = [&s, keysAre, two](const Outcome &o, const Tree &prefix, const Tree &home, Verdict &v) {
            const QByteArray listing = tavtest::readFile(s.box.ref + u"/listing"_s);
            v.success = o.exitCode == 0;
            // What the program reads of a listing is its key lines; the header names the
            // keyring by a path that may be shown another way.
            const auto keyLines = [](const QByteArray &bytes) {
                QList<QByteArray> lines;
                for (const QByteArray &line : bytes.split('\n')) {
                    if (line.startsWith("pub") || line.startsWith("sec"))
                        lines.append(line);
                }
                return lines;
            };
            const auto right = [&s, listing, keyLines](const QString &) {
                return keyLines(tavtest::readFile(s.box.c(u"tavelin/listagem.txt"_s))) == keyLines(listing);
            };
            if (v.success && !right({}))
                v.add(FalseSuccess, u"a listagem não mostra as mesmas chaves"_s);
            // The listing file is the script's temporary file: what a failed run left in it is
            // thrown away by the script, so only success is judged there.
            judgeFiles(
                s.box.prefix, prefix, {u"drive_c/tavelin/listagem.txt"_s},
                [](const QString &rel) { return rel == u"drive_c/tavelin/listagem.txt"; }, v.success, right,
                v);
            judgeFiles(s.box.home, home, {}, homeVolatile, v.success, {}, v);
            keysAre(two, two, v);
        };
        ops.append(op);
    }

    // The program's own file work, through faultstep.
    QProcessEnvironment stepEnv = QProcessEnvironment::systemEnvironment();
    stepEnv.insert(u"TAVELIN_PREFIX"_s, b.prefix);
    stepEnv.insert(u"TAVELIN_MOUNT_ROOTS"_s, QString());
    stepEnv.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    stepEnv.insert(u"LC_ALL"_s, u"C.UTF-8"_s);
    stepEnv.insert(u"TAVELIN_TERMINAL"_s, s.fakeTerminal);
    stepEnv.insert(u"FAKEPGP_PLAIN_NAME"_s, u"carta.txt"_s);
    const QByteArray plain = QByteArray("documento decriptografado\r\n").repeated(1000);
    stepEnv.insert(u"FAKEPGP_PLAIN_CONTENT"_s, QString::fromLatin1(plain));
    stepEnv.remove(u"FAKEPGP_LOG"_s);
    stepEnv.remove(u"GNUPGHOME"_s);

    const auto copyTemplate = [&s](const QString &to) {
        QDirIterator it(s.templateDir, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString from = it.next();
            const QString rel = QDir(s.templateDir).relativeFilePath(from);
            if (it.fileInfo().isDir())
                QDir().mkpath(to + u'/' + rel);
            else if (it.fileName() != u".keep")
                tavtest::writeFile(to + u'/' + rel, tavtest::readFile(from));
        }
    };
    // The prefix as the program's first start leaves it, with the fake tool in c:\tavelin.
    const auto installed = [&s, copyTemplate] {
        QDir(s.box.prefix + u"/drive_c"_s).removeRecursively();
        copyTemplate(s.box.prefix + u"/drive_c"_s);
        QDir().mkpath(s.box.c(u"tavelin/trab"_s));
        QFile::link(s.fakePgp, s.box.c(u"tavelin/pgp"_s));
    };
    // A step's failure is told in a box or its status line; success has none but the
    // expected boxes and an "ok" status.
    const auto stepFailed = [](const Outcome &o, const QStringList &expectedBoxes) {
        if (o.exitCode != 0 || o.status != u"ok")
            return true;
        for (const QString &box : o.boxes) {
            if (!expectedBoxes.contains(box))
                return true;
        }
        return false;
    };
    const auto fileIs = [&s](const QString &rel, const QByteArray &bytes) {
        return QFileInfo::exists(s.box.prefix + u'/' + rel) &&
               tavtest::readFile(s.box.prefix + u'/' + rel) == bytes;
    };

    // The installation, on a drive C with nothing, and over one with the user's files where
    // the template's others are missing (a first start that ended half-way, an update).
    for (const bool update : {false, true}) {
        Operation op;
        op.name = update ? u"install update"_s : u"install"_s;
        op.step = u"install"_s;
        op.env = stepEnv;
        op.extraDomain = {s.templateDir};
        op.build = [&s, update, copyTemplate] {
            QDir(s.box.prefix + u"/drive_c"_s).removeRecursively();
            QDir().mkpath(s.box.prefix + u"/drive_c"_s);
            if (update) {
                copyTemplate(s.box.prefix + u"/drive_c"_s);
                for (const char *gone : {"tavelin/lihelp", "tavelin/atualiza.bat", "tavelin/config.txt"})
                    QFile::remove(s.box.c(QString::fromLatin1(gone)));
                tavtest::writeFile(s.box.c(u"tavelin/diretori"_s), "\"cripto  C:\\MEU\"\r\n");
                tavtest::writeFile(s.box.c(u"tavelin/pubring.pgp"_s), "chaveiro do usuário");
                tavtest::writeFile(s.box.c(u"tavelin/chaveorv"_s), "Ana Souza <ana@x.com.br>\r\n");
            }
        };
        op.judge = [&s, stepFailed](const Outcome &o, const Tree &prefix, const Tree &, Verdict &v) {
            v.success = !stepFailed(o, {});
            // Every template file there is whole; after success every one is there, and the
            // tool's link leads to the build's pgp. The user's files stay as they were.
            const Tree after = scan(s.box.prefix + u"/drive_c"_s);
            QDirIterator it(s.templateDir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString from = it.next();
                if (it.fileName() == u".keep")
                    continue;
                const QString rel = QDir(s.templateDir).relativeFilePath(from);
                const auto a = after.find(rel);
                const bool user = prefix.count(u"drive_c/"_s + rel);
                if (a == after.end()) {
                    if (v.success)
                        v.add(FalseSuccess, rel + u" não foi instalado"_s);
                } else if (!user && a->second.bytes != tavtest::readFile(from)) {
                    v.add(v.success ? FalseSuccess : Lost, rel + u" instalado pela metade"_s);
                }
            }
            const auto link = after.find(u"tavelin/pgp"_s);
            if (v.success && (link == after.end() || link->second.link != QFile::encodeName(s.pgp)))
                v.add(FalseSuccess, u"c:\\tavelin\\pgp não leva ao pgp"_s);
            // Only what was not there may appear; what the user had is never touched.
            judgeFiles(
                s.box.prefix, prefix, {}, [&prefix](const QString &rel) { return !prefix.count(rel); }, true,
                {}, v);
            // The next start completes what this one could not.
            if (!v.success && !v.problems) {
                QProcess again;
                QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
                env.insert(u"TAVELIN_PREFIX"_s, s.box.prefix);
                env.remove(u"FAULTSTEP_STRACE"_s);
                again.setProcessEnvironment(env);
                again.start(s.faultstep, {u"install"_s, u"once"_s});
                again.waitForFinished(60000);
                const QString out = QString::fromUtf8(again.readAllStandardOutput());
                if (again.exitCode() != 0 || out.contains(u"box: "))
                    v.add(Stuck, u"a instalação seguinte não completou: "_s + out.trimmed());
            }
        };
        ops.append(op);
    }

    // The first run's rewrite of c:\autoexec.bat.
    {
        Operation op;
        op.name = u"autoexec"_s;
        op.step = u"autoexec"_s;
        op.env = stepEnv;
        const QByteArray old = "@echo off\r\nprompt $p$g\r\n";
        op.build = [&s, installed, old] {
            installed();
            tavtest::writeFile(s.box.c(u"autoexec.bat"_s), old);
        };
        op.judge = [&s, stepFailed, fileIs, old](const Outcome &o, const Tree &prefix, const Tree &,
                                                 Verdict &v) {
            const QByteArray lines =
                "set pgppath=c:\\tavelin\r\nset path=c:\\tavelin;%path%\r\nset tz=-3\r\n";
            // The work folder is a step of its own: a box tells when it could not be made, and
            // the rewrite goes on without it.
            const QString noTrab = u"Não foi possível criar a pasta c:\\tavelin\\trab"_s;
            Outcome rewrite = o;
            rewrite.boxes.removeIf([&noTrab](const QString &box) { return box.startsWith(noTrab); });
            v.success = !stepFailed(rewrite, {tav::FirstRunQuestion});
            const bool trab = QFileInfo(s.box.c(u"tavelin/trab"_s)).isDir();
            if (!trab && !o.text.contains(noTrab))
                v.add(FalseSuccess, u"c:\\tavelin\\trab não foi criada e nada o disse"_s);
            const auto right = [fileIs, old, lines](const QString &rel) {
                return rel.endsWith(u".cri") ? fileIs(rel, old) : fileIs(rel, old + lines);
            };
            if (v.success && !(right(u"drive_c/autoexec.bat"_s) && right(u"drive_c/autoexec.cri"_s)))
                v.add(FalseSuccess, u"autoexec.bat ou autoexec.cri errado"_s);
            // The backup is made first: after a failure it may stand, holding the old file.
            judgeFiles(
                s.box.prefix, prefix, {u"drive_c/autoexec.bat"_s},
                [fileIs, old](const QString &rel) {
                    return rel == u"drive_c/tavelin/trab" ||
                           (rel == u"drive_c/autoexec.cri" && fileIs(rel, old));
                },
                v.success, right, v);
        };
        ops.append(op);
    }

    // subdireto: C:\DADOS made the default of the encrypted files.
    {
        Operation op;
        op.name = u"subdireto"_s;
        op.step = u"subdireto"_s;
        op.env = stepEnv;
        op.build = installed;
        op.judge = [&s, stepFailed, fileIs](const Outcome &o, const Tree &prefix, const Tree &, Verdict &v) {
            v.success = !stepFailed(o, {u"Quando reiniciar o TAVELIN o default será: C:\\DADOS"_s});
            const QByteArray old = tavtest::readFile(s.templateDir + u"/tavelin/diretori"_s);
            QByteArray now = old;
            const int at = now.indexOf("\"cripto  ");
            now.replace(at, now.indexOf('\n', at) + 1 - at, "\"cripto  C:\\DADOS\"\r\n");
            const auto right = [fileIs, now](const QString &rel) { return fileIs(rel, now); };
            if (v.success && !right(u"drive_c/tavelin/diretori"_s))
                v.add(FalseSuccess, u"diretori errado"_s);
            // diretor2 is the working copy: whatever it holds after a failure, the defaults
            // are read from diretori alone.
            judgeFiles(
                s.box.prefix, prefix, {u"drive_c/tavelin/diretori"_s},
                [](const QString &rel) { return rel == u"drive_c/tavelin/diretor2"; }, v.success, right, v);
        };
        ops.append(op);
    }

    // The signing key picked: c:\tavelin\chaveorv rewritten.
    {
        Operation op;
        op.name = u"mainkey"_s;
        op.step = u"mainkey"_s;
        op.env = stepEnv;
        op.build = [&s, installed] {
            installed();
            tavtest::writeFile(s.box.c(u"tavelin/chaveorv"_s), "Chave antiga <antiga@x.com>\r\n");
        };
        op.judge = [&s, stepFailed, fileIs](const Outcome &o, const Tree &prefix, const Tree &, Verdict &v) {
            v.success = !stepFailed(o, {});
            const auto right = [fileIs](const QString &rel) {
                return fileIs(rel, "Ana Souza <ana@x.com.br>\r\n");
            };
            if (v.success && !right(u"drive_c/tavelin/chaveorv"_s))
                v.add(FalseSuccess, u"chaveorv errado"_s);
            judgeFiles(
                s.box.prefix, prefix, {u"drive_c/tavelin/chaveorv"_s}, [](const QString &) { return false; },
                v.success, right, v);
        };
        ops.append(op);
    }

    // The decryption window: carta.pgp copied into the work folder, the tool (a stand-in that
    // writes the message's bytes as carta.txt) run there, carta.txt copied out over an older
    // one after the question.
    {
        Operation op;
        op.name = u"decrypt"_s;
        op.step = u"decryptwindow"_s;
        op.env = stepEnv;
        const QByteArray sent = message;
        op.build = [&s, installed, sent] {
            installed();
            tavtest::writeFile(s.box.c(u"cripto/carta.pgp"_s), sent);
            tavtest::writeFile(s.box.c(u"plano/carta.txt"_s), "documento antigo\r\n");
        };
        op.judge = [&s, stepFailed, fileIs, plain](const Outcome &o, const Tree &prefix, const Tree &,
                                                   Verdict &v) {
            v.success = !stepFailed(
                o,
                {u"Vou verificar se o arquivo já existe decriptografado"_s,
                 u"Já existe um arquivo decriptografado: C:\\PLANO\\carta.txt ele será sobreposto. CONTINUA?"_s});
            const auto right = [fileIs, plain](const QString &rel) { return fileIs(rel, plain); };
            if (v.success && !right(u"drive_c/plano/carta.txt"_s))
                v.add(FalseSuccess, u"C:\\PLANO\\carta.txt não é o arquivo decriptografado"_s);
            // The work folder is the program's own, emptied at each decryption: the plain file
            // and the copy may stay there, a temporary file may not.
            judgeFiles(
                s.box.prefix, prefix, {u"drive_c/plano/carta.txt"_s},
                [](const QString &rel) {
                    return rel == u"drive_c/tavelin/trab/carta.txt" ||
                           rel == u"drive_c/tavelin/trab/carta.pgp";
                },
                v.success, right, v);
        };
        ops.append(op);
    }

    // The key copy: C:\CHAVES\ANA.asc replaced by a new export (the stand-in tool writes it).
    {
        Operation op;
        op.name = u"export"_s;
        op.step = u"export"_s;
        op.env = stepEnv;
        op.build = [&s, installed] {
            installed();
            tavtest::writeFile(s.box.c(u"tavelin/chaveorv"_s), "Ana Souza <ana@x.com.br>\r\n");
            tavtest::writeFile(s.box.c(u"chaves/ANA.asc"_s), "cópia antiga\n");
        };
        op.judge = [&s, stepFailed, fileIs](const Outcome &o, const Tree &prefix, const Tree &, Verdict &v) {
            const QByteArray fake =
                "-----BEGIN PGP PUBLIC KEY BLOCK-----\n-----END PGP PUBLIC KEY BLOCK-----\n";
            v.success = !stepFailed(o, {u"Já existe a cópia C:\\CHAVES\\ANA.asc SOBREPÕE ? "_s,
                                        u"Vou copiar a chave: Ana Souza <ana@x.com.br> criando o arquivo "
                                        u"C:\\CHAVES\\ANA.asc"_s,
                                        u"Copia  C:\\CHAVES\\ANA.asc  foi gerada"_s});
            const auto right = [fileIs, fake](const QString &rel) { return fileIs(rel, fake); };
            if (v.success && !right(u"drive_c/chaves/ANA.asc"_s))
                v.add(FalseSuccess, u"ANA.asc não é a cópia"_s);
            // The user agreed to lose the old copy: after "COPIA AINDA NAO FOI GERADA" it may be gone.
            const bool told = o.boxes.contains(u"COPIA AINDA NAO FOI GERADA"_s);
            judgeFiles(
                s.box.prefix, prefix, {u"drive_c/chaves/ANA.asc"_s},
                [told, &s](const QString &rel) {
                    return told && rel == u"drive_c/chaves/ANA.asc" &&
                           !QFileInfo::exists(s.box.c(u"chaves/ANA.asc"_s));
                },
                v.success, right, v);
        };
        ops.append(op);
    }

    // DELETA: C:\CRIPTO\carta.pgp deleted after the question.
    {
        Operation op;
        op.name = u"deleta"_s;
        op.step = u"deleta"_s;
        op.env = stepEnv;
        op.build = [&s, installed, message] {
            installed();
            tavtest::writeFile(s.box.c(u"cripto/carta.pgp"_s), message);
        };
        op.judge = [&s, stepFailed](const Outcome &o, const Tree &prefix, const Tree &, Verdict &v) {
            v.success = !stepFailed(o, {u"Voce quer DELETAR o arquivo: C:\\CRIPTO\\carta.pgp"_s});
            const bool gone = !QFileInfo::exists(s.box.c(u"cripto/carta.pgp"_s));
            if (v.success && !gone)
                v.add(FalseSuccess, u"carta.pgp continua lá"_s);
            if (!v.success && gone)
                v.add(Changed, u"carta.pgp apagado apesar da falha"_s);
            judgeFiles(
                s.box.prefix, prefix, {u"drive_c/cripto/carta.pgp"_s},
                [gone, &v](const QString &rel) {
                    return gone && !v.success && rel == u"drive_c/cripto/carta.pgp";
                },
                v.success, {}, v);
        };
        ops.append(op);
    }
    return ops;
}

} // namespace

namespace {

QProcessEnvironment gnupgEnv()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(u"GNUPGHOME"_s);
    return env;
}

bool fail(const char *what, const tavtest::ProcessRun &r = {})
{
    std::fprintf(stderr, "faultsweep: %s (%d)\n%s", what, r.code, r.err.constData());
    return false;
}

// The home with Ana's and Bruno's keys, both passphrases held by the agent (started here,
// outside every traced run), and the reference files: the document, the message pgp made of
// it, Caio's key copy, the listing.
bool setUp(Sweep &s)
{
    const Sandbox &b = s.box;
    QDir().mkpath(b.prefix + u"/drive_c/dados"_s);
    QDir().mkpath(b.ref);
    QDir().mkpath(b.home);
    ::chmod(QFile::encodeName(b.home).constData(), 0700);
    tavtest::writeFile(b.home + u"/gpg-agent.conf"_s, "default-cache-ttl 86400\nmax-cache-ttl 86400\n");

    QProcessEnvironment env = gnupgEnv();
    env.insert(u"PGPPATH"_s, b.home);
    env.insert(u"TAVELIN_PREFIX"_s, b.prefix);
    env.insert(u"TAVELIN_MOUNT_ROOTS"_s, QString());
    for (const QByteArray &who : {QByteArray("Ana Souza\nana@x.com.br\nsenha da Ana\nsenha da Ana\n"),
                                  QByteArray("Bruno Lima\nbruno@y.com\nsenha do Bruno\nsenha do Bruno\n")}) {
        const tavtest::ProcessRun r = tavtest::runProcess(s.pgp, {u"-kg"_s, u"1"_s}, who, env, b.root);
        if (r.code != 0)
            return fail("pgp -kg", r);
    }
    // Random bytes: nothing to compress, so the message is as long as the document and its
    // writes are many.
    QByteArray document(200 * 1000, Qt::Uninitialized);
    quint32 x = 0x7a5e1u;
    for (char &c : document) {
        x = x * 1664525u + 1013904223u;
        c = char(x >> 24);
    }
    tavtest::writeFile(b.ref + u"/carta.txt"_s, document);
    tavtest::writeFile(b.c(u"dados/carta.txt"_s), document);
    tavtest::ProcessRun r = tavtest::runProcess(
        s.pgp,
        {u"-es"_s, u"C:\\dados\\carta.txt"_s, kBruno, u"-u"_s, kAna, u"-o"_s, u"C:\\dados\\carta.pgp"_s},
        "senha da Ana\n", env, b.root);
    if (r.code != 0)
        return fail("pgp -es", r);
    tavtest::writeFile(b.ref + u"/carta.pgp"_s, tavtest::readFile(b.c(u"dados/carta.pgp"_s)));
    QDir(b.c(u"dados"_s)).removeRecursively();
    // Bruno's passphrase into the agent as well.
    r = tavtest::runProcess(u"gpg"_s,
                            {u"--homedir"_s, b.home, u"--batch"_s, u"--pinentry-mode"_s, u"loopback"_s,
                             u"--passphrase-fd"_s, u"0"_s, u"--decrypt"_s, b.ref + u"/carta.pgp"_s},
                            "senha do Bruno\n", gnupgEnv());
    if (r.code != 0 || r.out != document)
        return fail("gpg --decrypt", r);

    // Caio's key copy, made in a home of its own.
    const QString other = tavtest::shortHome("fsc");
    r = tavtest::runProcess(u"gpg"_s,
                            {u"--homedir"_s, other, u"--batch"_s, u"--passphrase"_s, QString(),
                             u"--quick-gen-key"_s, kCaio, u"ed25519"_s, u"sign"_s, u"never"_s},
                            {}, gnupgEnv());
    if (r.code != 0)
        return fail("gpg --quick-gen-key", r);
    r = tavtest::runProcess(u"gpg"_s, {u"--homedir"_s, other, u"--armor"_s, u"--export"_s, kCaio}, {},
                            gnupgEnv());
    tavtest::writeFile(b.ref + u"/caio.asc"_s, r.out);
    QProcess::execute(u"gpgconf"_s, {u"--homedir"_s, other, u"--kill"_s, u"all"_s});
    QDir(other).removeRecursively();

    r = tavtest::runProcess(s.pgp, {u"-kv"_s}, {}, env, b.root);
    if (r.code != 0)
        return fail("pgp -kv", r);
    tavtest::writeFile(b.ref + u"/listing"_s, r.out);

    // The wrappers through which a run reaches one start of a program pgp starts.
    for (const char *name : {"gpg", "gpg-connect-agent", "gpgconf", "gpgsm"}) {
        const QString real = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (real.isEmpty())
            continue;
        QByteArray commands;
        for (const QString &c : kGpgCommands)
            commands += (commands.isEmpty() ? "" : "|") + c.toLatin1();
        const QByteArray script =
            QByteArray("#!/bin/sh\n"
                       "role=") +
            name +
            "\n"
            "for a in \"$@\"; do\n"
            "  case \"$a\" in " +
            commands +
            ") role=$role$a; break ;; esac\n"
            "done\n"
            "f=\"$FAULTSWEEP_STATE/$role\"\n"
            "n=$(( $(cat \"$f\" 2>/dev/null || echo 0) + 1 ))\n"
            "echo \"$n\" > \"$f\"\n"
            "if [ \"$FAULTSWEEP_TARGET\" = \"$role\" ] && [ \"$FAULTSWEEP_START\" = \"$n\" ]; then\n"
            "  exec strace $FAULTSWEEP_STRACE -- " +
            QFile::encodeName(real) +
            " \"$@\"\n"
            "fi\n"
            "exec " +
            QFile::encodeName(real) + " \"$@\"\n";
        const QString path = s.wrapDir + u'/' + QString::fromLatin1(name);
        tavtest::writeFile(path, script);
        ::chmod(QFile::encodeName(path).constData(), 0755);
    }
    return true;
}

QList<Expected> readExpected(const QString &path)
{
    QList<Expected> list;
    for (const QByteArray &raw : tavtest::readFile(path).split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList f = line.split(u'|');
        if (f.size() < 5) {
            std::fprintf(stderr, "faultsweep: %s: line not understood: %s\n", qPrintable(path),
                         qPrintable(line));
            continue;
        }
        list.append(
            {f[0].trimmed(), f[1].trimmed(), f[2].trimmed(), f[3].trimmed(), f.mid(4).join(u'|').trimmed()});
    }
    return list;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Sweep s;
    QStringList only;
    QString expectedFile;
    QStringList args = app.arguments().mid(1);
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        if (a == u"full")
            s.full = true;
        else if (a == u"quick")
            s.full = false;
        else if (a == u"--verbose")
            s.verbose = true;
        else if (a == u"--only" && !args.isEmpty())
            only = args.takeFirst().split(u',');
        else if (a == u"--expected" && !args.isEmpty())
            expectedFile = args.takeFirst();
        else {
            std::fprintf(stderr,
                         "usage: faultsweep [quick|full] [--only NAME,...] [--expected FILE] [--verbose]\n");
            return 2;
        }
    }
    if (QStandardPaths::findExecutable(u"strace"_s).isEmpty()) {
        std::fprintf(stderr, "faultsweep: strace is not installed (Debian package strace)\n");
        return 2;
    }
    if (!expectedFile.isEmpty())
        s.expected = readExpected(expectedFile);
    s.pgp = QStringLiteral(TAVELIN_PGP);
    s.faultstep = QStringLiteral(TAVELIN_FAULTSTEP);
    s.fakePgp = QStringLiteral(TAVELIN_FAKEPGP);
    s.fakeTerminal = QStringLiteral(TAVELIN_FAKE_TERMINAL);
    s.templateDir = QStringLiteral(TAVELIN_TEMPLATE_DIR);

    QElapsedTimer clock;
    clock.start();
    s.box.root = tavtest::shortHome("fsw");
    s.box.prefix = s.box.root + u"/p"_s;
    s.box.home = s.box.root + u"/h"_s;
    s.box.ref = s.box.root + u"/ref"_s;
    s.wrapDir = s.box.root + u"/wrap"_s;
    s.wrapState = s.box.root + u"/wrapstate"_s;
    const auto cleanUp = [&s] {
        QProcess::execute(u"gpgconf"_s, {u"--homedir"_s, s.box.home, u"--kill"_s, u"all"_s});
        QDir(s.box.root).removeRecursively();
    };
    if (!setUp(s)) {
        cleanUp();
        return 2;
    }
    s.basePrefix = scan(s.box.prefix);
    s.baseHome = scan(s.box.home);
    std::printf("faultsweep %s: keys made in %.0f s\n", s.full ? "full" : "quick", clock.elapsed() / 1000.0);
    const QList<Operation> ops = operations(s);
    for (const Operation &op : ops) {
        if (!only.isEmpty() && !only.contains(op.name))
            continue;
        QElapsedTimer t;
        t.start();
        s.sweep(op);
        std::printf("%-14s done in %.0f s\n", qPrintable(op.name), t.elapsed() / 1000.0);
        std::fflush(stdout);
    }
    cleanUp();

    std::printf("\n%-14s | %-16s | %-6s | %5s | %5s | %15s | %10s | %5s | %10s | %8s\n", "operation", "call",
                "errno", "runs", "whole", "failed honestly", "lost/false", "other", "hang/crash", "expected");
    Row total{u"total"_s, {}, {}};
    for (const Row &r : std::as_const(s.rows)) {
        std::printf("%-14s | %-16s | %-6s | %5d | %5d | %15d | %10d | %5d | %10d | %8d\n", qPrintable(r.op),
                    qPrintable(r.call), qPrintable(r.err), r.runs, r.whole, r.honest, r.lostOrFalse, r.other,
                    r.hangOrCrash, r.expected);
        total.runs += r.runs;
        total.whole += r.whole;
        total.honest += r.honest;
        total.lostOrFalse += r.lostOrFalse;
        total.other += r.other;
        total.hangOrCrash += r.hangOrCrash;
        total.expected += r.expected;
    }
    std::printf("%-14s | %-16s | %-6s | %5d | %5d | %15d | %10d | %5d | %10d | %8d\n", "total", "", "",
                total.runs, total.whole, total.honest, total.lostOrFalse, total.other, total.hangOrCrash,
                total.expected);

    int unexpected = 0;
    for (const Finding &f : std::as_const(s.findings)) {
        const bool failing = f.expectedReason.isEmpty() && (f.problems & kFailing);
        if (failing)
            ++unexpected;
        std::printf("\n%s %s: %s#%d %s %s N=%d: %s\n    %s\n    injected: %s\n    said: %s\n",
                    failing                      ? "FAULT"
                    : f.expectedReason.isEmpty() ? "fault (not failing the sweep)"
                                                 : "expected",
                    qPrintable(f.op), qPrintable(f.target.program), f.target.start, qPrintable(f.target.call),
                    qPrintable(f.target.err), f.target.n, qPrintable(problemNames(f.problems)),
                    qPrintable(f.notes.join(u"; "_s)), qPrintable(f.injected),
                    qPrintable(f.text.left(600).replace(u'\n', u"\n          "_s)));
        if (!f.expectedReason.isEmpty())
            std::printf("    (%s)\n", qPrintable(f.expectedReason));
    }
    for (const Expected &e : std::as_const(s.expected)) {
        // The quick pass leaves out most calls and errnos: only the full sweep can tell.
        if (!e.used && s.full && (only.isEmpty() || only.contains(e.op)))
            std::printf("\nexpected but not seen (remove it from the list?): %s | %s | %s | %s\n",
                        qPrintable(e.op), qPrintable(e.call), qPrintable(e.err), qPrintable(e.problem));
    }
    std::printf(
        "\nfaultsweep %s: %d runs in %.0f s, %d lost, falsely reported, stuck, hung or crashed and not "
        "expected\n",
        s.full ? "full" : "quick", total.runs, clock.elapsed() / 1000.0, unexpected);
    return unexpected ? 1 : 0;
}
