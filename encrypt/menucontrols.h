// The main menu's controls for the two main keys and for encrypting a document: the key
// pickers and the main-keys view in List1, and the selection panel with its "Criptografar".
// Form1 creates the controls through createEncryptionControls, owns one MainKeySelection
// (encrypt/mainkey.h) and one FileEncryption (encrypt/fileencryption.h), and wires them with
// connectEncryptionControls; tests drive the handlers directly.
#pragma once

#include "platform/widgets/controls.h"

#include <QWidget>

namespace tav {

class MainKeySelection;
class FileEncryption;

struct MainMenuControls
{
    win::CommandButton *Command1 = nullptr; // "  Seleciona  Arquivo para ..." opens the panel
    win::CommandButton *Command2 = nullptr; // "FECHA" closes it
    win::CommandButton *Command3 = nullptr; // "Criptografar"
    win::CommandButton *Command4 = nullptr; // "Ver chaves PRINCIPAIS "
    win::CommandButton *Command5 = nullptr; // "Troca  chave  ASSINAR "
    win::CommandButton *Command6 = nullptr; // "Troca chave DESTINO"
    win::ListBox *List1 = nullptr;
    win::FileList *File1 = nullptr;
    win::DirList *Dir1 = nullptr;
    win::DriveList *Drive1 = nullptr;
    win::Label *Label2 = nullptr;
};

// Creates the controls on Form1 with their object names, captions, places, colours and
// start visibility. The focus order is Form1's to set, with its other controls.
MainMenuControls createEncryptionControls(QWidget *form1);

// Connects the controls' events to the handlers. Both objects must outlive the controls'
// signals (Form1 holds them as members beside the controls).
void connectEncryptionControls(const MainMenuControls &controls, MainKeySelection &keys,
                               FileEncryption &encryption);

} // namespace tav
