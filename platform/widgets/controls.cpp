#include "platform/widgets/controls.h"

#include "platform/paths/collation.h"
#include "platform/widgets/classicfont.h"

#include "platform/paths/drives.h"
#include "platform/paths/winfs.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIconEngine>
#include <QKeyEvent>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTimer>

namespace win {

namespace {

double screenDpi()
{
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const double dpi = screen->logicalDotsPerInch();
        if (dpi > 0)
            return dpi;
    }
    return 96.0;
}

bool isEnterKey(const QKeyEvent *event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

// A run of three or more blanks becomes one line break; shorter runs stay as written.
QString breakAtLongRuns(const QString &text)
{
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i] != u' ') {
            out += text[i++];
            continue;
        }
        qsizetype end = i;
        while (end < text.size() && text[end] == u' ')
            ++end;
        if (end - i >= 3)
            out += u'\n';
        else
            out += QStringView(text).mid(i, end - i);
        i = end;
    }
    return out;
}

// Roles of a directory list's entries: the folder's full path and its depth in the tree.
constexpr int kPathRole = Qt::UserRole;
constexpr int kLevelRole = Qt::UserRole + 1;

// A style's standard icon, loaded when first drawn. The main menu fills its directory list
// while the panel is still hidden; loading the pixmaps then would bring in every image-format
// plugin at start-up for icons nobody sees yet.
class LazyStandardIcon final : public QIconEngine
{
public:
    explicit LazyStandardIcon(QStyle::StandardPixmap which) : m_which(which) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, mode, state);
    }
    QIconEngine *clone() const override { return new LazyStandardIcon(m_which); }

private:
    const QIcon &icon()
    {
        if (m_icon.isNull())
            m_icon = QApplication::style()->standardIcon(m_which);
        return m_icon;
    }

    QStyle::StandardPixmap m_which;
    QIcon m_icon;
};

// The classic directory list drew rows of 240 twips (16 pixels at 96 dpi): its height in the
// window's layout is counted in those rows.
constexpr int kDirRowTwips = 240;

// Draws each folder of a directory list indented by its depth, as the classic tree did.
class IndentDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem shifted(option);
        shifted.rect.adjust(indent(index), 0, 0, 0);
        QStyledItemDelegate::paint(painter, shifted, index);
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.rwidth() += indent(index);
        size.setHeight(twips(kDirRowTwips));
        return size;
    }

private:
    static int indent(const QModelIndex &index) { return index.data(kLevelRole).toInt() * 12; }
};

// A sorted list box orders its entries as the classic one did: by the user's language,
// without regard to case.
class FoldedItem : public QListWidgetItem
{
public:
    using QListWidgetItem::QListWidgetItem;
    bool operator<(const QListWidgetItem &other) const override
    {
        return compareNames(text(), other.text()) < 0;
    }
};

// Two canonical folder paths as text, compared as the file system compares names (unlike
// win::fs::sameFolder, which asks the disk).
bool sameFolderName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The folder that holds a folder; a drive's root ("C:\") is its own.
QString parentFolder(const QString &winFolder)
{
    return winFolder.size() <= 3 ? winFolder : winFolder.left(qMax(3, int(winFolder.lastIndexOf(u'\\'))));
}

bool isHostFolder(const QString &host)
{
    const QFileInfo info(host);
    return !host.isEmpty() && info.isDir() && info.isReadable() && info.isExecutable();
}

} // namespace

int twips(int value)
{
    return qRound(value * screenDpi() / 1440.0);
}

void setTwipsGeometry(QWidget *widget, int left, int top, int width, int height)
{
    widget->setGeometry(twips(left), twips(top), twips(width), twips(height));
}

void setBackColor(QWidget *widget, const QColor &color)
{
    QPalette pal = widget->palette();
    for (const auto role : {QPalette::Window, QPalette::Base, QPalette::Button})
        pal.setColor(role, color);
    widget->setPalette(pal);
    widget->setAutoFillBackground(true);
}

void setForeColor(QWidget *widget, const QColor &color)
{
    QPalette pal = widget->palette();
    // The disabled group keeps its grey so that a disabled control still looks disabled.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        pal.setColor(QPalette::Active, role, color);
        pal.setColor(QPalette::Inactive, role, color);
    }
    widget->setPalette(pal);
}

void bringToFront(QWidget *window)
{
    window->hide();
    window->show();
    window->raise();
    window->activateWindow();
}

// ---- CommandButton

CommandButton::CommandButton(const QString &name, const QString &caption, QWidget *parent)
    : QPushButton(parent), m_wrap(new QLabel(this))
{
    setObjectName(name);
    setMouseTracking(true);
    m_wrap->setObjectName(name + QStringLiteral("_caption"));
    m_wrap->setWordWrap(true);
    m_wrap->setAlignment(Qt::AlignCenter);
    m_wrap->setTextFormat(Qt::PlainText);
    // The label only draws; clicks, hover and MouseMove belong to the button underneath.
    m_wrap->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_wrap->setFocusPolicy(Qt::NoFocus);
    setCaption(caption);
}

void CommandButton::setCaption(const QString &caption)
{
    m_caption = caption;
    // The button keeps the caption as its text (accessibility, tests, size hint), but the
    // label alone paints it, so that a long caption wraps instead of being cut.
    setText(caption);
    layoutCaption();
    update();
}

void CommandButton::layoutCaption()
{
    // The classic button broke a long caption at its runs of spaces, and a run long enough to
    // fill the rest of a line was how a caption asked for a line break; the blanks themselves
    // were never drawn at the end of a line. A caption that fits stays exactly as written.
    const QFontMetrics metrics(m_wrap->font());
    if (m_wrap->width() <= 0 || metrics.horizontalAdvance(m_caption) <= m_wrap->width()) {
        m_wrap->setText(m_caption);
        return;
    }
    m_wrap->setText(breakAtLongRuns(m_caption.trimmed()));
}

void CommandButton::mouseMoveEvent(QMouseEvent *event)
{
    QPushButton::mouseMoveEvent(event);
    if (event->buttons() == Qt::NoButton)
        Q_EMIT mouseMoved();
}

void CommandButton::enterEvent(QEnterEvent *event)
{
    QPushButton::enterEvent(event);
    if (QGuiApplication::mouseButtons() == Qt::NoButton)
        Q_EMIT mouseMoved();
}

void CommandButton::resizeEvent(QResizeEvent *event)
{
    QPushButton::resizeEvent(event);
    // Within the button's frame: a one-line caption in the classic font needs the full height
    // of a 17-pixel button, as on the classic form.
    const int margin = qMax(2, style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, this) / 2);
    const int frame = 2;
    m_wrap->setGeometry(rect().adjusted(margin, frame, -margin, -frame));
    layoutCaption();
}

void CommandButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);
}

// ---- Label

Label::Label(const QString &name, const QString &caption, QWidget *parent, Border border,
             Qt::Alignment alignment)
    : QLabel(parent)
{
    setObjectName(name);
    setTextFormat(Qt::PlainText);
    setText(caption);
    // A classic label wraps its caption at word breaks within its own width.
    setWordWrap(true);
    setAlignment(alignment | ((alignment & Qt::AlignVertical_Mask) ? Qt::Alignment() : Qt::AlignTop));
    // The caption starts right inside the border, as on the classic form: the toolkit's own
    // indent for a framed label would take the room of a character and of a line's descent.
    setIndent(0);
    setMargin(0);
    if (border == Border::Single) {
        setFrameStyle(QFrame::Box | QFrame::Plain);
        setLineWidth(1);
    } else {
        setFrameStyle(QFrame::NoFrame);
    }
}

void Label::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    fitCaption();
}

void Label::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fitCaption();
}

void Label::fitCaption()
{
    if (m_fitting)
        return;
    m_fitting = true;
    const QFont window = parentWidget() ? parentWidget()->font() : QApplication::font(this);
    const int flags = int(alignment()) | (wordWrap() ? int(Qt::TextWordWrap) : 0);
    const QFont wanted = fittingFont(window, text(), contentsRect(), flags);
    // The window's own font is inherited, so that a later change of it reaches the label.
    setFont(wanted == window ? QFont() : wanted);
    m_fitting = false;
}

// ---- TextBox

TextBox::TextBox(const QString &name, QWidget *parent, int maxLength) : QLineEdit(parent)
{
    setObjectName(name);
    if (maxLength > 0)
        setMaxLength(maxLength);
}

// ---- ListBox

ListBox::ListBox(const QString &name, QWidget *parent, bool sorted) : QListWidget(parent)
{
    setObjectName(name);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    setSortingEnabled(sorted);
    connect(this, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *item) { Q_EMIT dblClick(item->text()); });
}

void ListBox::addEntry(const QString &text)
{
    addItem(new FoldedItem(text));
}

QStringList ListBox::entries() const
{
    QStringList out;
    out.reserve(count());
    for (int i = 0; i < count(); ++i)
        out.append(item(i)->text());
    return out;
}

void ListBox::activateRow(int row)
{
    QListWidgetItem *entry = item(row);
    if (!entry)
        return;
    setCurrentItem(entry);
    Q_EMIT dblClick(entry->text());
}

void ListBox::keyPressEvent(QKeyEvent *event)
{
    if (isEnterKey(event) && currentItem()) {
        Q_EMIT dblClick(currentItem()->text());
        return;
    }
    QListWidget::keyPressEvent(event);
}

// ---- DriveList

DriveList::DriveList(const QString &name, QWidget *parent)
    : QComboBox(parent), m_drive(Drives::currentDrive().toLower())
{
    setObjectName(name);
    refreshDrives();
    connect(this, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_updating || index < 0)
            return;
        const QChar letter = itemData(index).toChar();
        if (letter == m_drive)
            return;
        m_drive = letter;
        Q_EMIT change();
    });
}

QChar DriveList::drive() const
{
    return m_drive;
}

QString DriveList::driveText() const
{
    return currentText();
}

void DriveList::setDrive(QChar letter)
{
    letter = letter.toLower();
    int index = findData(letter);
    if (index < 0) {
        // A drive added since the list was filled (a new link in dosdevices).
        refreshDrives();
        index = findData(letter);
        if (index < 0)
            return;
    }
    m_updating = true;
    setCurrentIndex(index);
    m_updating = false;
    if (letter == m_drive)
        return;
    m_drive = letter;
    Q_EMIT change();
}

void DriveList::showPopup()
{
    refreshDrives();
    QComboBox::showPopup();
}

void DriveList::refreshDrives()
{
    m_updating = true;
    clear();
    for (const QChar letter : Drives::letters())
        addItem(QString(letter) + QStringLiteral(": [") + Drives::label(letter) + u']', letter);
    int index = findData(m_drive);
    if (index < 0 && count() > 0)
        index = 0;
    setCurrentIndex(index);
    m_updating = false;
    const QChar now = index < 0 ? QChar() : itemData(index).toChar();
    if (now != m_drive) {
        m_drive = now;
        Q_EMIT change();
    }
}

// ---- DirList

DirList::DirList(const QString &name, QWidget *parent) : QListWidget(parent)
{
    setObjectName(name);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    setItemDelegate(new IndentDelegate(this));
    // A folder icon with a pixel to spare above and below, in the row of the classic list.
    const int icon = twips(kDirRowTwips) - 2;
    setIconSize(QSize(icon, icon));
    // Start where the program stands, as the classic list did, without raising Change.
    const QChar drive = Drives::currentDrive();
    for (const QString &start : {Drives::currentFolder(drive), QString(drive) + QStringLiteral(":\\")}) {
        const QString canon = canonicalWinPath(start);
        if (!canon.isEmpty() && Drives::isReadable(canon[0]) && isHostFolder(toHost(canon))) {
            m_path = canon;
            break;
        }
    }
    fill();
    connect(this, &QListWidget::itemClicked, this, [this] { Q_EMIT click(); });
    connect(this, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *item) { setPath(item->data(kPathRole).toString()); });
}

bool DirList::setPath(const QString &winPath)
{
    QString wanted = winPath.trimmed();
    // "d:" alone is that drive's own current folder.
    if (wanted.size() == 2 && wanted[1] == u':')
        wanted = Drives::currentFolder(wanted[0]);
    const QString canon = canonicalWinPath(wanted);
    if (canon.isEmpty() || !Drives::isReadable(canon[0]) || !isHostFolder(toHost(canon)))
        return false;
    if (sameFolderName(canon, m_path))
        return true;
    m_path = canon;
    // Each drive remembers where its list last stood, so that coming back to the drive by
    // its letter alone returns to this folder.
    Drives::setDriveFolder(m_path);
    fill();
    Q_EMIT change();
    return true;
}

bool DirList::climbToExisting()
{
    if (m_path.isEmpty())
        return false;
    if (Drives::isReadable(m_path[0]) && isHostFolder(toHost(m_path)))
        return true;
    QString folder = m_path;
    while (folder.size() > 3) {
        folder = parentFolder(folder);
        if (setPath(folder))
            return true;
    }
    return false;
}

void DirList::refresh()
{
    fill();
}

bool DirList::openEntry(const QString &name)
{
    if (m_path.isEmpty())
        return false;
    if (name == u"..")
        return setPath(parentFolder(m_path));
    for (int i = 0; i < count(); ++i) {
        const QListWidgetItem *entry = item(i);
        if (entry->text().compare(name, Qt::CaseInsensitive) == 0)
            return setPath(entry->data(kPathRole).toString());
    }
    return false;
}

void DirList::keyPressEvent(QKeyEvent *event)
{
    if (isEnterKey(event) && currentItem()) {
        setPath(currentItem()->data(kPathRole).toString());
        return;
    }
    QListWidget::keyPressEvent(event);
}

void DirList::fill()
{
    const QSignalBlocker blocker(this);
    clear();
    if (m_path.isEmpty())
        return;
    const QIcon open(new LazyStandardIcon(QStyle::SP_DirOpenIcon));
    const QIcon closed(new LazyStandardIcon(QStyle::SP_DirClosedIcon));
    auto add = [this](const QIcon &icon, const QString &text, const QString &path, int level) {
        auto *entry = new QListWidgetItem(icon, text, this);
        entry->setData(kPathRole, path);
        entry->setData(kLevelRole, level);
        return entry;
    };

    // The open folders from the root down to the current one...
    QString folder = m_path.left(3);
    QListWidgetItem *current = add(open, folder.toLower(), folder, 0);
    const auto parts = QStringView(m_path).mid(3).split(u'\\', Qt::SkipEmptyParts);
    int level = 0;
    for (const QStringView part : parts) {
        folder = joinWin(folder, part.toString());
        current = add(open, part.toString(), folder, ++level);
    }
    // ...then the current folder's own sub-folders, hidden and system ones left out.
    fs::SearchOptions folders;
    folders.files = false;
    folders.folders = true;
    for (const QString &sub : fs::listHostFolder(toHost(m_path), QStringLiteral("*"), folders))
        add(closed, sub, joinWin(m_path, sub), level + 1);
    setCurrentItem(current);
}

// ---- FileList

FileList::FileList(const QString &name, QWidget *parent)
    : QListWidget(parent), m_path(canonicalWinPath(Drives::currentFolder())),
      m_patterns(QStringLiteral("*.*"))
{
    setObjectName(name);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // A folder may hold many thousands of files: fixed row height and no view-side sorting
    // (the names come sorted) keep a refresh close to the cost of reading the folder.
    setUniformItemSizes(true);
    setLayoutMode(QListView::Batched);
    setBatchSize(2000);
    connect(this, &QListWidget::itemDoubleClicked, this, [this] { Q_EMIT dblClick(); });
    markStale();
}

void FileList::setPath(const QString &winFolder)
{
    const QString canon = canonicalWinPath(winFolder);
    m_path = canon.isEmpty() ? winFolder : canon;
    markStale();
}

void FileList::setPattern(const QString &patterns)
{
    m_patterns = PatternSet(patterns);
    markStale();
}

QString FileList::fileName() const
{
    const_cast<FileList *>(this)->ensureFresh();
    const QListWidgetItem *entry = currentItem();
    return entry && entry->isSelected() ? entry->text() : QString();
}

void FileList::setFileName(const QString &name)
{
    ensureFresh();
    if (name.isEmpty()) {
        setCurrentItem(nullptr);
        clearSelection();
        return;
    }
    for (int i = 0; i < count(); ++i) {
        if (item(i)->text().compare(name, Qt::CaseInsensitive) == 0) {
            setCurrentRow(i);
            return;
        }
    }
}

QStringList FileList::files() const
{
    const_cast<FileList *>(this)->ensureFresh();
    QStringList out;
    out.reserve(count());
    for (int i = 0; i < count(); ++i)
        out.append(item(i)->text());
    return out;
}

void FileList::refresh()
{
    m_stale = false;
    const QString host = toHost(m_path);
    const QStringList names = host.isEmpty() ? QStringList() : fs::listHostFolder(host, m_patterns.text());
    const QSignalBlocker blocker(this);
    setUpdatesEnabled(false);
    clear();
    addItems(names);
    setUpdatesEnabled(true);
}

bool FileList::activateFile(const QString &name)
{
    ensureFresh();
    for (int i = 0; i < count(); ++i) {
        if (item(i)->text().compare(name, Qt::CaseInsensitive) == 0) {
            setCurrentRow(i);
            Q_EMIT dblClick();
            return true;
        }
    }
    return false;
}

void FileList::keyPressEvent(QKeyEvent *event)
{
    if (isEnterKey(event) && currentItem()) {
        currentItem()->setSelected(true);
        Q_EMIT dblClick();
        return;
    }
    QListWidget::keyPressEvent(event);
}

void FileList::showEvent(QShowEvent *event)
{
    ensureFresh();
    QListWidget::showEvent(event);
}

void FileList::markStale()
{
    m_stale = true;
    if (m_scheduled)
        return;
    m_scheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_scheduled = false;
        ensureFresh();
    });
}

void FileList::ensureFresh()
{
    if (m_stale)
        refresh();
}

} // namespace win
