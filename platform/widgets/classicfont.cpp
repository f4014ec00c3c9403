#include "platform/widgets/classicfont.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QScreen>

namespace win {
namespace {

// Debian's fonts-wine keeps its fonts out of fontconfig's folders: the program adds them.
const char *const kFontFiles[] = {
    "/usr/share/wine/fonts/ms_sans_serif.ttf", // the classic dialog font, pixel for pixel
    "/usr/share/wine/fonts/tahoma.ttf",        // its scalable successor, used to condense
};

// In order of preference: the classic font, its TrueType twin, its successor.
const char *const kFamilies[] = {"MS Sans Serif", "Microsoft Sans Serif", "Tahoma"};
// The classic font is a bitmap of one size for 96 dpi: on a scaled screen its glyphs keep that
// size while their places scale, and words come apart ("V e r  c h a v e s"). There its
// scalable twin or successor takes over, with nearly the same widths.
const char *const kScalableFamilies[] = {"Microsoft Sans Serif", "Tahoma"};

constexpr int kPointSize = 8;
// Below this a condensed caption no longer reads as the same font.
constexpr int kNarrowestStretch = 80;

void addFontFiles()
{
    static bool added = false;
    if (added)
        return;
    added = true;
    for (const char *file : kFontFiles) {
        const QString path = QString::fromLatin1(file);
        if (QFileInfo::exists(path))
            QFontDatabase::addApplicationFont(path);
    }
}

bool fits(const QFont &font, const QString &text, const QRect &box, int flags)
{
    const QFontMetrics metrics(font);
    if (flags & Qt::TextWordWrap) {
        // A word wider than the box would be broken inside itself.
        for (const QString &word : text.split(u' ', Qt::SkipEmptyParts)) {
            if (metrics.horizontalAdvance(word) > box.width())
                return false;
        }
    }
    const QRect needed = metrics.boundingRect(box, flags, text);
    return needed.width() <= box.width() && needed.height() <= box.height();
}

// The font to condense: a scalable one, since a bitmap face cannot be stretched.
QFont scalable(const QFont &font)
{
    if (QFontDatabase::isSmoothlyScalable(font.family()))
        return font;
    QFont out(font);
    for (const char *family : kScalableFamilies) {
        if (QFontDatabase::hasFamily(QString::fromLatin1(family))) {
            out.setFamily(QString::fromLatin1(family));
            return out;
        }
    }
    out.setFamily(QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
    return out;
}

} // namespace

double screenScale()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return 1.0;
    return screen->devicePixelRatio() * screen->logicalDotsPerInch() / 96.0;
}

QString classicFamily(double scale)
{
    addFontFiles();
    const bool scaled = qAbs(scale - 1.0) > 0.01;
    for (const char *family : kFamilies) {
        const QString name = QString::fromLatin1(family);
        if (QFontDatabase::hasFamily(name) && (!scaled || QFontDatabase::isSmoothlyScalable(name)))
            return name;
    }
    // Neither the classic font nor a scalable twin: the desktop's own face, which scales.
    return scaled ? QFontDatabase::systemFont(QFontDatabase::GeneralFont).family() : QString();
}

QString useClassicFont()
{
    addFontFiles();
    QFont font = QApplication::font();
    if (const QString family = classicFamily(screenScale()); !family.isEmpty())
        font.setFamily(family);
    font.setPointSize(kPointSize);
    QApplication::setFont(font);
    return font.family();
}

QFont fittingFont(const QFont &font, const QString &text, const QRect &box, int flags)
{
    if (text.isEmpty() || box.isEmpty() || fits(font, text, box, flags))
        return font;
    QFont narrow = scalable(font);
    for (int stretch = 100; stretch >= kNarrowestStretch; --stretch) {
        narrow.setStretch(stretch);
        if (fits(narrow, text, box, flags))
            return narrow;
    }
    return font;
}

} // namespace win
