// What the main-menu tests share: Form1's key and encryption controls on a stand-in window,
// wired as Form1 wires them, and the key listings and main-key files the fake tool serves.
#pragma once

#include "encrypt/fileencryption.h"
#include "encrypt/mainkey.h"
#include "platform/paths/cp1252.h"
#include "platform/paths/winfs.h"
#include "tests/support/controls.h"
#include "tests/support/files.h"
#include "tests/support/keylisting.h"
#include "tests/support/scriptedmessages.h"
#include "tests/support/tempprefix.h"
#include "tests/support/windowtest.h"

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

// One main-key file as a pick writes it; a null id leaves the file out.
inline void writeKeyFile(const TempPrefix &prefix, const QString &winPath, const std::optional<QString> &line)
{
    QFile::remove(prefix.host(winPath));
    if (line)
        prefix.write(winPath, line->isEmpty() ? QByteArray() : win::toCp1252(*line) + "\r\n");
}

// Everything one test needs: the window-test base (prefix with the installation template,
// fake tool and terminal, scripted boxes, the final checks), empty listings and the window.
class MenuTestBase : public WindowTest
{
    Q_OBJECT
protected:
    std::unique_ptr<MenuHarness> menu;

    void setListings(const QStringList &publicIds, const QStringList &secretIds)
    {
        prefix->serveListing(TempPrefix::Listing::Public, keyListing("pub", publicIds));
        prefix->serveListing(TempPrefix::Listing::Secret, keyListing("sec", secretIds));
    }

    void prepare() override
    {
        setListings({}, {});
        menu = std::make_unique<MenuHarness>();
    }
    void closeWindows() override { menu.reset(); }
};

} // namespace tavtest
