// The file viewer window: the files of one kind (encrypted, plain, key copies) in a folder,
// deleted one at a time after a question, and the folder shown made the default of its kind.
#pragma once

#include "platform/paths/winfs.h"

#include <QString>
#include <QWidget>

namespace win {
class BrowsePanel;
class CommandButton;
class DirList;
class DriveList;
class FileList;
class Label;
} // namespace win

namespace tav {

namespace viewer {
inline const QString CryptFilePattern = QStringLiteral("*.pgp");
inline const QString KeyCopyFilePattern = QStringLiteral("*.asc");
} // namespace viewer

// Makes xpath the default folder of the keyword (subdireto) and announces each line of the
// keyword the file had: "Quando reiniciar o TAVELIN o default será: " and the folder.
win::Status storeFolderDefault(const QString &keyword, QString &xpath);

class Form4 : public QWidget
{
    Q_OBJECT
public:
    explicit Form4(QWidget *parent = nullptr);

    // The pattern of the kind of files shown; it follows the list to every folder and drive.
    QString CurrentPattern;

    // The opening from the main menu: the list goes to CryptFolder (the kind stays as chosen),
    // then the window is hidden and shown, which brings it to the front.
    void openFromMenu();

    void Load();
    // The three kinds: encrypted, plain, key copies.
    void Command1Click();
    void Command2Click();
    void Command3Click();
    // "DIR default" of each kind: the folder shown becomes that kind's default.
    void Command6Click();
    void Command7Click();
    void Command8Click();
    void File1DblClick();
    void Command4Click(); // "DELETA"
    void Command5Click(); // "FECHA"

Q_SIGNALS:
    void helpRequested(const QString &key);

private:
    enum Kind
    {
        Crypt,
        Plain,
        KeyCopy
    };
    void chooseKind(Kind kind);
    void makeDefault(Kind kind);
    bool moveDirTo(const QString &folder);

    win::Label *Label1;
    win::CommandButton *Command1, *Command2, *Command3;
    win::CommandButton *Command6, *Command7, *Command8;
    win::FileList *File1;
    win::DirList *Dir1;
    win::DriveList *Drive1;
    win::CommandButton *Command4, *Command5;
    // Drive1, Dir1 and File1: Dir1 Change gives File1 CurrentPattern.
    win::BrowsePanel *m_panel;
};

} // namespace tav
