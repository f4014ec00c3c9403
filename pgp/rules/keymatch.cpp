/*
 * Finds which candidate keys a text query means by running up to three tests, strictest first.
 * Each test scans the whole candidate list, so a second hit is noticed, and the result carries
 * indexes into the caller's list, valid only while that list keeps its order. A later test runs
 * only when the earlier ones found nothing.
 */
#include "pgp/rules/keymatch.h"

#include "pgp/rules/listing.h"

#include <QRegularExpression>

#include <functional>

namespace pgpcmd {
namespace {

KeyMatch decide(const QList<KeyCandidate> &candidates, const std::function<bool(const KeyCandidate &)> &pick)
{
    KeyMatch m;
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        if (pick(candidates[i]))
            m.keys << i;
    }
    m.kind = m.keys.isEmpty() ? KeyMatch::None : m.keys.size() == 1 ? KeyMatch::Unique : KeyMatch::Ambiguous;
    return m;
}

// Tests the raw and the listed form, since a query copied from a listing may hold '?' where the
// raw ID has another character.
bool anyUserId(const KeyCandidate &key, const std::function<bool(const QString &)> &test)
{
    for (const QString &uid : key.userIds) {
        if (test(uid) || test(listedUserId(uid)))
            return true;
    }
    return false;
}

} // namespace

KeyMatch matchKey(const QList<KeyCandidate> &candidates, const QString &query)
{
    if (query.isEmpty())
        return {};

    KeyMatch m = decide(candidates, [&](const KeyCandidate &key) {
        return anyUserId(key,
                         [&](const QString &uid) { return uid == query || readerKeyUserId(uid) == query; });
    });
    // Ambiguous returns here too: two keys sharing an exact user ID are not narrowed further.
    if (m.kind != KeyMatch::None)
        return m;

    // Anchored at both ends, so "0x1234567", with seven digits, is only searched for as text.
    static const QRegularExpression keyIdForm(QStringLiteral("^0[xX]([0-9A-Fa-f]{8,40})$"));
    const QRegularExpressionMatch id = keyIdForm.match(query);
    if (id.hasMatch()) {
        const QString hex = id.captured(1);
        m = decide(candidates, [&](const KeyCandidate &key) {
            return key.fingerprint.endsWith(hex, Qt::CaseInsensitive);
        });
        if (m.kind != KeyMatch::None)
            return m;
    }

    return decide(candidates, [&](const KeyCandidate &key) {
        return anyUserId(key, [&](const QString &uid) { return uid.contains(query, Qt::CaseInsensitive); });
    });
}

} // namespace pgpcmd
