// The window's flow against a server with a password: the login box only when the server refuses the
// login, asked again while it refuses, «Отмена» ending with the refusal's message; the password in no
// file of folder 2.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "db/Encoding.h"
#include "server/TestServer.h"
#include "shell/RunFolder.h"
#include "shell/core/ConverterFlow.h"
#include "support/ScopedEnv.h"

namespace qx::test {
namespace {

// A login typed into the box; none: «Отмена».
struct Typed {
    std::string userName, password;
};

// A window that writes down the boxes the flow shows (UTF-8) and answers the login boxes in turn.
class ScriptedWindow : public ConverterWindow {
public:
    explicit ScriptedWindow(std::vector<std::optional<Typed>> answers) : answers_(std::move(answers)) {}

    // Progress, labels and warnings are dropped, so the flow may send them in any number without
    // changing the comparison; the boxes and Close are recorded in order.
    void ShowProgress(const std::string&) override {}
    void SetStepLabel(const std::string&) override {}
    void SetCounter(const std::string&) override {}
    void ProcessMessages() override {}
    void Beep() override {}
    void ShowAttributeError(const std::string& t) override { shown.push_back("attribute " + ToUtf8(t)); }
    void Warning(const std::string&) override {}
    void SetProgress(int) override {}
    void SetCaption(const std::string&) override {}
    void SetHelpText(const std::vector<std::string>&) override {}
    void EnableButton(bool) override {}
    void ShowErrorBox(const std::string& t) override { shown.push_back("error " + ToUtf8(t)); }
    void ShowSuccessBox(const std::string& t) override { shown.push_back("success " + ToUtf8(t)); }
    void Close() override { shown.push_back("close"); }
    // Records the name the flow filled in and the text before answering, so a box that ends in
    // «Отмена» is recorded too.
    bool AskLogin(const std::string& t, Login& login) override {
        shown.push_back("login " + login.userName + ": " + ToUtf8(t));
        // Adds an extra entry that no case expects, so a password carried over from a refused
        // attempt fails the test.
        if (!login.password.empty()) shown.push_back("a password came filled in");
        // Running out of answers counts as «Отмена», so a flow that keeps asking gets a refusal
        // instead of an index past the end.
        if (asked_ >= answers_.size() || !answers_[asked_]) return ++asked_, false;
        login.userName = answers_[asked_]->userName;
        login.password = answers_[asked_]->password;
        ++asked_;
        return true;
    }

    // Boxes and Close in the order the flow called them; the tests compare this list as a whole.
    std::vector<std::string> shown;

private:
    std::vector<std::optional<Typed>> answers_;
    // Index of the next answer; it moves on for a cancelled box as well.
    size_t asked_ = 0;
};

class LoginRetry : public ServerTest {};

// Each case runs a whole conversion and compares the sequence of boxes. In the second case, NOBODY
// with the right password is refused, so the third box comes with NOBODY filled in and named in
// its text.
TEST_F(LoginRetry, TheBoxAsksWhileTheServerRefusesAndOnlyThen) {
    const std::string right = TestServer().Password(), wrong = "not-" + TestServer().Password();
    const std::string server = "Сервер 127.0.0.1, порт " + std::to_string(TestServer().Port());
    const std::string first = ", отказал во входе пользователю SYSDBA.\rВведите имя пользователя и пароль для баз "
                              "данных Tarvik 1 и Tarvik 2.";
    const std::string again = ", снова отказал во входе пользователю ";
    const std::string tryAgain = ".\rПроверьте имя пользователя и пароль и введите их ещё раз.";
    const std::string success = "success Процесс конвертации успешно завершен.\rНажмите ОК для выхода из программы.";
    struct Case {
        const char* name;
        // Points into right or wrong, which are declared before the cases and outlive them.
        const char* environmentPassword;  // ISC_PASSWORD; null: not set
        std::vector<std::optional<Typed>> answers;
        std::vector<std::string> shown;  // "{server}" stands for the server's words
        bool converts;
    };
    const std::vector<Case> cases = {
        {"the password set and accepted: no box", right.c_str(), {}, {success, "close"}, true},
        {"no password set: a wrong one, a wrong user, then the right login",
         nullptr,
         {Typed{"SYSDBA", wrong}, Typed{"NOBODY", right}, Typed{"SYSDBA", right}},
         {"login SYSDBA: {server}" + first, "login SYSDBA: {server}" + again + "SYSDBA" + tryAgain,
          "login NOBODY: {server}" + again + "NOBODY" + tryAgain, success, "close"},
         true},
        {"the password set and refused, the right one typed",
         wrong.c_str(),
         {Typed{"SYSDBA", right}},
         {"login SYSDBA: {server}" + first, success, "close"},
         true},
        {"«Отмена»: the refusal's message, the window stays",
         nullptr,
         {std::nullopt},
         {"login SYSDBA: {server}" + first,
          "error {server}, отказал во входе пользователю SYSDBA.\rПроверьте имя и пароль в ISC_USER и ISC_PASSWORD."},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunFolder folder;
        const std::string targetBefore = FileBytes(folder.TargetFile());
        // The environment is set before the flow is built and holds until the end of the
        // iteration, so no case sees another's password.
        const ScopedEnv address("QX_SERVER", TestServer().Address().c_str());
        const ScopedEnv user("ISC_USER", nullptr);
        const ScopedEnv password("ISC_PASSWORD", c.environmentPassword);
        ScriptedWindow window(c.answers);
        ConverterFlow flow(window);

        flow.Convert(folder.Path(), {});

        std::vector<std::string> expected = c.shown;
        // Puts the real address and port in place of the mark, whose length is the 8 passed to
        // replace; only the first mark in a line is replaced.
        for (std::string& line : expected)
            if (const size_t at = line.find("{server}"); at != std::string::npos) line.replace(at, 8, server);
        // Stops here when nothing was shown, since back() on an empty vector is undefined.
        ASSERT_GE(window.shown.size(), 1u);
        // The error box starts with the engine's lines; ours come last.
        if (!c.converts) window.shown.back() = "error " + window.shown.back().substr(window.shown.back().rfind('\n') + 1);
        EXPECT_EQ(window.shown, expected);
        const std::filesystem::path folder2 = folder.TargetFile().parent_path();
        // The fresh database is kept beside the converted one only after a conversion, so the
        // file's presence must match the case in both directions.
        EXPECT_EQ(std::filesystem::exists(folder2 / "QX.fresh.GDB"), c.converts);
        if (c.converts) {
            EXPECT_TRUE(std::filesystem::exists(folder2 / "conversion-report.txt"));
        } else {  // refused at the login: nothing touched
            EXPECT_EQ(FileBytes(folder.TargetFile()), targetBefore);
            // An exact set of names, so a leftover working copy or report fails the test as well.
            EXPECT_EQ(FileNames(folder2), std::set<std::string>{"QX.GDB"});
        }
        // Both passwords are looked for in every case, whether or not the case used them. The
        // wrong one contains the right one, so a file holding the wrong one fails both searches.
        for (const std::string& secret : {right, wrong})
            EXPECT_EQ(FilesHolding(folder2, secret), std::vector<std::string>{}) << "a password in folder 2";
    }
}

// Needs no test server, hence a plain TEST without the fixture. A connection that fails for
// another reason than a refused login must not bring up the login box.
TEST(LoginRetryWithoutServer, AServerThatDoesNotAnswerAsksForNoLogin) {
    RunFolder folder;
    const std::string address = "127.0.0.1/" + std::to_string(tools::FreeLocalPort());
    const ScopedEnv server("QX_SERVER", address.c_str());
    const ScopedEnv password("ISC_PASSWORD", nullptr);
    // With no answers, a login box would still be recorded and then cancelled, so it would show up
    // in the checks below.
    ScriptedWindow window({});
    ConverterFlow flow(window);

    flow.Convert(folder.Path(), {});

    // Exactly one entry: neither a login box before the message nor a close after it. The
    // assertion also guards the index below.
    ASSERT_EQ(window.shown.size(), 1u);
    EXPECT_NE(window.shown[0].find("недоступен"), std::string::npos) << window.shown[0];
}

}  // namespace
}  // namespace qx::test
