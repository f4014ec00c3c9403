/*
 * Runs the GnuPG programs on one home folder, given to each by --homedir. GnuPGHome keeps that
 * folder's path and whether it made the folder. Its make(), adopt() and destructor all go through
 * release(), which stops the daemons before a made folder is removed.
 */
#include "tests/support/gnupghome.h"

#include "tests/support/runprocess.h"

#include <QDir>
#include <QProcess>

namespace tavtest {

void stopAgent(const QString &home)
{
    if (!home.isEmpty())
        QProcess::execute(QStringLiteral("gpgconf"), {QStringLiteral("--homedir"), home,
                                                      QStringLiteral("--kill"), QStringLiteral("all")});
}

bool forgetPassphrases(const QString &home)
{
    QProcess agent;
    agent.setStandardOutputFile(QProcess::nullDevice());
    agent.start(QStringLiteral("gpg-connect-agent"),
                {QStringLiteral("--homedir"), home, QStringLiteral("RELOADAGENT"), QStringLiteral("/bye")});
    // False as well when the command does not start or takes over 60 seconds.
    return agent.waitForFinished(60000) && agent.exitStatus() == QProcess::NormalExit &&
           agent.exitCode() == 0;
}

ProcessRun runGpg(const QString &home, const QStringList &args, const QByteArray &input,
                  const QString &workingFolder)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("GNUPGHOME"));
    // Loopback takes the passphrase from descriptor 0, the input, where a pinentry window would
    // wait for a user.
    const QStringList batch{QStringLiteral("--homedir"),       home,
                            QStringLiteral("--batch"),         QStringLiteral("--yes"),
                            QStringLiteral("--pinentry-mode"), QStringLiteral("loopback"),
                            QStringLiteral("--passphrase-fd"), QStringLiteral("0")};
    return runProcess(QStringLiteral("gpg"), batch + args, input, env, workingFolder);
}

QString fingerprintOf(const QString &home, const QString &userId, bool secret)
{
    const ProcessRun r = runGpg(
        home, {QStringLiteral("--with-colons"),
               secret ? QStringLiteral("--list-secret-keys") : QStringLiteral("--list-keys"), u'=' + userId});
    for (const QByteArray &line : r.out.split('\n')) {
        // The first fpr line is the primary key's, ahead of any subkey's; the fingerprint is its
        // tenth field, index 9.
        if (line.startsWith("fpr:"))
            return QString::fromLatin1(line.split(':').value(9));
    }
    return {};
}

bool GnuPGHome::make(const char *tag)
{
    release();
    m_path = shortHome(tag);
    // Stays false on an empty path: QDir takes that as the current folder, which release() would
    // then delete.
    m_made = !m_path.isEmpty();
    return m_made;
}

void GnuPGHome::adopt(const QString &path)
{
    release();
    m_path = path;
}

void GnuPGHome::release()
{
    stopAgent();
    if (m_made)
        QDir(m_path).removeRecursively();
    m_path.clear();
    m_made = false;
}

void GnuPGHome::stopAgent() const
{
    tavtest::stopAgent(m_path);
}

} // namespace tavtest
