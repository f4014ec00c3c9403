// Form3, the key maintenance window: creates a key pair, exports the signing key as NAME.asc,
// adds a partner's key copy and removes a key, each by starting the tool.
#pragma once

#include <QString>
#include <QWidget>

namespace win {
class BrowsePanel;
class CommandButton;
class DirList;
class DriveList;
class FileList;
class Label;
class ListBox;
class TextBox;
} // namespace win

namespace tav {

class Form3 : public QWidget
{
    Q_OBJECT
public:
    // The export waits for a hidden tool: nobody could answer it should it stop for a
    // question, so the wait ends after this long and the tool with it.
    static constexpr int DefaultExportTimeoutMs = 60'000;

    explicit Form3(QWidget *parent = nullptr);

    int exportTimeoutMs() const { return m_exportTimeoutMs; }
    void setExportTimeoutMs(int ms) { m_exportTimeoutMs = ms; }

    // The handlers, each callable as its event would call it.
    void Load();
    void Command7Click();                     // "Cria nova chave/senha"
    void Command8Click();                     // "Copia chave de Assinar": the name panel
    void Command3Click();                     // "Confirma Nome": the folder panel
    void Command2Click();                     // "Confirme cópia": the export
    void Command9Click();                     // "Adiciona Chave Destino": the key-file panel
    void File1DblClick();                     // the key add
    void Command11Click();                    // "Remove chave ": the key list
    void List2DblClick(const QString &entry); // the key removal
    void Command1Click();                     // "FECHA"

Q_SIGNALS:
    void helpRequested(const QString &key);
    // The key add hides the decryption window, loading it first if it never was.
    void hideForm2Requested();

private:
    void hidePanel(); // the right half back to no panel

    win::Label *Label1;
    win::CommandButton *Command7;
    win::CommandButton *Command8;
    win::CommandButton *Command9;
    win::CommandButton *Command11;
    win::CommandButton *Command1;
    win::FileList *File1;
    win::TextBox *Text1;
    win::Label *Label2;
    win::CommandButton *Command3;
    win::DirList *Dir1;
    win::DriveList *Drive1;
    win::CommandButton *Command2;
    win::ListBox *List2;

    // Drive1, Dir1 and File1 (the key-file and folder panels).
    win::BrowsePanel *m_panel;

    int m_exportTimeoutMs = DefaultExportTimeoutMs;
};

} // namespace tav
