// The two main keys on the main menu: which key List1 offers, the pickers, the pick stored in
// its main-key file, and the main-keys view.
#pragma once

#include "encrypt/menucontrols.h"
#include "tool/toolcalls.h"

#include <QString>

namespace tav {

// Which main key a double-click on List1 sets: the signing key after "Troca  chave  ASSINAR "
// listed keys, the destination key otherwise.
enum class KeyPick
{
    None,        // at start, and once a pick is made: a pick then sets the destination key
    Signing,     // List1 offers the secret keys
    Destination, // List1 offers the public keys
};

// Part of Form1: which main key List1 offers, the pickers, the pick and the main-keys view.
class MainKeySelection
{
public:
    explicit MainKeySelection(EncryptionControls &controls);

    KeyPick KeyPickMode = KeyPick::None;

    void Command4Click(); // "Ver chaves PRINCIPAIS "
    void Command5Click(); // "Troca  chave  ASSINAR "
    void Command6Click(); // "Troca chave DESTINO"
    void List1DblClick(const QString &entryText);

private:
    void offerPicks(KeyKind listing, KeyPick mode);

    win::ListBox *list1() { return m_controls.all().List1; }

    EncryptionControls &m_controls;
    bool m_showingView = false; // List1 holds the main-keys view, whose entries are no picks
};

// Neither key file can be trusted to exist: a fresh installation has none until the first
// pick. The message that says which pick is still owed, for the view and for "Criptografar".
QString keysNotChosenMessage(bool signMissing, bool destMissing);

} // namespace tav
