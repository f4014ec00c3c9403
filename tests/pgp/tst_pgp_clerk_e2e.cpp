// The pgp command as a clerk meets it in its terminal window, with real GnuPG: two offices in
// short temporary homes, each with a pair made by pgp -kg. Some cases run the command on a
// pseudo-terminal, as the program's terminal window does, to see what the user sees: the
// window's title, when the passphrase is asked, and whether typed keys are echoed. The agents
// started for the homes are stopped at the end.
#undef QT_NO_CAST_FROM_ASCII
#include "tests/support/files.h"
#include "tests/support/gnupghome.h"
#include "tests/support/pgprun.h"
#include "tests/support/tempprefix.h"
#include "tests/support/terminalrun.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <memory>

namespace {

const QString kAna = "Ana Souza <ana@x.com.br>";
const QByteArray kAnaPass = "senha da Ana\n";
const QString kBruno = "Bruno Lima <bruno@y.com>";
const QByteArray kBrunoPass = "senha do Bruno\n";

using tavtest::readFile;
using tavtest::writeFile;

// The lines of a run's messages that carry text (a decryption's report, say).
QByteArray lineWith(const QByteArray &text, const QByteArray &part)
{
    for (const QByteArray &line : text.split('\n')) {
        if (line.contains(part))
            return line;
    }
    return {};
}

// The lines a terminal shows of what was written to it: the title's escape sequence left out,
// and a line redrawn after a carriage return (the progress bar) counted as its last drawing.
QStringList shownLines(const QByteArray &seen)
{
    QString text = QString::fromUtf8(seen);
    text.remove(QRegularExpression("\x1b\\][^\x07]*\x07"));
    QStringList lines;
    for (const QString &line : text.split("\r\n"))
        lines << line.split('\r').last();
    return lines;
}

// Where a line of the terminal starts before position at.
bool startsALine(const QByteArray &seen, qsizetype at)
{
    const QByteArray before = seen.left(at);
    return before.isEmpty() || before.endsWith('\n') || before.endsWith('\x07');
}

using tavtest::TerminalRun;

} // namespace

class TestPgpClerkEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void repeatAskedAgain();
    void exchangeKeys();
    void encryptToSelf_data();
    void encryptToSelf();
    void localTimes();
    void reasonsInPortuguese_data();
    void reasonsInPortuguese();
    void passphraseBeforeData();
    void decryptOnTerminal();
    void linesFitTheTerminal();
    void certifyOnAdd();
    void readdedKeyOfferedAgain();
    void expiringKeys();

private:
    tavtest::ProcessRun pgp(const QString &home, const QStringList &args, const QByteArray &input = {},
                            const QByteArray &tz = {});
    QProcessEnvironment pgpEnvironment(const QString &home) const;
    static QString fingerprint(const QString &home, const QString &userId)
    {
        return tavtest::fingerprintOf(home, userId);
    }
    QString file(const QString &name) const { return m_work->root() + "/" + name; }

    std::unique_ptr<tavtest::TempPrefix> m_work; // the prefix, and the folder pgp runs in
    tavtest::GnuPGHome m_ana;
    tavtest::GnuPGHome m_bruno;
    QString m_pgp;
};

QProcessEnvironment TestPgpClerkEndToEnd::pgpEnvironment(const QString &home) const
{
    return tavtest::pgpEnvironment(home, m_work->root());
}

tavtest::ProcessRun TestPgpClerkEndToEnd::pgp(const QString &home, const QStringList &args,
                                              const QByteArray &input, const QByteArray &tz)
{
    QProcessEnvironment env = pgpEnvironment(home);
    if (!tz.isEmpty())
        env.insert("TZ", QString::fromLatin1(tz));
    return tavtest::runPgp(env, args, input, m_work->root());
}

void TestPgpClerkEndToEnd::initTestCase()
{
    m_pgp = tavtest::builtPgp();
    QVERIFY2(QFileInfo(m_pgp).isExecutable(), qPrintable(m_pgp));
    if (QStandardPaths::findExecutable("gpg").isEmpty())
        QSKIP("GnuPG (gpg) is not installed");
    m_work = std::make_unique<tavtest::TempPrefix>();
    QVERIFY(m_work->isValid());
    QVERIFY(m_ana.make("ca") && m_bruno.make("cb"));
    const tavtest::ProcessRun r =
        pgp(m_bruno.path(), {"-kg", "1"}, "Bruno Lima\nbruno@y.com\n" + kBrunoPass + kBrunoPass);
    QVERIFY2(r.code == 0, r.err.constData());
}

void TestPgpClerkEndToEnd::cleanupTestCase()
{
    m_ana.release();
    m_bruno.release();
    m_work.reset();
}

void TestPgpClerkEndToEnd::repeatAskedAgain()
{
    // A slip in the repeat costs the passphrase, not the name and e-mail typed before it.
    const tavtest::ProcessRun r =
        pgp(m_ana.path(), {"-kg", "1"},
            "Ana Souza\nana@x.com.br\n" + kAnaPass + "senha da Anna\n" + kAnaPass + kAnaPass);
    QVERIFY2(r.code == 0, r.err.constData());
    QVERIFY2(r.err.contains("As senhas não conferem; digite de novo."), r.err.constData());
    QCOMPARE(r.err.count("Nome: "), 1);
    const QString fpr = fingerprint(m_ana.path(), kAna);
    QVERIFY(!fpr.isEmpty());
    // When it was made, and that it does not expire.
    QVERIFY2(r.err.contains(QByteArray("      criada em ") +
                            QDate::currentDate().toString("yyyy/MM/dd").toLatin1() + ", não vence\n"),
             r.err.constData());
    // The new pair's fingerprint, in groups of four.
    QVERIFY2(lineWith(r.err, "Impressão digital: ").replace(' ', "").endsWith(fpr.toLatin1()),
             r.err.constData());
}

void TestPgpClerkEndToEnd::exchangeKeys()
{
    for (const auto &[from, to, userId, name] :
         {std::tuple{m_ana.path(), m_bruno.path(), kAna, QString("ana")},
          std::tuple{m_bruno.path(), m_ana.path(), kBruno, QString("bruno")}}) {
        tavtest::ProcessRun r = pgp(from, {"-kxa", userId, file(name)});
        QVERIFY2(r.code == 0, r.err.constData());
        // Not certified now: that comes later, with the fingerprint checked.
        r = pgp(to, {"-ka", file(name + ".asc")}, "n\n");
        QVERIFY2(r.code == 0, r.err.constData());
        QVERIFY(!fingerprint(to, userId).isEmpty());
    }
}

void TestPgpClerkEndToEnd::encryptToSelf_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<bool>("senderOpens");
    QFile installed(qEnvironmentVariable("TAVELIN_SOURCE_DIR") + "/install/drive_c/tavelin/config.txt");
    QVERIFY(installed.open(QIODevice::ReadOnly));
    const QByteArray settings = installed.readAll();
    QTest::newRow("the installed settings") << settings << true;
    // Notepad saves UTF-8 with a byte-order mark before the first line.
    QTest::newRow("the installed settings with a byte-order mark") << "\xEF\xBB\xBF" + settings << true;
    QTest::newRow("the setting alone with a byte-order mark") << QByteArray("\xEF\xBB\xBF"
                                                                            "EncryptToSelf = on\r\n")
                                                              << true;
    QTest::newRow("turned off as the README says") << QByteArray("EncryptToSelf = off\r\n") << false;
}

void TestPgpClerkEndToEnd::encryptToSelf()
{
    QFETCH(QByteArray, settings);
    QFETCH(bool, senderOpens);
    QVERIFY(writeFile(m_ana.path() + "/config.txt", settings));
    QVERIFY(writeFile(file("carta.txt"), "Prezado Bruno,\r\nsegue o contrato.\r\n"));
    const QString sent = file("carta.pgp");
    QFile::remove(sent);
    tavtest::ProcessRun r =
        pgp(m_ana.path(), {"-es", file("carta.txt"), kBruno, "-u", kAna, "-o", sent}, "s\n" + kAnaPass);
    QVERIFY2(r.code == 0, r.err.constData());

    // The partner opens it either way; the sender only with the setting on.
    const QString opened = file("aberto");
    for (const auto &[home, pass, opens] :
         {std::tuple{m_bruno.path(), kBrunoPass, true}, std::tuple{m_ana.path(), kAnaPass, senderOpens}}) {
        QDir(opened).removeRecursively();
        QVERIFY(QDir().mkpath(opened));
        r = tavtest::runPgp(pgpEnvironment(home), {"-p", sent}, pass, opened);
        QVERIFY2((r.code == 0) == opens, r.err.constData());
        QCOMPARE(readFile(opened + "/carta.txt"), opens ? readFile(file("carta.txt")) : QByteArray());
    }
    QFile::remove(m_ana.path() + "/config.txt");
}

void TestPgpClerkEndToEnd::localTimes()
{
    // The program hands the tool TZ=-3: the time of a signature is shown three hours behind
    // UTC, as in the POSIX zone that says so, and not as UTC.
    const QString sent = file("hora.pgp");
    QVERIFY(writeFile(file("hora.txt"), "hora\n"));
    tavtest::ProcessRun r =
        pgp(m_ana.path(), {"-es", file("hora.txt"), kBruno, "-u", kAna, "-o", sent}, "s\n" + kAnaPass);
    QVERIFY2(r.code == 0, r.err.constData());
    QMap<QByteArray, QByteArray> shown;
    for (const QByteArray tz : {"-3", "<-03>3", "UTC"}) {
        QFile::remove(file("hora.txt"));
        r = pgp(m_bruno.path(), {"-p", sent}, kBrunoPass, tz);
        QVERIFY2(r.code == 0, r.err.constData());
        shown[tz] = lineWith(r.err, "feita em");
        QVERIFY2(!shown[tz].isEmpty(), r.err.constData());
    }
    QCOMPARE(shown["-3"], shown["<-03>3"]);
    QVERIFY(shown["-3"] != shown["UTC"]);
}

void TestPgpClerkEndToEnd::reasonsInPortuguese_data()
{
    QTest::addColumn<QString>("home");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("reason");
    QTest::newRow("a plain file") << m_bruno.path() << QByteArray("isto é só um texto\n")
                                  << QByteArray("este arquivo não é uma mensagem criptografada");
    QTest::newRow("a message for the partner only")
        << m_ana.path() << QByteArray() << QByteArray("esta mensagem não foi criptografada para a sua chave");
}

void TestPgpClerkEndToEnd::reasonsInPortuguese()
{
    QFETCH(QString, home);
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, reason);
    const QString input = file("entrada.pgp");
    if (content.isEmpty()) {
        // Sent without the sender's own key (no settings file).
        QVERIFY(writeFile(file("so-bruno.txt"), "para o Bruno\n"));
        QFile::remove(input);
        const tavtest::ProcessRun e = pgp(
            m_ana.path(), {"-es", file("so-bruno.txt"), kBruno, "-u", kAna, "-o", input}, "s\n" + kAnaPass);
        QVERIFY2(e.code == 0, e.err.constData());
    } else {
        QVERIFY(writeFile(input, content));
    }
    const tavtest::ProcessRun r = pgp(home, {"-p", input}, "x\n");
    QVERIFY(r.code != 0);
    QVERIFY2(r.err.contains(reason), r.err.constData());
    QVERIFY2(!r.err.contains("No data") && !r.err.contains("No secret key"), r.err.constData());
}

void TestPgpClerkEndToEnd::passphraseBeforeData()
{
    // A file big enough for the progress bar, on a terminal as the program's window runs it.
    QByteArray content(16 << 20, Qt::Uninitialized);
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(content.data()), content.size() / 4);
    QVERIFY(writeFile(file("grande.bin"), content));
    QFile::remove(file("grande.pgp"));
    QVERIFY(m_ana.forgetPassphrases());
    TerminalRun t;
    QVERIFY(t.start(m_pgp, {"-es", file("grande.bin"), kAna, "-u", kAna, "-o", file("grande.pgp")},
                    pgpEnvironment(m_ana.path()), m_work->root()));
    const QRegularExpression bar("\\[[#.]{40}\\] +\\d+%");

    // The window is named for the work.
    QVERIFY2(t.waitFor("Senha da chave"), t.seen().constData());
    QVERIFY2(t.seen().startsWith("\x1b]0;TAVELIN - criptografar grande.bin\x07"), t.seen().constData());
    // Asked before any of the file went through, and a wrong one asked again at once.
    QVERIFY2(!bar.match(QString::fromUtf8(t.seen())).hasMatch(), t.seen().constData());
    QVERIFY(t.type("errada\n"));
    QVERIFY2(t.waitFor("Senha incorreta"), t.seen().constData());
    const qsizetype second = t.seen().size();
    QVERIFY2(t.waitFor("Senha da chave", second), t.seen().constData());
    QVERIFY2(!bar.match(QString::fromUtf8(t.seen())).hasMatch(), t.seen().constData());
    QVERIFY(t.type(kAnaPass));

    // While the file goes through, keys typed are not shown.
    QVERIFY2(t.waitFor("%", second), t.seen().constData());
    QVERIFY(t.type("VISIVEL"));
    QVERIFY2(t.waitFor("Pressione Enter"), t.seen().constData());
    QVERIFY(t.type("\n"));
    QCOMPARE(t.finish(), 0);
    QVERIFY2(!t.seen().contains("VISIVEL"), t.seen().constData());
    // One pass over the file in all.
    QCOMPARE(t.seen().count("100%"), 1);
    QVERIFY2(t.seen().contains("Arquivo criptografado e assinado"), t.seen().constData());
    QVERIFY(QFileInfo(file("grande.pgp")).size() > content.size());
    // Each question on a line of its own.
    for (qsizetype at = 0; (at = t.seen().indexOf("Senha da chave", at)) >= 0; ++at)
        QVERIFY2(startsALine(t.seen(), at), t.seen().constData());
}

void TestPgpClerkEndToEnd::decryptOnTerminal()
{
    // The message of passphraseBeforeData, opened by its owner on a terminal: a wrong
    // passphrase first. gpg reads to its end a message it cannot open; that is no progress.
    QVERIFY(QFileInfo::exists(file("grande.pgp")));
    const QString opened = file("aberto-grande");
    QDir(opened).removeRecursively();
    QVERIFY(QDir().mkpath(opened));
    QVERIFY(m_ana.forgetPassphrases());
    TerminalRun t;
    QVERIFY(t.start(m_pgp, {"-p", file("grande.pgp")}, pgpEnvironment(m_ana.path()), opened));
    const QRegularExpression bar("\\[[#.]{40}\\] +\\d+%");
    QVERIFY2(t.waitFor("Senha da chave"), t.seen().constData());
    QVERIFY(t.type("errada\n"));
    QVERIFY2(t.waitFor("Senha incorreta"), t.seen().constData());
    QVERIFY2(!bar.match(QString::fromUtf8(t.seen())).hasMatch(), t.seen().constData());
    const qsizetype second = t.seen().size();
    QVERIFY2(t.waitFor("Senha da chave", second), t.seen().constData());
    QVERIFY(t.type(kAnaPass));
    QVERIFY2(t.waitFor("Pressione Enter"), t.seen().constData());
    QVERIFY(t.type("\n"));
    QCOMPARE(t.finish(), 0);
    const QByteArray &seen = t.seen();
    // Every question starts a line, never glued to a bar.
    for (qsizetype at = 0; (at = seen.indexOf("Senha da chave", at)) >= 0; ++at)
        QVERIFY2(startsALine(seen, at), seen.constData());
    // The file went through once, and the bar came to its end once, after the last question.
    QCOMPARE(seen.count("100%"), 1);
    QVERIFY2(seen.indexOf("100%") > seen.lastIndexOf("Senha da chave"), seen.constData());
    QVERIFY2(seen.contains("Arquivo decriptografado: grande.bin"), seen.constData());
    QCOMPARE(QFileInfo(opened + "/grande.bin").size(), qint64(16 << 20));
}

void TestPgpClerkEndToEnd::linesFitTheTerminal()
{
    // A terminal of 50 columns: every line of ours fits it, broken between words, and the
    // signature's date stays whole with its time.
    const unsigned short columns = 50;
    QVERIFY(writeFile(file("estreito.txt"), "linha\n"));
    QFile::remove(file("estreito.pgp"));
    QVERIFY(m_bruno.forgetPassphrases());
    TerminalRun e;
    QVERIFY(e.start(m_pgp, {"-es", file("estreito.txt"), kAna, "-u", kBruno, "-o", file("estreito.pgp")},
                    pgpEnvironment(m_bruno.path()), m_work->root(), columns));
    QVERIFY2(e.waitFor("(s/N)? "), e.seen().constData());
    QVERIFY(e.type("s\n"));
    QVERIFY2(e.waitFor("Senha da chave"), e.seen().constData());
    QVERIFY(e.type(kBrunoPass));
    QVERIFY2(e.waitFor("Pressione Enter"), e.seen().constData());
    QVERIFY(e.type("\n"));
    QCOMPARE(e.finish(), 0);

    const QString opened = file("aberto-estreito");
    QDir(opened).removeRecursively();
    QVERIFY(QDir().mkpath(opened));
    QVERIFY(m_ana.forgetPassphrases());
    TerminalRun p;
    QVERIFY(p.start(m_pgp, {"-p", file("estreito.pgp")}, pgpEnvironment(m_ana.path()), opened, columns));
    QVERIFY2(p.waitFor("Senha da chave"), p.seen().constData());
    QVERIFY(p.type(kAnaPass));
    QVERIFY2(p.waitFor("Pressione Enter"), p.seen().constData());
    QVERIFY(p.type("\n"));
    QCOMPARE(p.finish(), 0);

    const QRegularExpression dateAndTime("\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d");
    bool dateSeen = false;
    for (const QByteArray &seen : {e.seen(), p.seen()}) {
        for (const QString &line : shownLines(seen)) {
            QVERIFY2(line.size() <= columns, qPrintable(line));
            dateSeen = dateSeen || dateAndTime.match(line).hasMatch();
        }
    }
    QVERIFY2(dateSeen, p.seen().constData());
    // The report of the signature, longer than a line, was broken between its words.
    const QRegularExpression report("Assinatura correta de \"Bruno Lima <bruno@y\\.com>\", feita em "
                                    "\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d\\.");
    QVERIFY2(report.match(shownLines(p.seen()).join(' ')).hasMatch(), p.seen().constData());
    QVERIFY2(!report.match(QString::fromUtf8(p.seen())).hasMatch(), p.seen().constData());
}

void TestPgpClerkEndToEnd::certifyOnAdd()
{
    const QString fpr = fingerprint(m_bruno.path(), kBruno);
    QVERIFY(!fpr.isEmpty());
    QVERIFY(writeFile(file("aviso.txt"), "aviso\n"));
    const QStringList encrypt{"-es", file("aviso.txt"), kBruno, "-u", kAna, "-o", file("aviso.pgp")};
    QFile::remove(file("aviso.pgp"));
    tavtest::ProcessRun r = pgp(m_ana.path(), encrypt, "s\n" + kAnaPass);
    QVERIFY2(r.code == 0 && r.err.contains("não está certificada"), r.err.constData());

    // Adding the partner's key again shows its fingerprint and offers to certify it.
    QVERIFY(m_ana.forgetPassphrases());
    r = pgp(m_ana.path(), {"-ka", file("bruno.asc")}, "s\n" + kAnaPass);
    QVERIFY2(r.code == 0, r.err.constData());
    QVERIFY2(lineWith(r.err, "Impressão digital: ").replace(' ', "").endsWith(fpr.toLatin1()),
             r.err.constData());
    QVERIFY2(r.err.contains("Chave certificada."), r.err.constData());
    // The passphrase asked is the certifying key's, by name.
    QVERIFY2(r.err.contains(("Senha da chave \"" + kAna + "\"").toUtf8()), r.err.constData());

    // From now on encryption to that key goes ahead without the warning or its question.
    QFile::remove(file("aviso.pgp"));
    r = pgp(m_ana.path(), encrypt, kAnaPass);
    QVERIFY2(r.code == 0, r.err.constData());
    QVERIFY2(!r.err.contains("não está certificada"), r.err.constData());
    QVERIFY(QFileInfo(file("aviso.pgp")).size() > 0);

    // A key already certified is not offered again.
    r = pgp(m_ana.path(), {"-ka", file("bruno.asc")});
    QVERIFY2(r.code == 0 && !r.err.contains("Certificar"), r.err.constData());
}

void TestPgpClerkEndToEnd::readdedKeyOfferedAgain()
{
    // The partner's key, certified by certifyOnAdd, is removed and added again from the copy
    // that carries no certification of ours. GnuPG's trust database still holds the old
    // validity; what the key carries decides.
    QVERIFY(QFileInfo::exists(file("bruno.asc")));
    tavtest::ProcessRun r = pgp(m_ana.path(), {"-kr", kBruno}, "s\n");
    QVERIFY2(r.code == 0, r.err.constData());
    QVERIFY(fingerprint(m_ana.path(), kBruno).isEmpty());

    r = pgp(m_ana.path(), {"-ka", file("bruno.asc")}, "n\n");
    QVERIFY2(r.code == 0, r.err.constData());
    QVERIFY2(r.err.contains("Certificar esta chave"), r.err.constData());
    QVERIFY2(r.err.contains("A chave ficou sem certificação"), r.err.constData());

    // Declined: the key reads as not certified, as was said.
    const QStringList encrypt{"-es", file("aviso.txt"), kBruno, "-u", kAna, "-o", file("aviso.pgp")};
    QFile::remove(file("aviso.pgp"));
    r = pgp(m_ana.path(), encrypt, "n\n");
    QVERIFY2(r.code != 0 && r.err.contains("não está certificada"), r.err.constData());
    QVERIFY(!QFileInfo::exists(file("aviso.pgp")));

    // Offered again, and taken: certified, and so read.
    r = pgp(m_ana.path(), {"-ka", file("bruno.asc")}, "s\n" + kAnaPass);
    QVERIFY2(r.code == 0 && r.err.contains("Chave certificada."), r.err.constData());
    r = pgp(m_ana.path(), encrypt, kAnaPass);
    QVERIFY2(r.code == 0 && !r.err.contains("não está certificada"), r.err.constData());
}

void TestPgpClerkEndToEnd::expiringKeys()
{
    // A third office whose pair stock gpg made to end in ten days, and a key that ended long
    // ago (made with gpg's clock set back).
    tavtest::GnuPGHome short_;
    QVERIFY(short_.make("cx"));
    QVERIFY(pgp(short_.path(), {"-kv"}).code == 0); // the home as pgp sets it up
    const QString curta = "Curta Lima <curta@z.com>";
    tavtest::ProcessRun g =
        tavtest::runGpg(short_.path(), {"--quick-gen-key", curta, "ed25519", "cert,sign", "10d"}, "c\n");
    QVERIFY2(g.code == 0, g.err.constData());
    g = tavtest::runGpg(short_.path(),
                        {"--quick-add-key", fingerprint(short_.path(), curta), "cv25519", "encr", "10d"},
                        "c\n");
    QVERIFY2(g.code == 0, g.err.constData());
    const QString velha = "Velha Souza <velha@z.com>";
    g = tavtest::runGpg(
        short_.path(),
        {"--faked-system-time", "20200101T000000", "--quick-gen-key", velha, "ed25519", "default", "1y"},
        "v\n");
    QVERIFY2(g.code == 0, g.err.constData());
    const QByteArray ends =
        QDateTime::currentDateTimeUtc().addDays(10).date().toString("yyyy/MM/dd").toLatin1();

    // Before the work, both keys of the operation are said to end soon.
    QVERIFY(writeFile(file("breve.txt"), "breve\n"));
    QFile::remove(file("breve.pgp"));
    tavtest::ProcessRun r =
        pgp(short_.path(), {"-es", file("breve.txt"), curta, "-u", curta, "-o", file("breve.pgp")}, "c\n");
    QVERIFY2(r.code == 0, r.err.constData());
    const qsizetype toDestination =
        r.err.indexOf("ATENÇÃO: a chave de destino vence em " + ends + " (daqui a 10 dias)");
    const qsizetype toSigning = r.err.indexOf("ATENÇÃO: a sua chave de assinar vence em " + ends);
    QVERIFY2(toDestination >= 0 && toSigning >= 0, r.err.constData());
    QVERIFY2(qMax(toDestination, toSigning) < r.err.indexOf("Senha da chave"), r.err.constData());

    // An expired key is refused before anything is asked, saying when it ended.
    QFile::remove(file("velha.pgp"));
    r = pgp(short_.path(), {"-es", file("breve.txt"), velha, "-u", curta, "-o", file("velha.pgp")}, "c\n");
    QVERIFY2(r.code == 1, r.err.constData());
    QVERIFY2(r.err.contains("Erro: a chave de destino venceu em 2020/12/31"), r.err.constData());
    QVERIFY2(!r.err.contains("Senha da chave"), r.err.constData());
    QVERIFY(!QFileInfo::exists(file("velha.pgp")));
    // So is an expired signing key.
    r = pgp(short_.path(), {"-es", file("breve.txt"), curta, "-u", velha, "-o", file("velha.pgp")}, "v\n");
    QVERIFY2(r.code == 1, r.err.constData());
    QVERIFY2(
        r.err.contains("Erro: a sua chave de assinar venceu em 2020/12/31 e não serve mais para assinar"),
        r.err.constData());
    QVERIFY2(!r.err.contains("Senha da chave"), r.err.constData());
    QVERIFY(!QFileInfo::exists(file("velha.pgp")));

    // A revoked key: shown so when it is added, and refused as a destination.
    const QString revogada = "Revogada Dias <revogada@z.com>";
    g = tavtest::runGpg(short_.path(), {"--quick-gen-key", revogada, "future-default", "default", "never"},
                        "r\n");
    QVERIFY2(g.code == 0, g.err.constData());
    const QString revokedFpr = fingerprint(short_.path(), revogada);
    // gpg keeps a revocation certificate for each key it makes, its first line guarded.
    QByteArray certificate = readFile(short_.path() + "/openpgp-revocs.d/" + revokedFpr + ".rev");
    certificate.replace("\n:-----BEGIN", "\n-----BEGIN");
    QVERIFY(writeFile(file("revogada.rev"), certificate));
    g = tavtest::runGpg(short_.path(), {"--import", file("revogada.rev")});
    QVERIFY2(g.code == 0, g.err.constData());
    QVERIFY(pgp(short_.path(), {"-kxa", revogada, file("revogada")}).code == 0);
    r = pgp(m_bruno.path(), {"-ka", file("revogada.asc")});
    QVERIFY2(r.err.contains(", revogada\n"), r.err.constData());
    QVERIFY2(!r.err.contains("Certificar"), r.err.constData());
    r = pgp(short_.path(), {"-es", file("breve.txt"), revogada, "-u", curta, "-o", file("velha.pgp")}, "c\n");
    QVERIFY2(r.code == 1, r.err.constData());
    QVERIFY2(r.err.contains("Erro: a chave de destino foi revogada"), r.err.constData());
    QVERIFY(!QFileInfo::exists(file("velha.pgp")));

    // Added elsewhere, each key shows its dates: the expired one is not offered for
    // certification, the other is, after the warning.
    QVERIFY(pgp(short_.path(), {"-kxa", velha, file("velha")}).code == 0);
    QVERIFY(pgp(short_.path(), {"-kxa", curta, file("curta")}).code == 0);
    r = pgp(m_bruno.path(), {"-ka", file("velha.asc")});
    QVERIFY2(r.err.contains("      criada em 2020/01/01, vencida em 2020/12/31\n"), r.err.constData());
    QVERIFY2(r.err.contains("ATENÇÃO: esta chave venceu em 2020/12/31"), r.err.constData());
    QVERIFY2(!r.err.contains("Certificar"), r.err.constData());
    r = pgp(m_bruno.path(), {"-ka", file("curta.asc")}, "n\n");
    QVERIFY2(r.code == 0, r.err.constData());
    QVERIFY2(r.err.contains(", vence em " + ends + "\n"), r.err.constData());
    const qsizetype warned = r.err.indexOf("ATENÇÃO: esta chave vence em " + ends);
    QVERIFY2(warned >= 0 && warned < r.err.indexOf("Certificar esta chave"), r.err.constData());
}

QTEST_GUILESS_MAIN(TestPgpClerkEndToEnd)
#include "tst_pgp_clerk_e2e.moc"
