/*
 * Finds a topic by searching a lower-case copy of the help text and cutting the same range from
 * the original, which keeps its capitals. The two-argument form makes that copy itself and passes
 * it on. The other functions supply wording for the help window: a fallback for a failed look-up,
 * and the licence.
 */
#include "help/helptopic.h"

namespace tav {
namespace {

const QString kEndMarker = QStringLiteral("*fim*");

} // namespace

std::optional<QString> helpTopic(const QString &helpText, const QString &foldedText, const QString &key)
{
    // Lower-casing can lengthen some characters, such as "İ", and positions in the two texts would
    // then no longer match.
    if (key.isEmpty() || foldedText.size() != helpText.size())
        return std::nullopt;
    const qsizetype p = foldedText.indexOf(key.toLower());
    if (p < 0)
        return std::nullopt;
    // An 8-character key found at 10 gives 19. A key that ends the text gives a start past the
    // end, refused below.
    const qsizetype start = p + key.size() + 1; // the key and one separating character
    if (start > helpText.size())
        return std::nullopt;
    const qsizetype end = foldedText.indexOf(kEndMarker, start);
    if (end < 0)
        return std::nullopt;
    return helpText.mid(start, end - start);
}

std::optional<QString> helpTopic(const QString &helpText, const QString &key)
{
    return helpTopic(helpText, helpText.toLower(), key);
}

QString missingTopicText(const QString &key)
{
    return QStringLiteral("Não há ajuda disponível para este botão (tópico ") + key +
           QStringLiteral("). O arquivo de ajuda c:\\tavelin\\lihelp pode estar incompleto.");
}

QString licenseNotice()
{
    return QStringLiteral(
        "TAVELIN - Licença de uso\n\n"
        "Este programa é cedido para uso interno do escritório, na troca de arquivos com o seu "
        "parceiro. Ele não faz criptografia por si: chama o programa pgp, que guarda as chaves "
        "na pasta c:\\tavelin.\n\n"
        "Guarde a sua senha só para você: quem tiver a chave privada e a senha pode ler os "
        "arquivos enviados ao escritório e assinar em nome dele. Faça cópias de segurança da "
        "pasta c:\\tavelin.\n\n"
        "O programa é fornecido como está, sem garantia de qualquer tipo. O usuário é "
        "responsável por conferir os arquivos que envia e recebe.");
}

} // namespace tav
