// The encryption panel of the main menu: the document chosen in the selection panel, and
// "Criptografar", which checks the main keys and starts the tool on the document.
#pragma once

#include "encrypt/menucontrols.h"

#include <QString>

namespace tav {

// Part of Form1: the selection panel, the chosen document and its encryption.
class FileEncryption
{
public:
    explicit FileEncryption(EncryptionControls &controls);

    QString SelectedFile; // the accepted document's name, without folder
    QString SelectedBase; // its name ahead of the first ".", spaces trimmed
    // The folder the document was accepted in: "Criptografar" encrypts that very file, wherever
    // the panel has been moved since.
    QString SelectedFolder;

    void Command1Click(); // opens the selection panel on PlainFolder
    void Command2Click(); // "FECHA"
    void Command3Click(); // "Criptografar"
    void Dir1Change();
    void Dir1Click();
    void Drive1Change();
    void File1DblClick();

private:
    void closePanel();

    // The encrypted file the user agreed to replace when choosing the document (the stale-file
    // question): kept in place until the tool's new file takes it, so that a tool given up
    // leaves it whole. "Criptografar" for that very target asks no more, and tells the tool
    // to replace it.
    QString m_replaceAgreed;

    EncryptionControls &m_controls;
    int m_dirChanges = 0; // how many Dir1 Changes have run, to tell whether a move raised one
};

} // namespace tav
