#include "tests/support/tempprefix.h"

#include "platform/paths/drives.h"
#include "state/appstate.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTest>

namespace tavtest {
namespace {

void copyTree(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString src = it.next();
        const QString dst = to + src.mid(from.size());
        if (it.fileInfo().isDir())
            QDir().mkpath(dst);
        else
            QFile::copy(src, dst);
    }
}

} // namespace

void clearFakeToolSettings()
{
    for (const char *name :
         {"FAKEPGP_PUBLIST", "FAKEPGP_SECLIST", "FAKEPGP_PLAIN_NAME", "FAKEPGP_PLAIN_CONTENT",
          "FAKEPGP_EXPORT", "FAKEPGP_HANG", "FAKEPGP_EXIT", "FAKE_TERMINAL_STDIN"})
        qunsetenv(name);
}

TempPrefix::TempPrefix(bool withTemplate) : m_dir(QDir::tempPath() + QStringLiteral("/tvp.XXXXXX"))
{
    qputenv("TAVELIN_PREFIX", QFile::encodeName(m_dir.path()));
    qputenv("FAKEPGP_LOG", QFile::encodeName(logPath()));
    qunsetenv("TAVELIN_TERMINAL");
    win::Drives::reset();
    tav::resetAppState();
    win::Drives::prefix(); // makes dosdevices and drive_c
    if (withTemplate)
        copyTree(QStringLiteral(TAVELIN_TEMPLATE_DIR), m_dir.path() + QStringLiteral("/drive_c"));
    QDir().mkpath(m_dir.path() + QStringLiteral("/drive_c/tavelin/trab"));
}

TempPrefix::~TempPrefix()
{
    win::Drives::reset();
    tav::resetAppState();
    qunsetenv("TAVELIN_PREFIX");
    qunsetenv("TAVELIN_TERMINAL");
    clearFakeToolSettings();
}

QString TempPrefix::host(const QString &winPath) const
{
    return win::toHost(winPath);
}

void TempPrefix::write(const QString &winPath, const QByteArray &bytes) const
{
    const QString h = host(winPath);
    QDir().mkpath(QFileInfo(h).absolutePath());
    QFile f(h);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write test file %s", qPrintable(h));
}

QByteArray TempPrefix::read(const QString &winPath) const
{
    QFile f(host(winPath));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool TempPrefix::exists(const QString &winPath) const
{
    return QFileInfo::exists(host(winPath));
}

void TempPrefix::makeFolder(const QString &winPath) const
{
    QDir().mkpath(host(winPath));
}

void TempPrefix::addDrive(QChar letter, const QString &hostTarget) const
{
    const QString link = m_dir.path() + QStringLiteral("/dosdevices/") + letter.toLower() + u':';
    QFile::remove(link);
    QFile::link(hostTarget, link);
}

void TempPrefix::makeUnreadable(const QString &winPath, bool device, qint64 size) const
{
    const QString h = host(winPath);
    QFile::remove(h);
    QFile f(h);
    const bool made =
        device ? QFile::link(QStringLiteral("/dev/zero"), h) : f.open(QIODevice::WriteOnly) && f.resize(size);
    if (!made)
        qFatal("cannot make test file %s", qPrintable(h));
}

void TempPrefix::installFakePgp() const
{
    const QString link = host(QStringLiteral("c:\\tavelin")) + QStringLiteral("/pgp");
    QFile::remove(link);
    QFile::link(QStringLiteral(TAVELIN_FAKEPGP), link);
}

void TempPrefix::useFakeTerminal() const
{
    qputenv("TAVELIN_TERMINAL", TAVELIN_FAKE_TERMINAL);
}

QString TempPrefix::logPath() const
{
    return m_dir.path() + QStringLiteral("/fakepgp.log");
}

} // namespace tavtest
