// The C API's handles, owned, for the few calls gpgmepp lacks or gets wrong (a key signature,
// a forced deletion, data with our own flags): each is released on every path out.
#pragma once

#include <gpgme.h>

#include <memory>
#include <type_traits>

namespace pgpcmd {

struct GpgmeRelease
{
    void operator()(gpgme_ctx_t ctx) const { gpgme_release(ctx); }
    void operator()(gpgme_key_t key) const { gpgme_key_unref(key); }
    void operator()(gpgme_data_t data) const { gpgme_data_release(data); }
};

using GpgmeContext = std::unique_ptr<std::remove_pointer_t<gpgme_ctx_t>, GpgmeRelease>;
using GpgmeKey = std::unique_ptr<std::remove_pointer_t<gpgme_key_t>, GpgmeRelease>;
using GpgmeData = std::unique_ptr<std::remove_pointer_t<gpgme_data_t>, GpgmeRelease>;

// A new context of the C API, with the loopback pinentry that every operation of ours uses.
inline gpgme_error_t newLoopbackContext(GpgmeContext *ctx)
{
    gpgme_ctx_t made = nullptr;
    gpgme_error_t err = gpgme_new(&made);
    ctx->reset(made);
    if (!err)
        err = gpgme_set_pinentry_mode(made, GPGME_PINENTRY_MODE_LOOPBACK);
    return err;
}

// gpgme_get_key into an owned key.
inline gpgme_error_t getKey(gpgme_ctx_t ctx, const char *fingerprint, bool secret, GpgmeKey *key)
{
    gpgme_key_t found = nullptr;
    const gpgme_error_t err = gpgme_get_key(ctx, fingerprint, &found, secret ? 1 : 0);
    key->reset(found);
    return err;
}

} // namespace pgpcmd
