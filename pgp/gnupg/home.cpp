#include "pgp/gnupg/home.h"

#include "platform/paths/drives.h"

#include <gpgme++/global.h>
#include <gpgme.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <unistd.h>

namespace pgpcmd {
namespace {

// sun_path holds 108 bytes; the agent's longest socket name is S.gpg-agent.browser.
constexpr qsizetype kSocketPathMax = 107;
constexpr qsizetype kSocketNameLength = sizeof("/S.gpg-agent.browser") - 1;

bool socketsFitInHome(const QString &home)
{
    // With /run/user/UID GnuPG puts the sockets there, under a short hashed name.
    if (QFileInfo::exists(QStringLiteral("/run/user/%1").arg(::getuid())))
        return true;
    return QFile::encodeName(home).size() + kSocketNameLength <= kSocketPathMax;
}

} // namespace

std::optional<QString> prepareHome(QString *error)
{
    const QByteArray raw = qgetenv("PGPPATH");
    const QString given = raw.isEmpty() ? QStringLiteral("c:\\tavelin") : QString::fromLocal8Bit(raw);
    // A host path needs no prefix: we neither make one nor look at it.
    if (!given.startsWith(QLatin1Char('/'))) {
        const QString problem = win::Drives::prefixProblem();
        if (!problem.isEmpty()) {
            *error = problem;
            return std::nullopt;
        }
    }
    QString home = win::toHost(given);
    if (home.isEmpty()) {
        *error = QStringLiteral("PGPPATH aponta para uma unidade que não existe: %1").arg(given);
        return std::nullopt;
    }
    home = QDir::cleanPath(QDir(home).absolutePath());
    if (!QFileInfo(home).isDir()) {
        if (!QDir().mkpath(home)) {
            *error = QStringLiteral("não foi possível criar a pasta das chaves %1").arg(given);
            return std::nullopt;
        }
        QFile::setPermissions(home, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    if (!socketsFitInHome(home)) {
        *error = QStringLiteral("o caminho da pasta das chaves é longo demais para o GnuPG (%1 caracteres; "
                                "use uma pasta de caminho mais curto): %2")
                     .arg(home.size())
                     .arg(home);
        return std::nullopt;
    }
    const QString conf = home + QStringLiteral("/gpg.conf");
    if (!QFileInfo::exists(conf)) {
        // Without the gnupg-ring: prefix GnuPG would make a keybox, which no classic tool reads.
        QSaveFile file(conf);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write("no-default-keyring\nkeyring gnupg-ring:pubring.pgp\n") < 0 || !file.commit()) {
            *error = QStringLiteral("não foi possível gravar %1: %2").arg(conf, file.errorString());
            return std::nullopt;
        }
    }
    return home;
}

QString shownPath(const QString &hostPath)
{
    if (!win::Drives::prefixExists())
        return hostPath;
    const QString w = win::toWin(hostPath);
    return w.isEmpty() ? hostPath : w;
}

void useHome(const QString &home)
{
    // The home reaches GnuPG through GNUPGHOME rather than the context's engine info: setting
    // that makes GPGME run "gpg --version" once more, and every process start counts when a
    // whole operation is to cost what one gpg run costs.
    qputenv("GNUPGHOME", QFile::encodeName(home));
    static const bool initialised = [] {
        // Without this GPGME asks gpgconf where everything lives and then runs every engine it
        // knows (gpgconf, gpgsm) for its version: five processes before each command's one gpg
        // run. We only speak OpenPGP to the gpg on the default path, which GNUPGHOME steers.
        gpgme_set_global_flag("disable-gpgconf", "1");
        GpgME::initializeLibrary();
        return true;
    }();
    Q_UNUSED(initialised);
}

} // namespace pgpcmd
