// The topic look-up on help texts, and the help file the installation ships.
#include "help/helptopic.h"
#include "platform/paths/cp1252.h"

#include <QFile>
#include <QTest>

using tav::helpTopic;

// Checks the topic look-up on small made-up texts, one rule per row, and then runs the same
// look-up over the installed help file. A topic starts one character after its key and ends before
// the next "*fim*"; a look-up that fails gives no value, which is different from an empty topic.
// The second test depends on the rules the first one fixes, above all that the first occurrence of
// a key wins.
class TestHelpTopic : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void lookup_data();
    void lookup();
    void installedFileHasEveryTopic();
};

void TestHelpTopic::lookup_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("topic");

    QTest::newRow("space separator") << "*enviar* Botao.*fim*"
                                     << "*enviar*" << true << "Botao.";
    // Exactly one character after the key is skipped, whatever it is. Here that is the CR, so the
    // topic begins with the LF, and the line end before the marker is kept as well.
    QTest::newRow("CR LF after key keeps LF") << "*enviar*\r\nLinha\r\n*fim*"
                                              << "*enviar*" << true << "\nLinha\r\n";
    QTest::newRow("capital key matches") << "*ENVIAR* x*fim*"
                                         << "*enviar*" << true << "x";
    // The end marker is matched in any case, so the topic stops at "*FiM*" and the later "*fim*"
    // is not reached.
    QTest::newRow("mixed-case end marker") << "*enviar* abc*FiM* resto*fim*"
                                           << "*enviar*" << true << "abc";
    // The search does not know about topic borders: the mention inside the first topic is taken,
    // giving "aqui", and the key's own text "proprio" is never reached.
    QTest::newRow("first occurrence, inside an earlier topic")
        << "*vcrip* veja *vchave* aqui*fim**vchave* proprio*fim*"
        << "*vchave*" << true << "aqui";
    QTest::newRow("text between topics never shown") << "*a* um*fim* lixo *b* dois*fim*"
                                                     << "*b*" << true << "dois";
    // The only space is the skipped separator, so nothing is left, yet the topic still counts as
    // found.
    QTest::newRow("empty topic") << "*a* *fim*"
                                 << "*a*" << true << "";
    QTest::newRow("key absent") << "*a* um*fim*"
                                << "*b*" << false << "";
    // Without an end marker the look-up fails instead of returning the rest of the text.
    QTest::newRow("no end marker") << "*a* um sem fim"
                                   << "*a*" << false << "";
    QTest::newRow("key at the very end") << "texto *a*"
                                         << "*a*" << false << "";
    QTest::newRow("empty help text") << ""
                                     << "*a*" << false << "";
}

void TestHelpTopic::lookup()
{
    QFETCH(QString, text);
    QFETCH(QString, key);
    QFETCH(bool, found);
    QFETCH(QString, topic);
    const auto got = helpTopic(text, key);
    QCOMPARE(got.has_value(), found);
    // The comparison above has already ended the test if the result did not match, so the value is
    // only read when there is one.
    if (found)
        QCOMPARE(*got, topic);
}

void TestHelpTopic::installedFileHasEveryTopic()
{
    // The environment variable must name the source folder; if it is unset the path starts at
    // "/install" instead. The file is opened without text mode, so the CR bytes reach the checks
    // below.
    QFile f(QString::fromLocal8Bit(qgetenv("TAVELIN_SOURCE_DIR")) +
            QStringLiteral("/install/drive_c/tavelin/lihelp"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    QVERIFY(bytes.size() <= 32767);
    QVERIFY(bytes.endsWith("\r\n"));
    QVERIFY(!bytes.contains("\n\n")); // every line end is CR LF
    QCOMPARE(bytes.count('\n'), bytes.count("\r\n"));
    // Drops the final CR LF, which the check above has shown to be there.
    const QString text = win::fromCp1252(bytes.chopped(2));
    const QStringList keys = {
        QStringLiteral("*verchaves*"),     QStringLiteral("*chaveassinar*"),
        QStringLiteral("*verdestino*"),    QStringLiteral("*decriptografar*"),
        QStringLiteral("*supervisor*"),    QStringLiteral("*verarquivos*"),
        QStringLiteral("*selecrip*"),      QStringLiteral("*criptografa*"),
        QStringLiteral("*enviar*"),        QStringLiteral("*lihelp*"),
        QStringLiteral("*criachave*"),     QStringLiteral("*copiachave*"),
        QStringLiteral("*addchave*"),      QStringLiteral("*delchave*"),
        QStringLiteral("*confirmacopia*"), QStringLiteral("*vcrip*"),
        QStringLiteral("*vdecrip*"),       QStringLiteral("*vchave*"),
    };
    for (const QString &key : keys) {
        // Since the first occurrence wins, a second mention of a key anywhere could hide its real
        // topic. Case is ignored here because the look-up ignores it too.
        QCOMPARE(text.count(key, Qt::CaseInsensitive), 1);
        // If a topic lacked its end marker, the look-up would run on to the marker of the next
        // topic and take in that topic's key, which the inner loop then finds.
        const auto topic = helpTopic(text, key);
        QVERIFY2(topic && !topic->trimmed().isEmpty(), qPrintable(key));
        // The topic is the key's own, not text that belongs to another key.
        for (const QString &other : keys)
            QVERIFY2(!topic->contains(other, Qt::CaseInsensitive),
                     qPrintable(key + QStringLiteral(" ") + other));
    }
}

// Only text and files are used, so a core application without a display is enough.
QTEST_GUILESS_MAIN(TestHelpTopic)
#include "tst_helptopic.moc"
