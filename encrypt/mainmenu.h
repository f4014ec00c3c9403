// The main menu's controls for the two main keys and for encrypting a document: the key
// pickers and the main-keys view in List1, and the selection panel with its "Criptografar".
// Form1 creates the controls through createEncryptionControls, owns one MainKeySelection and
// one FileEncryption, and wires them with connectEncryptionControls; tests drive the
// handlers directly.
#pragma once

#include "platform/widgets/controls.h"

#include <QString>
#include <QWidget>

namespace tav {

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

// Part of Form1: which main key List1 offers, the pickers, the pick and the main-keys view.
class MainKeySelection
{
public:
    explicit MainKeySelection(const MainMenuControls &controls);

    // "orv": a pick sets the signing key; any other value the destination key.
    QString KeyPickMode;

    void Command4Click(); // "Ver chaves PRINCIPAIS "
    void Command5Click(); // "Troca  chave  ASSINAR "
    void Command6Click(); // "Troca chave DESTINO"
    void List1DblClick(const QString &entryText);

private:
    MainMenuControls m_controls;
    bool m_showingView = false; // List1 holds the main-keys view, whose entries are no picks
};

// Part of Form1: the selection panel, the chosen document and its encryption.
class FileEncryption
{
public:
    explicit FileEncryption(const MainMenuControls &controls);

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

    MainMenuControls m_controls;
    int m_dirChanges = 0; // how many Dir1 Changes have run, to tell whether a move raised one
};

// Connects the controls' events to the handlers. Both objects must outlive the controls'
// signals (Form1 holds them as members beside the controls).
void connectEncryptionControls(const MainMenuControls &controls, MainKeySelection &keys,
                               FileEncryption &encryption);

} // namespace tav
