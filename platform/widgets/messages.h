// Modal message boxes, the one way the program asks and informs. Styles are the classic flag
// values: 0 OK alone, 4 Yes and No, +16 the stop icon, +256 the second button as default.
// A box given no title shows the program's own title.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class QFontMetrics;
class QMessageBox;

namespace win {

enum MessageStyle : int
{
    MbOk = 0,
    MbYesNo = 4,
    MbCritical = 16,
    MbDefaultButton2 = 256,
};

enum MessageResult : int
{
    IdOk = 1,
    IdYes = 6,
    IdNo = 7,
};

inline constexpr char16_t kProgramTitle[] = u"TAVELIN";

class MessageService
{
public:
    virtual ~MessageService() = default;
    virtual int show(const QString &text, int style, const QString &title) = 0;
};

// Show a box through the installed service (a real QMessageBox unless a test put a double
// in place). Returns IdOk, IdYes or IdNo; only IdYes lets a question's action go ahead.
int msgBox(const QString &text, int style = MbOk, const QString &title = QString());

// Install a service (nullptr puts the real boxes back). The caller keeps ownership.
void setMessageService(MessageService *service);

// The lines a box shows its text on, none wider than width where that can be: breaks only
// between words, never inside one, and a path too long for a line of its own is broken after
// a backslash. Line breaks of the text stay.
QStringList messageLines(const QString &text, const QFontMetrics &metrics, int width);

// The real box of msgBox, built and not yet shown.
std::unique_ptr<QMessageBox> makeMessageBox(const QString &text, int style, const QString &title);

} // namespace win
