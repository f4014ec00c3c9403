// The classic controls the windows are built of, with the events the program relies on:
// drive, directory and file lists, a sorted list box, a command button that wraps a long
// caption and reports pointer movement, a label with a single-line border, and geometry in
// twips (1440 an inch). Each family of controls has its own source file beside this header.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include <functional>
#include <initializer_list>

#include "platform/paths/wildcard.h"
#include "platform/widgets/colours.h"

namespace win {

// Twips to device-independent pixels for this screen (15 twips a pixel at 96 dpi).
int twips(int value);
void setTwipsGeometry(QWidget *widget, int left, int top, int width, int height);
// Hides a window and shows it again: one already open comes to the front, with the focus.
void bringToFront(QWidget *window);
// Names a control for screen readers after the label that tells what it is for; the label
// points to it too, so that the two are read together.
void labelFor(QLabel *label, QWidget *control);
// A window made of twips may not fit a scaled screen: move it, whole, onto the screen it is on.
void keepOnScreen(QWidget *window);

// A list entry that stands for an outside name (a file, a folder, a key's user ID): the list
// shows its visible form (visibleText: a right-to-left override or a control character drawn
// as "<U+202E>" or "<1B>", never acted on), while the program acts on the name as it is.
void setEntryName(QListWidgetItem *entry, const QString &name);
QString entryName(const QListWidgetItem *entry);

// A command button. A caption too long for one line wraps onto the next, as the classic
// button did; pointer movement over it is reported without a mouse button pressed. Enter
// clicks it when it has the focus, as Space does, and the focus shows as a dotted rectangle.
class CommandButton : public QPushButton
{
    Q_OBJECT
public:
    CommandButton(const QString &name, const QString &caption, QWidget *parent);
    QString caption() const { return m_caption; }
    void setCaption(const QString &caption);

Q_SIGNALS:
    void mouseMoved();

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // The frame is drawn by the button, the caption by the wrapping label alone.
    void paintEvent(QPaintEvent *event) override;

private:
    void layoutCaption();
    QString m_caption;
    QLabel *m_wrap = nullptr;
};

// A button of a window and the help topic its MouseMove shows.
struct HelpTopic
{
    const char *button; // the button's object name, among the window's own controls
    const char *key;    // "*criachave*"
};

// Wires the MouseMove of each named button on window to show(key). Every button named must
// be there.
void connectHelpTopics(QWidget *window, std::initializer_list<HelpTopic> topics,
                       const std::function<void(const QString &key)> &show);

enum class Border
{
    None,
    Single
};

// A label. A caption that the window's font would cut is drawn condensed instead, as far as
// that stays readable.
class Label : public QLabel
{
    Q_OBJECT
public:
    Label(const QString &name, const QString &caption, QWidget *parent, Border border = Border::None,
          Qt::Alignment alignment = Qt::AlignLeft);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void fitCaption();
    bool m_fitting = false;
};

// A text box; maxLength 0 means no limit on typed characters.
class TextBox : public QLineEdit
{
    Q_OBJECT
public:
    TextBox(const QString &name, QWidget *parent, int maxLength = 0);
};

// A sorted (or unsorted) list box that raises DblClick on an entry.
class ListBox : public QListWidget
{
    Q_OBJECT
public:
    ListBox(const QString &name, QWidget *parent, bool sorted = true);
    // Entries added here take their place in the order of compareNames: Portuguese text,
    // without regard to case.
    void addEntry(const QString &text);
    QStringList entries() const;
    // Double-click the entry at row as a user would (for tests and keyboard use).
    void activateRow(int row);

Q_SIGNALS:
    void dblClick(const QString &entryText);

protected:
    void keyPressEvent(QKeyEvent *event) override; // Enter acts as a double click
};

// The drives of the prefix, shown as "c: [label]". Drive() is the lower-case letter.
// Change is raised whenever the drive changes, also when the program sets it.
class DriveList : public QComboBox
{
    Q_OBJECT
public:
    // On the current drive, or on `startDrive`: a list made later than the window that holds
    // it starts on the drive that was current when the window was made.
    DriveList(const QString &name, QWidget *parent);
    DriveList(const QString &name, QWidget *parent, QChar startDrive);
    QChar drive() const;
    QString driveText() const; // the entry's text, "c: [drive_c]", the label in its visible form
    void setDrive(QChar letter);
    void refreshDrives();
    // Opening the list reads the drives again: a pendrive plugged in since shows up, and one
    // pulled out is gone.
    void showPopup() override;

Q_SIGNALS:
    void change();

private:
    QChar m_drive;
    bool m_updating = false;
};

// The folder tree of one drive: the path's ancestors open, the current folder's sub-folders
// below. Path has no trailing backslash except at a drive root ("C:\", "C:\DADOS").
// Change is raised whenever Path changes, also when the program sets it; Click on a single
// click; a double click opens a folder.
class DirList : public QListWidget
{
    Q_OBJECT
public:
    // Where a new list stands: the current folder, or its drive's root when the folder cannot
    // be read; empty when neither can.
    static QString startFolder();
    // On startFolder(), or on `start` (a value startFolder() gave, kept by a window that makes
    // its list later than itself); neither raises Change.
    DirList(const QString &name, QWidget *parent);
    DirList(const QString &name, QWidget *parent, const QString &start);
    QString path() const { return m_path; }
    // Move to a folder, or to a drive's current folder when given "d:" alone. False (and
    // nothing changes) when the folder does not exist or the drive cannot be read.
    bool setPath(const QString &winPath);
    // When the folder shown has gone since, move to its nearest parent that still exists (at
    // worst the drive's root), raising Change. True when the list stands on a folder that exists.
    bool climbToExisting();
    void refresh();
    // A user's double click on the sub-folder `name` (or ".." for the parent).
    bool openEntry(const QString &name);

Q_SIGNALS:
    void change();
    void click();

protected:
    void keyPressEvent(QKeyEvent *event) override; // Enter opens the chosen folder

private:
    void fill();
    QString m_path;
};

// The files of a folder that match a pattern list and are neither hidden nor system, in the
// order of compareNames. FileName() is the chosen entry, empty when none.
// Setting Path and Pattern re-reads the folder once, however many are set in a row: at the
// next refresh(), files(), fileName(), setFileName(), activateFile() or return to the event
// loop, whichever comes first.
class FileList : public QListWidget
{
    Q_OBJECT
public:
    FileList(const QString &name, QWidget *parent);
    QString path() const { return m_path; }
    void setPath(const QString &winFolder);
    QString pattern() const { return m_patterns.text(); }
    void setPattern(const QString &patterns);
    QString fileName() const;
    void setFileName(const QString &name); // choose an entry (empty clears the choice)
    QStringList files() const;
    void refresh();
    // Double-click the entry `name` as a user would.
    bool activateFile(const QString &name);

Q_SIGNALS:
    void dblClick();

protected:
    void keyPressEvent(QKeyEvent *event) override; // Enter acts as a double click
    void showEvent(QShowEvent *event) override;

private:
    void markStale();
    void ensureFresh();
    QString m_path;
    PatternSet m_patterns;
    bool m_stale = true;
    bool m_scheduled = false;
};

} // namespace win
