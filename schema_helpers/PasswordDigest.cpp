#include "schema_helpers/PasswordDigest.h"

#include <openssl/evp.h>

#include "db/Error.h"

namespace qx {

std::string PasswordDigest(const std::string& password) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // MD5 is always present in the default provider; a build without it would store wrong
    // passwords, so that is worth stopping for.
    if (EVP_Digest(password.data(), password.size(), digest, &length, EVP_md5(), nullptr) != 1 || length != 16)
        throw Error("MD5 is not available in this OpenSSL build");

    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text(32, '0');
    for (unsigned int i = 0; i < 16; ++i) {
        text[2 * i] = kHex[digest[i] >> 4];
        text[2 * i + 1] = kHex[digest[i] & 0x0F];
    }
    return text;
}

}  // namespace qx
