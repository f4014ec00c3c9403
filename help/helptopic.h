// Finding a topic in the help text: the key (a word between asterisks) found without regard
// to case, one separating character skipped, the text up to the next "*fim*".
#pragma once

#include <optional>
#include <QString>

namespace tav {

// The topic of `key`, or nullopt when the key is absent or no "*fim*" follows it.
// `foldedText` is helpText in lower case (the help text never changes, so callers fold it
// once); it must have the same length as helpText.
std::optional<QString> helpTopic(const QString &helpText, const QString &foldedText, const QString &key);
std::optional<QString> helpTopic(const QString &helpText, const QString &key);

// What the help window shows when the help text has no usable topic for a key.
QString missingTopicText(const QString &key);

// The terms-of-use notice that "Licença de uso" shows.
QString licenseNotice();

} // namespace tav
