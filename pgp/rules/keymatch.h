// Choosing a key by the text the program (or a user) gives: the exact user ID as our listing
// writes it first, then a key ID, then a part of a user ID that names exactly one key.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace pgpcmd {

struct KeyCandidate
{
    QString fingerprint; // hex
    QStringList userIds; // as GnuPG gives them
};

struct KeyMatch
{
    enum Kind
    {
        Unique,
        None,
        Ambiguous
    };
    Kind kind = None;
    QList<qsizetype> keys; // indexes into the candidates: one for Unique, all for Ambiguous
};

// Rules, in order; the first rule that finds anything decides:
// 1. exact, letter case included: the query equals a user ID, its listed form (printable,
//    through CP1252), or the reader's 60-character key user ID of that form;
// 2. "0x" followed by 8 to 40 hex digits: the fingerprint ends with them;
// 3. a part of a user ID (or of its listed form), without regard to case.
// More than one key found by the deciding rule is Ambiguous. An empty query finds nothing.
KeyMatch matchKey(const QList<KeyCandidate> &candidates, const QString &query);

} // namespace pgpcmd
