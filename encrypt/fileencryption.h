// The encryption panel of the main menu: the document chosen in the selection panel, and
// "Criptografar", which runs the encryption (encrypt/encryption.h) and turns each of its
// outcomes into a message or a question.
#pragma once

#include "encrypt/encryption.h"
#include "encrypt/menucontrols.h"

#include <QString>

namespace win {
class BrowsePanel;
}

namespace tav {

// Part of Form1: the selection panel, the chosen document (SelectedFile, SelectedBase, the
// folder it was accepted in) and its encryption.
class FileEncryption : public EncryptionChoice
{
public:
    explicit FileEncryption(EncryptionControls &controls);

    void Command1Click(); // opens the selection panel on PlainFolder
    void Command2Click(); // "FECHA"
    void Command3Click(); // "Criptografar"
    void File1DblClick();

    // Makes Drive1, Dir1 and File1 the selection panel's browsing panel, once they are made.
    void wirePanel(const MainMenuControls &c);

private:
    void closePanel();

    EncryptionControls &m_controls;
    win::BrowsePanel *m_panel = nullptr; // made with the panel's controls, at their first use
};

} // namespace tav
