// A file written beside its final place and moved there only when the whole operation has
// succeeded: a damaged or forged message must never leave plaintext behind, and an old
// target must stay whole until the new one is complete.
#pragma once

#include <QString>

#include <optional>
#include <sys/types.h>

namespace pgpcmd {

// The file is named ".pgp-tmp-PID-XXXXXX" after the process that writes it, and locked for as
// long as it exists. Opening one first removes the stale files of that form in the folder: ours
// (same user, private to it), unchanged for some minutes, their process gone, their lock free.
// leftoverMaker gives the PID of such a name, else nullopt.
std::optional<pid_t> leftoverMaker(const QString &name);

class BesideFile
{
public:
    // folder: the host folder that will hold the final file (a rename never crosses it).
    explicit BesideFile(const QString &folder);
    ~BesideFile();
    BesideFile(const BesideFile &) = delete;
    BesideFile &operator=(const BesideFile &) = delete;

    bool open(QString *error);
    int fd() const { return fd_; }
    // Empty the file again, for another attempt.
    bool reset(QString *error);
    // Give the file the permissions a new file gets and move it over target (a host path in
    // the same folder). Afterwards the object owns nothing.
    bool commit(const QString &target, QString *error);

private:
    void discard();

    QString folder_;
    QByteArray path_;
    int fd_ = -1;
};

} // namespace pgpcmd
