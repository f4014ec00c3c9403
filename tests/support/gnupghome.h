// A GnuPG home for one test, and the agent GnuPG starts for it stopped at the end, however the
// test ends: an agent left running would outlive the test and keep its folder busy.
#pragma once

#include "tests/support/runprocess.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tavtest {

// Stops every GnuPG daemon (the agent first of all) that serves a home; nothing when none runs.
void stopAgent(const QString &home);

// Has the agent of a home forget every passphrase it holds, through the agent's own
// connection, so that the cache is empty when the call returns and the next run asks again.
// False when that could not be done.
bool forgetPassphrases(const QString &home);

// Stock gpg on one home, in batch, a passphrase (if asked) read from input's first line; the
// caller's GNUPGHOME is left out, so only the home named is touched.
ProcessRun runGpg(const QString &home, const QStringList &args, const QByteArray &input = {},
                  const QString &workingFolder = QString());

// The fingerprint of the key whose user ID is exactly userId (a secret key: secret); empty
// when the home has none.
QString fingerprintOf(const QString &home, const QString &userId, bool secret = false);

class GnuPGHome
{
public:
    GnuPGHome() = default;
    ~GnuPGHome() { release(); }
    GnuPGHome(const GnuPGHome &) = delete;
    GnuPGHome &operator=(const GnuPGHome &) = delete;

    // A new folder under /tmp with a short name (GnuPG keeps its agent's sockets in the home
    // when /run/user is missing, and a socket path may not be long); removed at the end.
    // False when it could not be made.
    bool make(const char *tag);
    // A home the test keeps elsewhere (c:\tavelin of a prefix); left in place at the end.
    void adopt(const QString &path);
    // The agent stopped, a made folder removed; the object is empty again.
    void release();

    QString path() const { return m_path; }
    bool isEmpty() const { return m_path.isEmpty(); }
    void stopAgent() const;
    bool forgetPassphrases() const { return tavtest::forgetPassphrases(m_path); }

private:
    QString m_path;
    bool m_made = false;
};

} // namespace tavtest
