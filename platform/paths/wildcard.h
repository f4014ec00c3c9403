// File-name patterns with the semantics of the Windows directory search: '*' and '?',
// several patterns joined by ';', letter case ignored. "*.*" matches every name, also one
// without a dot, and "carta.*" matches "carta" itself. Every other character, a double quote
// included, stands for itself.
#pragma once

#include <QString>
#include <QStringList>

namespace win {

bool wildcardMatch(QStringView name, QStringView pattern);

// A ';'-separated pattern list, split and folded once so that long folders list fast.
class PatternSet
{
public:
    PatternSet() = default;
    explicit PatternSet(const QString &patterns);

    bool matches(QStringView name) const;
    const QString &text() const { return m_text; }
    bool isEmpty() const { return m_patterns.isEmpty(); }

private:
    QString m_text;
    QStringList m_patterns; // folded to lower case
    // A pattern list made only of "*.ext" items is tested by extension alone.
    QStringList m_extensions;
    bool m_extensionsOnly = false;
};

} // namespace win
