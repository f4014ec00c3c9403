/*
 * Finds the gpg executable and opens the GPGME context an operation runs on. openContext names the
 * home through useHome before it creates the context, and a failure at either later step returns
 * null with the text in *error. gpgProgram walks PATH through gpgOnPath first and turns to GPGME's
 * engine info only when that finds nothing.
 */
#include "pgp/gnupg/context.h"

#include "pgp/gnupg/errors.h"
#include "pgp/gnupg/home.h"

#include <gpgme++/engineinfo.h>
#include <gpgme++/error.h>

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace pgpcmd {

QString gpgOnPath()
{
    const QByteArray path = qgetenv("PATH");
    for (const QByteArray &dir : path.split(':')) {
        if (dir.isEmpty())
            continue;
        const QByteArray candidate = dir + "/gpg";
        struct stat st;
        // stat follows a symbolic link, so a link to a regular file counts; a directory named gpg
        // can pass X_OK and is ruled out by S_ISREG.
        if (::stat(candidate.constData(), &st) == 0 && S_ISREG(st.st_mode) &&
            ::access(candidate.constData(), X_OK) == 0)
            return QFile::decodeName(candidate);
    }
    return {};
}

QString gpgProgram()
{
    // Asking GPGME costs a "gpg --version" run, so only when PATH has no gpg.
    const QString onPath = gpgOnPath();
    if (!onPath.isEmpty())
        return onPath;
    const GpgME::EngineInfo engine = GpgME::engineInfo(GpgME::GpgEngine);
    return engine.isNull() || !engine.fileName() ? QString() : QFile::decodeName(engine.fileName());
}

std::unique_ptr<GpgME::Context> openContext(const QString &home, QString *error)
{
    useHome(home);
    std::unique_ptr<GpgME::Context> ctx(GpgME::Context::createForProtocol(GpgME::OpenPGP));
    if (!ctx) {
        *error = QStringLiteral("o GnuPG (gpg) não foi encontrado");
        return nullptr;
    }
    if (const GpgME::Error err = ctx->setPinentryMode(GpgME::Context::PinentryLoopback)) {
        *error = QStringLiteral("o GnuPG não aceitou a pasta %1: %2").arg(home, reason(err));
        return nullptr;
    }
    ctx->setArmor(false);
    ctx->setOffline(true);
    return ctx;
}

} // namespace pgpcmd
