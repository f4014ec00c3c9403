// The main menu's controls for the two main keys and for encrypting a document: the key
// pickers and the main-keys view in List1, and the selection panel with its "Criptografar".
// Form1 owns one EncryptionControls, which makes them, and one MainKeySelection
// (encrypt/mainkey.h) and one FileEncryption (encrypt/fileencryption.h), wired with
// connectEncryptionControls; tests drive the handlers directly.
#pragma once

#include "platform/widgets/controls.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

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

// The controls on Form1, with their object names, captions, places, colours and start
// visibility. The buttons are made with the window. The controls it hides at start (the
// selection panel, "FECHA" and List1) are made together at their first use: their list views
// and drive box would cost a start-up that never shows them a good part of its memory. The
// focus order and the window's own colours are Form1's to set, with its other controls.
class EncryptionControls
{
public:
    explicit EncryptionControls(QWidget *form1);
    EncryptionControls(const EncryptionControls &) = delete;
    EncryptionControls &operator=(const EncryptionControls &) = delete;

    // Every control, those hidden at start made now if this is their first use. Each handler
    // that touches one of those asks here.
    const MainMenuControls &all();
    // The controls made so far: those hidden at start are null until their first use.
    const MainMenuControls &made() const { return m_controls; }

    // Runs `step` on the controls right after those hidden at start are made (at once when
    // they are there already): their connections, colours and place in the focus order.
    void whenHiddenMade(std::function<void(const MainMenuControls &)> step);

private:
    void makeHidden();

    QWidget *m_form1;
    MainMenuControls m_controls;
    bool m_hiddenMade = false;
    // Where Dir1 and Drive1 start: where the program stood when the window was made, as when
    // they were made with it; the decryption moves the current folder in the meantime.
    QString m_startFolder;
    QChar m_startDrive;
    std::vector<std::function<void(const MainMenuControls &)>> m_whenMade;
};

// Connects the controls' events to the handlers, those of the controls hidden at start once
// they are made. The three objects must outlive the controls' signals (Form1 holds them as
// members beside the controls).
void connectEncryptionControls(EncryptionControls &controls, MainKeySelection &keys,
                               FileEncryption &encryption);

} // namespace tav
