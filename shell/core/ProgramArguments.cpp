/*
 * Takes the command line from os::Arguments and turns an error code into an Error that ends with
 * the system's own reason, so the caller gets no partial list.
 */
#include "shell/core/ProgramArguments.h"

#include "db/Encoding.h"
#include "db/Error.h"
#include "platform/System.h"

namespace qx {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    std::vector<std::string> arguments;
    if (const std::error_code ec = os::Arguments(argc, argv, arguments))
        throw Error(ToCp1251("Не удалось прочитать командную строку программы: неизвестно, какую папку "
                             "конвертировать.\rЗапустите программу ещё раз.\r") +
                    SystemErrorText(ec));
    return arguments;
}

}  // namespace qx
