#include "platform/widgets/messages.h"

#include "platform/widgets/controls.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>

namespace win {
namespace {

// The widest line of a box's text: the toolkit wraps a text wider than about half the screen
// (500 pixels at most) at any character it likes, so our own lines stay below that, with room
// for the icon and the margins.
int messageWidth()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const int half = screen ? screen->availableGeometry().width() / 2 : 500;
    return qMax(200, qMin(half, 500) - 120);
}

// A path that cannot stand on a line of its own goes on as many as it needs, each ending
// after a backslash.
void breakPath(const QString &path, const QFontMetrics &metrics, int width, QStringList *lines, QString *line)
{
    static const QRegularExpression afterBackslash(QStringLiteral("(?<=\\\\)"));
    for (const QString &piece : path.split(afterBackslash, Qt::SkipEmptyParts)) {
        if (!line->isEmpty() && metrics.horizontalAdvance(*line + piece) > width) {
            lines->append(*line);
            line->clear();
        }
        *line += piece;
    }
}

// What a line may not be broken inside: a word, or a Windows path with the blanks its folder
// names hold ("C:\Documentos do escritorio\carta.doc"), which runs from its drive to the last
// word with a backslash before the next path.
struct Unit
{
    QString blanks; // before it
    QString text;
};

bool startsPath(const QString &word)
{
    static const QRegularExpression drive(QStringLiteral("^[\"'(]?[A-Za-z]:\\\\"));
    return drive.match(word).hasMatch();
}

QList<Unit> units(const QString &paragraph)
{
    static const QRegularExpression words(QStringLiteral("( *)([^ ]+)"));
    QList<QRegularExpressionMatch> found;
    for (auto it = words.globalMatch(paragraph); it.hasNext();)
        found.append(it.next());
    QList<Unit> out;
    for (qsizetype i = 0; i < found.size(); ++i) {
        qsizetype last = i;
        if (startsPath(found[i].captured(2))) {
            for (qsizetype k = i + 1; k < found.size() && !startsPath(found[k].captured(2)); ++k) {
                if (found[k].captured(2).contains(u'\\'))
                    last = k;
            }
        }
        const qsizetype from = found[i].capturedStart(2);
        out.append({found[i].captured(1), paragraph.mid(from, found[last].capturedEnd(2) - from)});
        i = last;
    }
    return out;
}

// Where the blanks at the end of a paragraph begin.
qsizetype trailingBlanks(const QString &paragraph)
{
    qsizetype end = paragraph.size();
    while (end > 0 && paragraph[end - 1] == u' ')
        --end;
    return end;
}

// Room a title bar takes besides the title: the window's icon and its close, maximise and
// minimise boxes, at their common sizes, and the bar's margins.
constexpr int kTitleBarControls = 120;

// A box is as wide as its text and buttons; the window manager cuts a longer title with "…"
// ("Arquivo - chave o…-> chave destino"). The box is made wide enough for its title.
void roomForTitle(QMessageBox *box)
{
    auto *grid = qobject_cast<QGridLayout *>(box->layout());
    if (!grid)
        return;
    QFont bar = box->font();
    bar.setBold(true); // title bars commonly are
    const int needed = QFontMetrics(bar).horizontalAdvance(box->windowTitle()) + kTitleBarControls;
    grid->addItem(new QSpacerItem(needed, 0, QSizePolicy::Fixed, QSizePolicy::Minimum), grid->rowCount(), 0,
                  1, grid->columnCount());
}

class RealMessages final : public MessageService
{
public:
    int show(const QString &text, int style, const QString &title) override
    {
        const std::unique_ptr<QMessageBox> box = makeMessageBox(text, style, title);
        box->exec();
        if ((style & 0x0F) == MbYesNo)
            return box->buttonRole(box->clickedButton()) == QMessageBox::YesRole ? IdYes : IdNo;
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

QStringList messageLines(const QString &text, const QFontMetrics &metrics, int width)
{
    static const QRegularExpression paragraphs(QStringLiteral("\\r?\\n"));
    const auto fits = [&](const QString &s) { return metrics.horizontalAdvance(s) <= width; };
    QStringList lines;
    for (const QString &paragraph : text.split(paragraphs)) {
        QString line;
        for (const Unit &unit : units(paragraph)) {
            const QString joined = line + unit.blanks + unit.text;
            if (fits(joined)) {
                line = joined;
                continue;
            }
            // The blanks between two words are where a line may end; they are not drawn.
            const bool lineHasWord = !line.trimmed().isEmpty();
            if (lineHasWord) {
                lines.append(line);
                line.clear();
            }
            const QString start = lineHasWord ? unit.text : joined;
            if (fits(start) || !unit.text.contains(u'\\'))
                line = start;
            else
                breakPath(start, metrics, width, &lines, &line);
        }
        lines.append(line + paragraph.mid(trailingBlanks(paragraph)));
    }
    return lines;
}

std::unique_ptr<QMessageBox> makeMessageBox(const QString &text, int style, const QString &title)
{
    auto box = std::make_unique<QMessageBox>(QApplication::activeWindow());
    box->setWindowTitle(title.isEmpty() ? QString::fromUtf16(kProgramTitle) : title);
    box->setTextFormat(Qt::PlainText);
    box->setText(messageLines(text, QFontMetrics(box->font()), messageWidth()).join(u'\n'));
    box->setIcon((style & MbCritical) ? QMessageBox::Critical : QMessageBox::NoIcon);
    // The program's own buttons: Enter clicks the one with the focus, which carries the
    // dotted focus mark, as in the windows.
    const auto button = [&box](const QString &caption, QMessageBox::ButtonRole role) {
        auto *made = new CommandButton(caption, caption, box.get());
        box->addButton(made, role);
        return made;
    };
    if ((style & 0x0F) == MbYesNo) {
        QPushButton *yes = button(QStringLiteral("Sim"), QMessageBox::YesRole);
        QPushButton *no = button(QStringLiteral("Não"), QMessageBox::NoRole);
        box->setDefaultButton((style & MbDefaultButton2) ? no : yes);
        // Closing the box by its frame or Esc is a No, never a Yes.
        box->setEscapeButton(no);
        roomForTitle(box.get());
        return box;
    }
    QPushButton *ok = button(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box->setDefaultButton(ok);
    box->setEscapeButton(ok);
    roomForTitle(box.get());
    return box;
}

} // namespace win
