/*
 * Turns the argument list into an Options value, or into one that carries the reason for a
 * refusal. parseOptions matches the first argument in lower case and checks the values that option
 * takes before it fills a field; the fixed forms are then read by position. Only -es goes on to
 * parseEncrypt, which walks its arguments because pairs and plain values may be mixed. Nothing
 * here touches files or keys.
 */
#include "pgp/rules/options.h"

namespace pgpcmd {
namespace {

Options refused(const QString &why)
{
    // The action stays Usage here, so a caller must test ok() before it looks at the action, or a
    // refusal reads as a plain -h.
    Options o;
    o.error = why;
    return o;
}

// -es takes two positional values and the -u and -o pairs, in any order after the option,
// and may end with the classic +force.
Options parseEncrypt(const QStringList &rest)
{
    Options o;
    o.action = Action::EncryptSign;
    QStringList positional;
    bool haveSigner = false;
    bool haveTarget = false;
    for (qsizetype i = 0; i < rest.size(); ++i) {
        const QString lower = rest[i].toLower();
        if (lower == QLatin1String("-u") || lower == QLatin1String("-o")) {
            // The argument after -u or -o is its value whatever it looks like: "-u -o" takes "-o"
            // as the signing user ID. Only a missing one is refused.
            if (i + 1 >= rest.size())
                return refused(QStringLiteral("falta o valor de %1").arg(rest[i]));
            // A flag apart from the field, since an empty value would leave the field looking
            // unset and let a second -u pass as the first.
            bool &seen = lower == QLatin1String("-u") ? haveSigner : haveTarget;
            if (seen)
                return refused(QStringLiteral("%1 repetido").arg(rest[i]));
            seen = true;
            (lower == QLatin1String("-u") ? o.signUserId : o.target) = rest[++i];
        } else if (lower == QLatin1String("+force") && i + 1 == rest.size()) {
            // Last only: a key's user ID may read "+force" too, and stands before -u and -o.
            o.force = true;
        } else {
            // Whatever is not recognised counts as a value, a +force before the end included; the
            // count below then refuses the surplus: "-es a +force b -u x -o y" has three.
            positional << rest[i];
        }
    }
    if (positional.size() != 2)
        return refused(QStringLiteral("-es pede o arquivo de origem e a chave de destino"));
    if (!haveSigner)
        return refused(QStringLiteral("-es pede -u com a chave que assina"));
    if (!haveTarget)
        return refused(QStringLiteral("-es pede -o com o arquivo de saída"));
    o.source = positional[0];
    o.userId = positional[1];
    if (o.source.isEmpty() || o.target.isEmpty())
        return refused(QStringLiteral("nome de arquivo vazio"));
    return o;
}

} // namespace

Options parseOptions(const QStringList &args)
{
    if (args.isEmpty())
        return {};
    const QString option = args.first().toLower();
    const QStringList rest = args.mid(1);
    const auto count = rest.size();
    Options o;

    if (option == QLatin1String("-h") || option == QLatin1String("--help")) {
        if (count != 0)
            return refused(QStringLiteral("-h não leva argumentos"));
        return o;
    }
    if (option == QLatin1String("-kv") || option == QLatin1String("-kvs")) {
        if (count > 1)
            return refused(QStringLiteral("%1 aceita no máximo uma chave").arg(args.first()));
        o.action = option == QLatin1String("-kv") ? Action::ListPublic : Action::ListSecret;
        o.userId = count == 1 ? rest[0] : QString();
        return o;
    }
    if (option == QLatin1String("-es"))
        return parseEncrypt(rest);
    if (option == QLatin1String("-p") || option == QLatin1String("-ka")) {
        if (count != 1 || rest[0].isEmpty())
            return refused(QStringLiteral("%1 pede exatamente um arquivo").arg(args.first()));
        o.action = option == QLatin1String("-p") ? Action::Decrypt : Action::AddKeys;
        o.source = rest[0];
        return o;
    }
    if (option == QLatin1String("-kg")) {
        // The choice is optional: plain -kg leaves recommended false, "-kg 1" sets it, and "-kg 2"
        // is refused.
        if (count > 1 || (count == 1 && rest[0] != QLatin1String("1")))
            return refused(QStringLiteral("-kg aceita apenas a escolha 1"));
        o.action = Action::KeyGen;
        o.recommended = count == 1;
        return o;
    }
    if (option == QLatin1String("-kxa")) {
        if (count != 2 || rest[0].isEmpty() || rest[1].isEmpty())
            return refused(QStringLiteral("-kxa pede a chave e o arquivo de saída"));
        o.action = Action::ExportArmor;
        o.userId = rest[0];
        o.target = rest[1];
        return o;
    }
    if (option == QLatin1String("-kr")) {
        if (count != 1 || rest[0].isEmpty())
            return refused(QStringLiteral("-kr pede exatamente uma chave"));
        o.action = Action::RemoveKey;
        o.userId = rest[0];
        return o;
    }
    return refused(QStringLiteral("opção desconhecida: %1").arg(args.first()));
}

} // namespace pgpcmd
