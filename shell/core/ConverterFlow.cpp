/*
 * Drives one press of the button from start to closing box, and supplies the window's caption and
 * help text. Convert hands the window to a ConversionRun as its reporter and turns the outcome
 * into a success box, an error box or a silent close. converting_ marks the time in between: it
 * blocks a second start and holds off closing.
 */
#include "shell/core/ConverterFlow.h"

#include <exception>

#include "db/Encoding.h"
#include "db/Error.h"
#include "run/Interrupt.h"
#include "shell/core/ConversionRun.h"
#include "shell/core/LoginRequest.h"
#include "shell/core/MessageText.h"
#include "shell/core/RunSettings.h"

namespace qx {

void ConverterFlow::Create(const std::string& fileVersion) {
    window_.SetCaption(Caption(fileVersion));
    window_.SetHelpText(HelpLines());
}

void ConverterFlow::Convert(const std::filesystem::path& workingFolder, const std::vector<Phase>& phases) {
    if (converting_) return;
    converting_ = true;
    window_.EnableButton(false);
    window_.SetProgress(0);

    bool succeeded = false;
    std::string failure, warnings;
    RunSettings settings = SettingsFromEnvironment(workingFolder);
    // Each attempt gets a new ConversionRun, while settings carries the newly typed login into it.
    // The flag again is false only for the first attempt and reaches the login box text.
    for (bool again = false;; again = true) {
        ConversionRun run(window_, settings, phases);
        try {
            run.Execute();
            succeeded = true;
            // The window shows no warning as it comes; the box says how many there were and where they are.
            warnings = WarningsLine(run.Report().warnings.size(), run.ReportFile(), run.ReportWritten());
        } catch (const Error& e) {
            // The conditions are tested in order, so the box opens only for a refused login with
            // no stop asked. Declining it falls through to the refusal's own message.
            if (RefusedAtLogin(e, run) && InterruptSignal() == 0 && AskLogin(settings, again)) continue;
            failure = ErrorBoxText(e.what());
        } catch (const std::exception& e) {
            failure = ErrorBoxText(e.what());
        }
        break;
    }
    // Wiped only after the loop, since a repeated attempt still needs the password.
    settings.password.Wipe();

    window_.EnableButton(true);
    // Reset before the Close calls below, because MayClose answers false while it is set.
    converting_ = false;

    if (InterruptSignal() != 0) {  // asked to end: no box to wait on
        window_.Close();
        return;
    }
    if (succeeded) {
        window_.ShowSuccessBox(warnings.empty() ? SuccessText() : SuccessText() + "\r" + warnings);
        window_.Close();
    } else {
        window_.ShowErrorBox(failure);
    }
}

bool ConverterFlow::AskLogin(RunSettings& settings, bool again) {
    // The box starts with the refused user name and an empty password; settings stay as they were
    // unless it is accepted.
    Login login{settings.user_name, {}};
    if (!window_.AskLogin(LoginBoxText(settings, again), login)) return false;
    UseLogin(settings, login);
    return true;
}

void ConverterFlow::CloseIfStopAsked() {
    // During a run the signal is left to Convert, which closes the window once the run has ended.
    if (InterruptSignal() != 0 && !converting_) window_.Close();
}

std::string Caption(const std::string& fileVersion) {
    return ToCp1251("Конвертор QX1 в QX2 (версия ") + fileVersion + ")";
}

const std::vector<std::string>& HelpLines() {
    // Built and converted on the first call; later calls return the same vector, so the reference
    // stays valid.
    static const std::vector<std::string> lines = [] {
        const char* const utf8[] = {
            "Эта программа предназначена для конвертирования базы данных от Tarvik 1.9 в ",
            "Tarvik 2.0.",
            "",
            "На этом компьютере должен быть запущен Interbase 6.",
            "",
            "В папке, из которой вы запустили эту программу, находятся папки «1» и «2».",
            "",
            "Скопируйте базу данных (файл qx.gdb) от Tarvik 1 в папку «1» и нажмите кнопку ",
            "«Конвертировать». После конвертации, в папке «2» будет база данных (файл qx.gdb) ",
            "для Tarvik 2.0.",
            "",
            "Воспользуйтесь дистрибутивом Tarvik 2 и установите его. Используйте ",
            "руководство по установке.",
            "",
            "Замените файл базы данных, который появился после установки серверной части ",
            "Tarvik 2, на файл который получился после конвертации.",
        };
        std::vector<std::string> cp1251;
        for (const char* line : utf8) cp1251.push_back(ToCp1251(line));
        return cp1251;
    }();
    return lines;
}

}  // namespace qx
