// Form1, the main menu: the program's start window, alive from start-up to "FIM". It owns the
// buttons that open the other windows, and keeps those windows (created on first use).
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

namespace win {
class CommandButton;
class Label;
} // namespace win

namespace tav {

class EncryptionControls;
class MainKeySelection;
class FileEncryption;
class OnlineHelp;
class Form2;
class Form3;
class Form4;

class Form1 : public QWidget
{
    Q_OBJECT
public:
    // Builds the window and runs its Load, the start-up; the caller shows it afterwards.
    explicit Form1(QWidget *parent = nullptr);
    ~Form1() override;

    void Load();
    void Command7Click();  // "Enviar pela internet"
    void Command8Click();  // "Ver/Deleta arquivos"
    void Command9Click();  // "Ativa Help"
    void Command10Click(); // "FIM"
    void Command11Click(); // "Desativa Help"
    void Command12Click(); // "Decriptografar"
    void Command13Click(); // "Supervisor"

    // Shows the help topic of a button, when help is on.
    void helponline(const QString &Xvar);

    // The other windows, each created (and loaded) by its first use and again after its frame
    // closed it; null while none exists. The functions without "existing" create.
    QWidget *existingForm2() const;
    QWidget *existingForm3() const;
    QWidget *existingForm4() const;
    // Form3's key add hides the decryption window, creating it first if needed.
    void hideForm2();

    // The key and encryption controls; all() makes those hidden at start on their first use.
    EncryptionControls &encryptionControls() { return *m_controls; }
    FileEncryption &fileEncryption() { return *m_encryption; }
    OnlineHelp &onlineHelp() { return *m_help; }

protected:
    // The frame's close box ends the program, as "FIM" does.
    void closeEvent(QCloseEvent *event) override;

private:
    void createControls();
    void applyTabOrder();
    void setFocusOrder();
    void connectHelpTopics();
    Form2 *form2();
    Form3 *form3();
    Form4 *form4();

    win::Label *Label1 = nullptr;
    win::CommandButton *Command7 = nullptr;
    win::CommandButton *Command8 = nullptr;
    win::CommandButton *Command9 = nullptr;
    win::CommandButton *Command10 = nullptr;
    win::CommandButton *Command11 = nullptr;
    win::CommandButton *Command12 = nullptr;
    win::CommandButton *Command13 = nullptr;

    std::unique_ptr<EncryptionControls> m_controls;
    std::unique_ptr<MainKeySelection> m_keys;
    std::unique_ptr<FileEncryption> m_encryption;
    std::unique_ptr<OnlineHelp> m_help;
    QPointer<QWidget> m_form2, m_form3, m_form4;
    bool m_ending = false;
};

} // namespace tav
