#include "encrypt/mainkey.h"

#include "platform/paths/names.h"
#include "platform/widgets/messages.h"
#include "state/appstate.h"
#include "state/fixedpaths.h"
#include "state/mainkeyfiles.h"
#include "tool/keylisting.h"

namespace tav {
namespace {

const QString SignViewPrefix = QStringLiteral("Assinar com --> (");
const QString DestViewPrefix = QStringLiteral("DESTINO --> (");
const QString ViewSuffix = QStringLiteral(") ");

} // namespace

// Said instead of a key message with an empty name in it.
QString keysNotChosenMessage(bool signMissing, bool destMissing)
{
    if (signMissing && destMissing)
        return QStringLiteral("As chaves principais de ASSINAR e de DESTINO ainda não foram escolhidas. "
                              "Escolha-as com \"Troca  chave  ASSINAR \" e \"Troca chave DESTINO\".");
    if (signMissing)
        return QStringLiteral("A chave principal de ASSINAR ainda não foi escolhida. "
                              "Escolha-a com \"Troca  chave  ASSINAR \".");
    return QStringLiteral("A chave principal de DESTINO ainda não foi escolhida. "
                          "Escolha-a com \"Troca chave DESTINO\".");
}

MainKeySelection::MainKeySelection(EncryptionControls &controls) : m_controls(controls) {}

void MainKeySelection::Command4Click()
{
    win::ListBox *list = list1();
    list->clear();
    list->show();
    m_showingView = true;
    const QString sign = SignKeyId();
    const QString dest = DestKeyId();
    if (!sign.isEmpty() || !dest.isEmpty()) {
        // A key not chosen yet is left out of the comparison: an empty name would match the
        // empty user IDs of short key lines.
        for (const QString &id : ReadKeyListing(KeyKind::Public)) {
            QString entry = id;
            if (!sign.isEmpty() && id == sign) {
                entry = SignViewPrefix + id + ViewSuffix;
                list->addEntry(entry);
            }
            // Compared after decoration: the signing key listed as destination too shows once.
            if (!dest.isEmpty() && entry == dest)
                list->addEntry(DestViewPrefix + entry + ViewSuffix);
        }
    }
    if (sign.isEmpty() || dest.isEmpty())
        win::msgBox(keysNotChosenMessage(sign.isEmpty(), dest.isEmpty()), OkStyle);
}

void MainKeySelection::Command5Click()
{
    offerPicks(KeyKind::Secret, KeyPick::Signing);
}

void MainKeySelection::Command6Click()
{
    offerPicks(KeyKind::Public, KeyPick::Destination);
}

void MainKeySelection::offerPicks(KeyKind listing, KeyPick mode)
{
    win::ListBox *list = list1();
    list->clear();
    list->show();
    m_showingView = false;
    // The mode follows the entries: a listing without any keeps the mode it had.
    for (const QString &id : ReadKeyListing(listing)) {
        list->addEntry(id);
        KeyPickMode = mode;
    }
    // The keys are picked from the keyboard too: arrows, then Enter.
    list->setFocus();
}

void MainKeySelection::List1DblClick(const QString &entryText)
{
    // The view's entries are decorated names: stored, they would name no key at all.
    if (m_showingView)
        return;
    const bool signing = KeyPickMode == KeyPick::Signing;
    const QString &file = signing ? paths::SignKeyFile : paths::DestKeyFile;
    if (const win::Status written = writeMainKey(file, trimSpaces(entryText)); !written) {
        win::tell(
            win::withReason(QStringLiteral("Não foi possível gravar a chave principal em ") + file, written));
        return;
    }
    win::msgBox((signing ? QStringLiteral("Chave principal da ORV é : ")
                         : QStringLiteral("Chave principal de DESTINO é : ")) +
                    entryText,
                OkStyle);
    // The focus goes back to the button that offered the keys, not on to whatever follows the
    // list in the keyboard order.
    const MainMenuControls &c = m_controls.all();
    (signing ? c.Command5 : c.Command6)->setFocus();
    list1()->hide();
    KeyPickMode = KeyPick::None;
}

} // namespace tav
