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

bool GnuPGHome::make(const char *tag)
{
    release();
    m_path = shortHome(tag);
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
