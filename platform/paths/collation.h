// The order in which the program lists names for its user: as Portuguese text, without regard
// to case, so that "Álvaro" comes before "Bruno" as a reader looks for it.
#pragma once

#include <QString>
#include <QStringList>

namespace win {

// Negative, zero or positive as a comes before, with or after b. Names that differ only in
// case compare by their code points, so that the order never depends on the input's.
int compareNames(const QString &a, const QString &b);

// Sorts names in that order.
void sortNames(QStringList &names);

// Whether the Portuguese collator has been made in this process: names of
// plain ASCII are ordered without it, so that a start-up among such names never loads it.
bool collatorMade();

} // namespace win
