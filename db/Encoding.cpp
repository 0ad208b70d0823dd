#include "db/Encoding.h"

#include <cerrno>
#include <iconv.h>

#include "db/Error.h"

namespace qx {
namespace {

class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
        if (cd_ == reinterpret_cast<iconv_t>(-1)) throw Error(std::string("No text conversion from ") + from + " to " + to);
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    std::string Convert(std::string_view in, bool lenient) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        std::string out(in.size() * 2 + 8, '\0');
        char* src = const_cast<char*>(in.data());
        size_t srcLeft = in.size();
        char* dst = out.data();
        size_t dstLeft = out.size();
        while (srcLeft > 0) {
            if (iconv(cd_, &src, &srcLeft, &dst, &dstLeft) != static_cast<size_t>(-1)) break;
            if (errno == E2BIG) {
                size_t used = static_cast<size_t>(dst - out.data());
                out.resize(out.size() * 2);
                dst = out.data() + used;
                dstLeft = out.size() - used;
            } else if (lenient) {  // a byte with no meaning is shown as '?'
                if (dstLeft == 0) continue;
                *dst++ = '?';
                --dstLeft;
                ++src;
                --srcLeft;
            } else {
                throw Error("Text has no Windows-1251 form: " + std::string(in));
            }
        }
        out.resize(static_cast<size_t>(dst - out.data()));
        return out;
    }

private:
    iconv_t cd_;
};

}  // namespace

std::string ToCp1251(std::string_view utf8) {
    static thread_local Converter c("CP1251", "UTF-8");
    return c.Convert(utf8, false);
}

std::string ToUtf8(std::string_view cp1251) {
    static thread_local Converter c("UTF-8", "CP1251");
    return c.Convert(cp1251, true);
}

}  // namespace qx
