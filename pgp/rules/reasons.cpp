/*
 * Maps a GnuPG error code to a Portuguese sentence by a linear search of one table. Each row has a
 * general text and may have others for decrypting and for adding keys; reasonText takes the one
 * for the work at hand and falls back to the general one. A code without a row gets the library's
 * own message, so a new row is enough to translate another code.
 */
#include "pgp/rules/reasons.h"

#include <gpgme.h>

namespace pgpcmd {
namespace {

// One row of the table. Texts left out of a row's braces are null, which is how reasonText knows
// there is no special wording.
struct Reason
{
    gpg_err_code_t code;
    const char *anything;
    const char *decrypting = nullptr; // when it differs
    const char *addingKeys = nullptr;
};

// Shared by rows whose codes come to the same for the reader, so that their wording stays alike.
constexpr const char *kDamaged = "o arquivo está danificado ou não é do tipo esperado";
constexpr const char *kDamagedMessage = "o arquivo está danificado ou não é uma mensagem criptografada";
constexpr const char *kNoKeys = "o arquivo não contém chaves";
constexpr const char *kAlgorithm = "é usado um algoritmo que o GnuPG não aceita";

// Searched from the top, so a code given twice would use its first row.
const Reason kReasons[] = {
    {GPG_ERR_NO_DATA, "não há dados criptografados nem chaves no arquivo",
     "este arquivo não é uma mensagem criptografada", kNoKeys},
    {GPG_ERR_NO_SECKEY, "a chave secreta não está neste computador",
     "esta mensagem não foi criptografada para a sua chave"},
    {GPG_ERR_BAD_PASSPHRASE, "senha incorreta"},
    {GPG_ERR_CANCELED, "cancelado"},
    {GPG_ERR_FULLY_CANCELED, "cancelado"},
    {GPG_ERR_NO_PUBKEY, "a chave pública não está no chaveiro"},
    {GPG_ERR_UNUSABLE_PUBKEY, "a chave pública não pode ser usada (revogada, vencida ou não certificada)"},
    {GPG_ERR_UNUSABLE_SECKEY, "a chave secreta não pode ser usada (revogada ou vencida)"},
    {GPG_ERR_BAD_SIGNATURE, "a assinatura não confere"},
    {GPG_ERR_KEY_EXPIRED, "a chave venceu"},
    {GPG_ERR_SIG_EXPIRED, "a assinatura venceu"},
    {GPG_ERR_CERT_REVOKED, "a chave foi revogada"},
    {GPG_ERR_DECRYPT_FAILED, "a mensagem está danificada ou a chave não é a certa"},
    {GPG_ERR_BAD_DATA, kDamaged, kDamagedMessage, kNoKeys},
    {GPG_ERR_INV_DATA, kDamaged, kDamagedMessage, kNoKeys},
    {GPG_ERR_INV_PACKET, kDamaged, kDamagedMessage, kNoKeys},
    {GPG_ERR_UNKNOWN_PACKET, kDamaged, kDamagedMessage, kNoKeys},
    {GPG_ERR_INV_KEYRING, kDamaged, kDamagedMessage, kNoKeys},
    {GPG_ERR_TRUNCATED, "o arquivo está incompleto (foi cortado)"},
    {GPG_ERR_UNSUPPORTED_ALGORITHM, kAlgorithm},
    {GPG_ERR_PUBKEY_ALGO, kAlgorithm},
    {GPG_ERR_CIPHER_ALGO, kAlgorithm},
    {GPG_ERR_DIGEST_ALGO, kAlgorithm},
    {GPG_ERR_AMBIGUOUS_NAME, "mais de uma chave tem esse nome"},
    {GPG_ERR_NO_AGENT, "o gpg-agent (parte do GnuPG) não pôde ser iniciado"},
    {GPG_ERR_INV_ENGINE, "o GnuPG não foi encontrado ou é antigo demais"},
    {GPG_ERR_ENGINE_TOO_OLD, "o GnuPG não foi encontrado ou é antigo demais"},
    {GPG_ERR_ENOSPC, "não há espaço no disco"},
    {GPG_ERR_EDQUOT, "não há espaço no disco"},
    {GPG_ERR_EFBIG, "o arquivo é grande demais para este disco"},
    {GPG_ERR_EROFS, "o disco não aceita gravação"},
    {GPG_ERR_EACCES, "sem permissão de acesso"},
    {GPG_ERR_EPERM, "sem permissão de acesso"},
    {GPG_ERR_ENOENT, "arquivo não encontrado"},
    {GPG_ERR_EIO, "erro de leitura ou gravação no disco"},
    {GPG_ERR_TIMEOUT, "o GnuPG não respondeu a tempo"},
    {GPG_ERR_GENERAL, "o GnuPG terminou com erro"},
};

} // namespace

QString reasonText(const GpgME::Error &err, Doing doing)
{
    // The code alone, without the part of the error value that names its source, since the rows
    // hold bare codes.
    const auto code = gpg_err_code_t(err.code());
    for (const Reason &r : kReasons) {
        if (r.code != code)
            continue;
        // GPG_ERR_NO_SECKEY has a text for decrypting but none for adding keys, so AddingKeys gets
        // the general one.
        const char *text = doing == Doing::Decrypting && r.decrypting   ? r.decrypting
                           : doing == Doing::AddingKeys && r.addingKeys ? r.addingKeys
                                                                        : r.anything;
        return QString::fromUtf8(text);
    }
    // The library's text comes in the locale's encoding, while the table's is read as UTF-8.
    return QString::fromLocal8Bit(err.asString());
}

} // namespace pgpcmd
