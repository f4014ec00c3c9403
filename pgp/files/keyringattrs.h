// GnuPG writes a changed keyring as a new file and renames it over the old one, so the DOS
// attributes of the old file are lost; the program hides the keyrings so that its file lists
// never offer them for deletion. A command puts back what the keyrings had when it began, and
// hides a keyring that it created.
#pragma once

#include <QList>
#include <QString>

#include <utility>

namespace pgpcmd {

class KeyringAttributes
{
public:
    KeyringAttributes() = default;
    // Puts the noted attributes on each keyring that lacks them.
    ~KeyringAttributes();
    KeyringAttributes(const KeyringAttributes &) = delete;
    KeyringAttributes &operator=(const KeyringAttributes &) = delete;

    // Notes the attributes of pubring.pgp and secring.pgp in the host folder home; a keyring
    // not there yet is noted as hidden.
    void remember(const QString &home);

private:
    QList<std::pair<QString, int>> kept_;
};

} // namespace pgpcmd
