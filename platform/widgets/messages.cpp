#include "platform/widgets/messages.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace win {
namespace {

class RealMessages final : public MessageService
{
public:
    int show(const QString &text, int style, const QString &title) override
    {
        QMessageBox box(QApplication::activeWindow());
        box.setWindowTitle(title.isEmpty() ? QString::fromUtf16(kProgramTitle) : title);
        box.setText(text);
        box.setIcon((style & MbCritical) ? QMessageBox::Critical : QMessageBox::NoIcon);
        if ((style & 0x0F) == MbYesNo) {
            QPushButton *yes = box.addButton(QStringLiteral("Sim"), QMessageBox::YesRole);
            QPushButton *no = box.addButton(QStringLiteral("Não"), QMessageBox::NoRole);
            box.setDefaultButton((style & MbDefaultButton2) ? no : yes);
            // Closing the box by its frame or Esc is a No, never a Yes.
            box.setEscapeButton(no);
            box.exec();
            return box.clickedButton() == yes ? IdYes : IdNo;
        }
        QPushButton *ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        box.setDefaultButton(ok);
        box.setEscapeButton(ok);
        box.exec();
        return IdOk;
    }
};

MessageService *&current()
{
    static MessageService *service = nullptr;
    return service;
}

} // namespace

int msgBox(const QString &text, int style, const QString &title)
{
    if (MessageService *service = current())
        return service->show(text, style, title);
    static RealMessages real;
    return real.show(text, style, title);
}

void setMessageService(MessageService *service)
{
    current() = service;
}

} // namespace win
