/*
 * Rethrows a stored exception to learn its type, so both functions need a non-null pointer.
 * Catching Error first lets it leave with its engine codes, instead of being rebuilt from its
 * text.
 */
#include "shell/core/RunFailure.h"

#include <stdexcept>

#include "db/Encoding.h"
#include "db/Error.h"

namespace qx {

std::string FailureText(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return {};
    }
}

void RethrowAsError(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const Error&) {
        throw;
    } catch (const std::exception& e) {
        throw Error(e.what());
    } catch (...) {
        throw Error(ToCp1251("Неизвестная ошибка"));
    }
}

}  // namespace qx
