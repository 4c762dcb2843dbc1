/*
 * Drives TApplication::HandleException through its states: before Initialize, running, during
 * another report, and after Terminate. The fixture points the debug log at a temporary file and
 * replaces the message box with a hook that records each request and returns a preset answer. The
 * tests then compare the recorded boxes, the log file, standard output or the exit status. SetUp
 * leaves the application uninitialised, so a test that expects a box calls Initialize first.
 */
#include "app/DebugLog.h"
#include "app/TApplication.h"
#include "data/base/Exceptions.h"
#include "support/TestSupport.h"
#include "ui/widgets/MessageBox.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <fstream>
#include <new>
#include <sstream>

namespace pe {
namespace {

class ApplicationReportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip here still runs TearDown, with app_ left null; deleting a null pointer does
        // nothing.
        if (!gtk_init_check(nullptr, nullptr))
            GTEST_SKIP() << "no X display";
        logPath_ = dir_.File("debug.log");
        std::string option = "--debug-log=" + logPath_;
        // The count passed below is 2 and leaves out the closing null. The option is a named
        // string because argv needs writable characters that stay alive during the call.
        char* argv[] = {const_cast<char*>("playlistedit"), option.data(), nullptr};
        DebugLog::Configure(2, argv, "playlistedit");
        app_ = new TApplication("playlistedit");
        // The hook reads answer_ when a box is shown, so a test can change the answer after SetUp.
        SetMessageBoxHook([this](const MessageBoxRequest& request) {
            requests_.push_back(request);
            return answer_;
        });
    }
    void TearDown() override
    {
        // The hook captures this fixture, so it is taken out before the fixture goes away.
        SetMessageBoxHook({});
        delete app_;
    }
    // Opens the file anew on each call, so it sees what has reached the file by then, including
    // lines written by a child process. A file that does not exist reads as the empty string.
    std::string Log() const
    {
        std::ifstream in(logPath_);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static std::exception_ptr Error(const std::string& message)
    {
        return std::make_exception_ptr(EZSQLException(message, 5));
    }

    test::TempDir dir_;
    std::string logPath_;
    TApplication* app_ = nullptr;
    std::vector<MessageBoxRequest> requests_;
    ModalResult answer_ = ModalResult::OK;
};

TEST_F(ApplicationReportTest, ShowsTheErrorBoxWithOkAndAbortAfterLoggingTheMessage)
{
    app_->Initialize();
    app_->HandleException(Error("SQL Error: database is locked"));
    ASSERT_EQ(1u, requests_.size());
    const MessageBoxRequest& box = requests_[0];
    EXPECT_EQ(MessageKind::Error, box.kind);
    EXPECT_EQ("playlistedit", box.title);
    EXPECT_EQ("SQL Error: database is locked.\n\nPress OK to ignore and risk data corruption.\n"
              "Press Abort to kill the program.",
              box.text);
    ASSERT_EQ(2u, box.buttons.size());
    EXPECT_EQ(ModalResult::OK, box.buttons[0].result);
    EXPECT_EQ("Abort", box.buttons[1].label);
    EXPECT_EQ(ModalResult::Abort, box.buttons[1].result);
    // Both the default button and Escape mean OK, so neither ends the program by accident.
    EXPECT_EQ(0, box.defaultButton);
    EXPECT_EQ(ModalResult::OK, box.escapeResult);
    // The log holds the message as thrown, without the period that the box adds.
    EXPECT_NE(std::string::npos, Log().find("SQL Error: database is locked\n"));
}

TEST_F(ApplicationReportTest, TheSilentKindShowsAndLogsNothing)
{
    app_->Initialize();
    app_->HandleException(std::make_exception_ptr(EAbort()));
    EXPECT_TRUE(requests_.empty());
    EXPECT_EQ("", Log());
}

TEST_F(ApplicationReportTest, BeforeInitialisingOrAfterTerminatingOnlyOneLineGoesToStandardOutput)
{
    // The first pass reports before Initialize, the second after Initialize and Terminate; both
    // must take the same route. The address differs from run to run, so only the text on either
    // side of it is compared.
    for (bool initialise : {false, true}) {
        if (initialise) {
            app_->Initialize();
            app_->Terminate();
        }
        testing::internal::CaptureStdout();
        app_->HandleException(Error("late"));
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(requests_.empty());
        EXPECT_EQ(0u, out.rfind("Exception at ", 0)) << out;
        EXPECT_NE(std::string::npos, out.find(": EZSQLException:\nlate.\n")) << out;
    }
}

TEST_F(ApplicationReportTest, AbortEndsTheProcessWithStatusZero)
{
    app_->Initialize();
    answer_ = ModalResult::Abort;
    // EXPECT_EXIT runs the call in a child process, so the exit does not end the test run. Boxes
    // recorded there do not show up in requests_ here.
    EXPECT_EXIT(app_->HandleException(Error("boom")), ::testing::ExitedWithCode(0), "");
}

TEST_F(ApplicationReportTest, ASecondErrorDuringAReportEndsTheProcessWithStatusZero)
{
    app_->Initialize();
    // This hook raises the second error while the first HandleException call is still waiting for
    // its box. The process should end inside the nested call, so the return only satisfies the
    // hook's type.
    SetMessageBoxHook([this](const MessageBoxRequest&) {
        app_->HandleException(Error("second"));
        return ModalResult::OK;
    });
    EXPECT_EXIT(app_->HandleException(Error("first")), ::testing::ExitedWithCode(0), "");
    EXPECT_NE(std::string::npos,
              Log().find("Another error occurred while the first one was being shown: second"));
}

TEST_F(ApplicationReportTest, OutOfMemoryIsReportedAsASentence)
{
    app_->Initialize();
    for (const std::exception_ptr& error :
         {std::make_exception_ptr(std::bad_alloc()), std::make_exception_ptr(std::bad_array_new_length())}) {
        // The hook appends to the list, so without this the second pass would count two boxes.
        requests_.clear();
        app_->HandleException(error);
        ASSERT_EQ(1u, requests_.size());
        EXPECT_EQ(0u, requests_[0].text.rfind("Out of memory.\n\nPress OK", 0)) << requests_[0].text;
        EXPECT_EQ(std::string::npos, requests_[0].text.find("bad_")) << requests_[0].text;
    }
    EXPECT_NE(std::string::npos, Log().find("Out of memory\n"));

    // After Terminate the report goes to standard output, where the error carries the class name
    // EOutOfMemory instead of the C++ one.
    app_->Terminate();
    testing::internal::CaptureStdout();
    app_->HandleException(std::make_exception_ptr(std::bad_alloc()));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find(": EOutOfMemory:\nOut of memory.\n")) << out;
}

}  // namespace
}  // namespace pe
