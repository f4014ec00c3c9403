// What the main-menu tests share: Form1's key and encryption controls on a stand-in window,
// wired as Form1 wires them, and the key listings and main-key files the fake tool serves.
#pragma once

#include "encrypt/fileencryption.h"
#include "encrypt/mainkey.h"
#include "platform/paths/cp1252.h"
#include "platform/paths/winfs.h"
#include "tests/support/controls.h"
#include "tests/support/files.h"
#include "tests/support/leftovers.h"
#include "tests/support/scriptedmessages.h"
#include "tests/support/tempprefix.h"

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <memory>
#include <optional>

namespace tavtest {

// Form1's stand-in: only the controls this layer makes, connected to the real handlers. The
// controls hidden at start are made at once, through the handlers' own entry point, so that a
// test finds every control in `c`.
struct MenuHarness
{
    QWidget form;
    tav::EncryptionControls controls;
    tav::MainKeySelection keys;
    tav::FileEncryption enc;
    tav::MainMenuControls c;

    MenuHarness() : controls(&form), keys(controls), enc(controls)
    {
        tav::connectEncryptionControls(controls, keys, enc);
        c = controls.all();
        form.setObjectName(QStringLiteral("Form1"));
        form.resize(520, 380);
        form.show();
    }
};

// A listing as the tool prints it: a header, one line per key with the user ID from
// character 31 on, and a trailer. CP1252 with CR LF, as the scripts leave it.
inline QByteArray keyListing(const QString &prefix, const QStringList &ids)
{
    QStringList lines{QStringLiteral("Key ring: 'c:/tavelin/pubring.pgp'"),
                      QStringLiteral("Type bits/keyID    Date       User ID")};
    for (const QString &id : ids)
        lines.append(prefix + QStringLiteral("  3072/0DBF906D 2026/12/16 ") + id);
    lines.append(QString::number(ids.size()) + QStringLiteral(" matching keys found."));
    return win::fs::joinLines(lines);
}

// One main-key file as a pick writes it; a null id leaves the file out.
inline void writeKeyFile(const TempPrefix &prefix, const QString &winPath, const std::optional<QString> &line)
{
    QFile::remove(prefix.host(winPath));
    if (line)
        prefix.write(winPath, line->isEmpty() ? QByteArray() : win::toCp1252(*line) + "\r\n");
}

// Everything one test needs: a prefix with the installation template, the fake tool and
// terminal, the scripted boxes and the window, torn down in the reverse order.
class MenuTestBase : public QObject
{
    Q_OBJECT
protected:
    std::unique_ptr<TempPrefix> prefix;
    std::unique_ptr<ScriptedMessages> boxes;
    std::unique_ptr<MenuHarness> menu;

    void setListings(const QStringList &publicIds, const QStringList &secretIds)
    {
        prefix->serveListing(TempPrefix::Listing::Public, keyListing(QStringLiteral("pub"), publicIds));
        prefix->serveListing(TempPrefix::Listing::Secret, keyListing(QStringLiteral("sec"), secretIds));
    }

protected Q_SLOTS:
    void init()
    {
        menu.reset();
        boxes.reset();
        prefix.reset();
        prefix = std::make_unique<TempPrefix>(true);
        prefix->installFakePgp();
        prefix->useFakeTerminal();
        setListings({}, {});
        boxes = std::make_unique<ScriptedMessages>();
        menu = std::make_unique<MenuHarness>();
    }

    // Everything is torn down before anything is checked (see leftovers.h).
    void cleanup()
    {
        menu.reset();
        const Leftovers left = takeLeftovers(boxes, true);
        prefix.reset();
        verifyNothingLeft(left);
    }
};

} // namespace tavtest
