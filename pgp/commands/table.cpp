/*
 * Ties each command-line option to its action, its usage words and the function that runs it. One
 * list serves both the lookup by action and the help text, so a new row reaches both without
 * further change here. A lookup hands back a row, through which the caller gets the handler.
 * Handlers in the rows take the options alone and return the exit status.
 */
#include "pgp/commands/table.h"

#include "pgp/commands/handlers.h"

namespace pgpcmd {
namespace {

// listKeysCommand needs a second argument, which a row has no place for; this and listSecret fix
// it, so that both listings fit the table.
int listPublic(const Options &o)
{
    return listKeysCommand(o, false);
}

int listSecret(const Options &o)
{
    return listKeysCommand(o, true);
}

// The column at which each option's words start in the usage text.
constexpr qsizetype kHelpColumn = 27;

} // namespace

// Built on the first call and kept until the program ends, so references and pointers to its rows
// stay good. The order of the rows is the order of the usage text.
const QList<Command> &commandTable()
{
    static const QList<Command> table{
        {QStringLiteral("-kv"),
         Action::ListPublic,
         QStringLiteral("pgp -kv [CHAVE]"),
         {QStringLiteral("lista as chaves públicas")},
         false,
         listPublic},
        {QStringLiteral("-kvs"),
         Action::ListSecret,
         QStringLiteral("pgp -kvs [CHAVE]"),
         {QStringLiteral("lista as chaves secretas (linhas \"sec\")")},
         false,
         listSecret},
        {QStringLiteral("-es"),
         Action::EncryptSign,
         QStringLiteral("pgp -es ORIGEM CHAVE -u ASSINANTE -o SAIDA [+force]"),
         {QStringLiteral("criptografa para CHAVE e assina com ASSINANTE;"),
          QStringLiteral("+force substitui SAIDA sem perguntar")},
         true,
         encryptSign},
        {QStringLiteral("-p"),
         Action::Decrypt,
         QStringLiteral("pgp -p ARQUIVO"),
         {QStringLiteral("decriptografa na pasta atual e confere a assinatura")},
         true,
         decrypt},
        {QStringLiteral("-kg"),
         Action::KeyGen,
         QStringLiteral("pgp -kg [1]"),
         {QStringLiteral("gera um par de chaves (1: o recomendado)")},
         true,
         generateKey},
        {QStringLiteral("-kxa"),
         Action::ExportArmor,
         QStringLiteral("pgp -kxa CHAVE CAMINHO"),
         {QStringLiteral("grava a chave pública em CAMINHO.asc")},
         false,
         exportArmored},
        {QStringLiteral("-ka"),
         Action::AddKeys,
         QStringLiteral("pgp -ka ARQUIVO"),
         {QStringLiteral("acrescenta as chaves do arquivo")},
         true,
         addKeys},
        {QStringLiteral("-kr"),
         Action::RemoveKey,
         QStringLiteral("pgp -kr CHAVE"),
         {QStringLiteral("remove uma chave")},
         true,
         removeKey},
    };
    return table;
}

// Null when no row carries the action, so the result needs a check before use.
const Command *commandFor(Action action)
{
    for (const Command &c : commandTable())
        if (c.action == action)
            return &c;
    return nullptr;
}

QString usageText()
{
    QString text = QStringLiteral("Uso:\n");
    for (const Command &c : commandTable()) {
        QString line = QStringLiteral("  ") + c.usage;
        // The words follow on the same line when the usage leaves room, else below it.
        for (qsizetype i = 0; i < c.help.size(); ++i) {
            // Only the first help line may share the usage line, and only if at least two spaces
            // remain between them. "  pgp -kv [CHAVE]" has 17 characters, under 26, and is padded
            // to 27; the -es usage is longer, so its words start on the next line, indented by 27.
            // Later help lines always get a line of their own.
            if (i == 0 && line.size() < kHelpColumn - 1)
                line = line.leftJustified(kHelpColumn, QLatin1Char(' '));
            else
                line += QLatin1Char('\n') + QString(kHelpColumn, QLatin1Char(' '));
            line += c.help[i];
        }
        text += line + QLatin1Char('\n');
    }
    text += QStringLiteral("As chaves ficam na pasta de PGPPATH. Uma CHAVE é o identificador de usuário\n"
                           "exato, uma parte dele que só uma chave tenha, ou 0x seguido do ID da chave.\n");
    return text;
}

} // namespace pgpcmd
