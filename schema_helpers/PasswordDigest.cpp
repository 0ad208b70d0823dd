#include "schema_helpers/PasswordDigest.h"


#include "db/Encoding.h"
#include "db/Error.h"
#include "platform/System.h"

namespace qx {

std::string PasswordDigest(const std::string& password) {
    // A system without MD5 would store wrong passwords, so that is worth stopping for.
    const auto digest = os::Md5(password);
    if (!digest)
        throw Error(ToCp1251("В системе нет алгоритма MD5: пароли пользователей (USR_PASS) не могут быть перенесены."));

    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text(32, '0');
    for (unsigned int i = 0; i < 16; ++i) {
        text[2 * i] = kHex[(*digest)[i] >> 4];
        text[2 * i + 1] = kHex[(*digest)[i] & 0x0F];
    }
    return text;
}

}  // namespace qx
