// File operations on Windows paths, as the program and its tool need them: existence,
// wildcard search, copy (in the kernel, never leaving a half-written target), delete, make
// folder, attributes, length, raw bytes and CP1252 text lines with CR LF.
//
// Attributes live in the extended attribute user.DOSATTRIB as the text "0x22" (the form
// Wine writes and Samba reads); read-only is also mirrored in the host's write bits, and a
// name that begins with '.' counts as hidden.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace win {

// The system's reason for an error number, in Portuguese.
QString systemReason(int err);

// The outcome of an operation that can fail: ok, or a short reason in Portuguese.
struct Status
{
    bool ok = true;
    QString error;

    static Status failure(const QString &why) { return {false, why}; }
    static Status fromErrno(int err);
    explicit operator bool() const { return ok; }
};

// A message that ends with the reason of a failure: "text (reason)."
inline QString withReason(const QString &text, const Status &status)
{
    return text + QStringLiteral(" (") + status.error + QStringLiteral(").");
}

namespace fs {

enum Attribute : int
{
    Normal = 0x00,
    ReadOnly = 0x01,
    Hidden = 0x02,
    System = 0x04,
    Directory = 0x10,
    Archive = 0x20,
};

// The attributes in the text of user.DOSATTRIB: hex digits, "0x" first or not ("0x22" as Wine
// writes it; Samba may follow the text with a NUL and binary data). Reading stops at the first
// byte that is not a hex digit; only the 16 bits DOS has are kept, however many digits there
// are. 0 when there are none.
int parseDosAttrib(QByteArrayView text);

enum class Kind
{
    File,
    Folder,
    Any
};

bool exists(const QString &winPath, Kind kind = Kind::Any);

// True when both paths lead to one existing folder, whatever the spelling, drive or link
// that names it.
bool sameFolder(const QString &winPathA, const QString &winPathB);

// Ok when the path leads to a regular file that can be opened for reading. A FIFO or a
// device is refused without waiting on it.
Status readableFile(const QString &winPath);

// Names (without folder) in a folder that match a pattern, in the order of compareNames.
// The pattern is the last component of winPattern ("C:\TAVELIN\trab\*.*"); it may be a
// ';'-separated list. Hidden and system entries are left out unless includeHidden.
struct SearchOptions
{
    bool files = true;
    bool folders = false;
    bool includeHidden = false;
};
// A folder that cannot be read gives no names, and its reason in *status when asked.
QStringList search(const QString &winPattern, SearchOptions options = {}, Status *status = nullptr);

// The same on a host folder, for the file lists (pattern list as for PatternSet).
QStringList listHostFolder(const QString &hostFolder, const QString &patterns, SearchOptions options = {},
                           Status *status = nullptr);

// Copy a regular file, replacing the target; a FIFO or a device is refused unread. The bytes
// go to a temporary file beside the target, copied in the kernel, and are renamed into place
// only once complete: a failure (a full disk, say) leaves the old target, or none, never a
// partial one.
Status copy(const QString &winSource, const QString &winTarget);
Status copyHost(const QString &hostSource, const QString &hostTarget);

Status remove(const QString &winPath);
// Ok when a file there may give way to another, as remove would let it: not read-only, in a
// folder that lets its entries be replaced. Said before a replacement that happens later.
Status replaceable(const QString &winPath);
// Delete every file (not folder) that matches the pattern; the number deleted in *count.
Status removeMatching(const QString &winPattern, int *count = nullptr);
Status makeFolder(const QString &winPath);

std::optional<int> attributes(const QString &winPath);
std::optional<int> hostAttributes(const QString &hostPath);
Status setAttributes(const QString &winPath, int attributes);
Status setHostAttributes(const QString &hostPath, int attributes);

// Length in bytes, or -1 when there is no such file.
qint64 length(const QString &winPath);

// The bound for the program's small data files (folder defaults, key listing, main keys,
// autoexec.bat): far above any real one, far below what would strain the memory.
constexpr qint64 DataFileBound = 16 * 1024 * 1024;

// The bytes of a regular file. A file of more than maxBytes is refused with a status that
// says so; no more than maxBytes plus one are ever read, so a huge file costs no memory. A
// FIFO or a device (a link to /dev/zero, say) is refused unread.
std::optional<QByteArray> readBytes(const QString &winPath, Status *status = nullptr,
                                    qint64 maxBytes = DataFileBound);
// At most maxBytes of a regular file; *more tells whether it holds more.
std::optional<QByteArray> readPrefix(const QString &winPath, qint64 maxBytes, Status *status = nullptr,
                                     bool *more = nullptr);

// Text lines in CP1252. Reading accepts CR LF, LF alone and a last line without its end.
std::optional<QStringList> readLines(const QString &winPath, Status *status = nullptr,
                                     qint64 maxBytes = DataFileBound);
QStringList splitLines(const QByteArray &bytes);

// Replace a file atomically with the given bytes (write beside, flush, rename).
Status writeBytes(const QString &winPath, const QByteArray &bytes);
// Replace a file atomically with these lines, each encoded in CP1252 and ended by CR LF.
Status writeLines(const QString &winPath, const QStringList &lines);
QByteArray joinLines(const QStringList &lines);

} // namespace fs
} // namespace win
