/*
 * Matches names against lists of wildcard patterns. PatternSet splits and folds the list once;
 * matches then compares endings when each item is a plain "*.ext", and otherwise tries the
 * patterns in turn through matchOne.
 */
#include "platform/paths/wildcard.h"

namespace win {
namespace {

inline QChar fold(QChar c)
{
    return c.toLower();
}

// Classic greedy match with one back-tracking point; linear in practice.
bool matchFolded(QStringView name, QStringView pat)
{
    qsizetype n = 0, p = 0, starP = -1, starN = 0;
    while (n < name.size()) {
        // The star is tested before equality, so a '*' within the name cannot use it up as a
        // literal.
        if (p < pat.size() && pat[p] == u'*') {
            starP = p++;
            starN = n;
        } else if (p < pat.size() && (pat[p] == u'?' || pat[p] == fold(name[n]))) {
            ++p;
            ++n;
        } else if (starP >= 0) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pat.size() && pat[p] == u'*')
        ++p;
    return p == pat.size();
}

bool matchOne(QStringView name, QStringView foldedPattern)
{
    // "*.*" fails on "carta" here, then matches as "*" below.
    if (matchFolded(name, foldedPattern))
        return true;
    // "x.*" also names "x": the dot and what follows it may be absent altogether, so
    // "a.b.*" finds "a.b" as the search for a decrypted file needs.
    if (foldedPattern.endsWith(u".*"))
        return matchFolded(name, foldedPattern.chopped(2));
    return false;
}

bool isPlainExtension(QStringView pat)
{
    if (!pat.startsWith(u"*.") || pat.size() < 3)
        return false;
    for (const QChar c : pat.mid(2)) {
        if (c == u'*' || c == u'?' || c == u'.')
            return false;
    }
    return true;
}

} // namespace

bool wildcardMatch(QStringView name, QStringView pattern)
{
    // The list is parsed anew on each call; keep a PatternSet when testing many names.
    return PatternSet(pattern.toString()).matches(name);
}

PatternSet::PatternSet(const QString &patterns) : m_text(patterns)
{
    const auto parts = patterns.split(u';', Qt::SkipEmptyParts);
    // An empty list leaves this false and m_patterns empty, so it matches nothing.
    m_extensionsOnly = !parts.isEmpty();
    for (const QString &part : parts) {
        const QString folded = part.toLower();
        m_patterns.append(folded);
        if (isPlainExtension(folded))
            m_extensions.append(folded.mid(1)); // ".ext"
        else
            m_extensionsOnly = false;
    }
}

bool PatternSet::matches(QStringView name) const
{
    if (m_extensionsOnly) {
        for (const QString &ext : m_extensions) {
            if (name.size() >= ext.size() && name.endsWith(ext, Qt::CaseInsensitive))
                return true;
        }
        return false;
    }
    for (const QString &pat : m_patterns) {
        if (matchOne(name, pat))
            return true;
    }
    return false;
}

} // namespace win
