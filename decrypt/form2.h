// Form2, the decryption window: the user picks a .pgp file, the tool decrypts a copy of it in
// the private work folder c:\tavelin\trab, and the plain file it leaves there is copied into
// the plain-files folder, replacing an older one only on Yes, or under another name.
#pragma once

#include "decrypt/decryption.h"
#include "platform/widgets/controls.h"

#include <QString>
#include <QWidget>

namespace tav {

class Form2 : public QWidget
{
    Q_OBJECT
public:
    // Builds the window and its controls and runs Load; the window stays hidden until shown.
    explicit Form2(QWidget *parent = nullptr);

    // "Decriptografar" on the main menu, once the window exists and is hidden: lists the
    // encrypted-files folder and shows the window in listing mode.
    void openFromMenu();

    // Listing mode, the question style, Dir1 on CryptFolder.
    void Load();
    void Command1Click(); // "Fecha"
    void Command2Click(); // "Confirma"
    // Dir1, Drive1 and File1 are a browsing panel (platform/widgets/browsepanel.h) on "*.pgp"
    // files: a drive that cannot be read is told as "Erro lendo  " and the drive's text.
    void File1DblClick(); // the decryption of the chosen file

    // Where the running decryption copies its plain file: PlainFolder as it was when the
    // decryption began, ending with a backslash. "Confirma" copies there too.
    QString TargetFolder;
    // The plain file the tool left in the work folder (no folder part); empty when the last
    // decryption found none.
    QString DecryptedName;

    // Rename mode: the lists hidden, "Informe outro NOME", Text1 and "Confirma" shown.
    bool inRenameMode() const;

private:
    // The message for an outcome that stops the decryption.
    void report(const DecryptionOutcome &outcome, const Decryption &d);
    void enterListingMode();
    void enterRenameMode();
    // TargetFolder joined with a name, the separator recomputed for TargetFolder.
    QString targetPath(const QString &name) const;
    // Copies the work folder's plain file to target. False, after a message, on failure.
    bool copyOut(const QString &target);
    // The overwrite question for an existing target; true only when the answer is Yes and
    // the file may be replaced.
    bool mayReplace(const QString &target);

    win::Label *Label1 = nullptr;
    win::Label *Label2 = nullptr;
    win::TextBox *Text1 = nullptr;
    win::CommandButton *Command2 = nullptr;
    win::DirList *Dir1 = nullptr;
    win::FileList *File1 = nullptr;
    win::DriveList *Drive1 = nullptr;
    win::CommandButton *Command1 = nullptr;
};

} // namespace tav
