// The desktop program's command line.
#include "ui/program_arguments.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "settings/build_info.h"

namespace quarnel {
namespace {

using Action = ProgramArguments::Action;

// Each case gives the arguments after the program name and the action and file the parser must
// return; an error must carry a message, and every other action none. The table fixes these rules:
// "--" turns what follows into a file, even "--version" or "-dash.jpg"; "--version" wins over a
// file before it; a lone "-" is a file; and two files, an unknown option or an empty argument are
// errors.
TEST(ProgramArguments, OneFileVersionHelpAndWrongCommandLines) {
  struct Case {
    QStringList arguments;
    Action action;
    QString file;
  };
  const Case cases[] = {
      {{}, Action::Run, {}},
      {{"photo.jpg"}, Action::Run, "photo.jpg"},
      {{"/tmp/Фото с пробелом.png"}, Action::Run, "/tmp/Фото с пробелом.png"},
      {{"--", "-dash.jpg"}, Action::Run, "-dash.jpg"},
      {{"-"}, Action::Run, "-"},
      {{"--version"}, Action::Version, {}},
      {{"photo.jpg", "--version"}, Action::Version, {}},
      {{"--help"}, Action::Help, {}},
      {{"-h"}, Action::Help, {}},
      {{"--", "--version"}, Action::Run, "--version"},
      {{"--colour"}, Action::Error, {}},
      {{"-x", "photo.jpg"}, Action::Error, {}},
      {{"a.jpg", "b.jpg"}, Action::Error, {}},
      {{""}, Action::Error, {}},
  };
  for (const Case& c : cases) {
    const ProgramArguments parsed = ParseProgramArguments(c.arguments);
    // The joined arguments label every failed expectation with the case it came from.
    const QString shown = c.arguments.join(QLatin1Char(' '));
    EXPECT_EQ(parsed.action, c.action) << shown.toStdString();
    EXPECT_EQ(parsed.file, c.file) << shown.toStdString();
    EXPECT_EQ(parsed.message.isEmpty(), c.action != Action::Error) << shown.toStdString();
  }
  EXPECT_TRUE(ParseProgramArguments({"--colour"}).message.contains(QStringLiteral("--colour")));
}

// AnswerOnConsole gives -1 when an ordinary argument list with a file is parsed, 0 for --version
// and 2 for an unknown option.
TEST(ProgramArguments, ExitCodesAndVersionText) {
  EXPECT_EQ(VersionText(), QStringLiteral("quarnel ") + QString::fromLatin1(ProgramVersion));
  EXPECT_EQ(AnswerOnConsole(ParseProgramArguments({"x.png"})), -1);
  EXPECT_EQ(AnswerOnConsole(ParseProgramArguments({"--version"})), 0);
  EXPECT_EQ(AnswerOnConsole(ParseProgramArguments({"--nope"})), 2);
}

// The real program, started as a user would; no window may open for these.
struct Started {
  int code = -1;
  std::string out;
};
// Runs the built program through env, so env's -u can remove variables, and merges stderr into
// out. code stays -1 if popen fails or the process did not exit normally, because WIFEXITED is
// then false.
Started Start(const std::string& arguments, const std::string& env = "") {
  const std::string command = "env " + env + " " + std::string(QUARNEL_GUI_PATH) + " " + arguments + " 2>&1";
  Started started;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return started;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe)) started.out += buffer;
  const int status = ::pclose(pipe);
  started.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return started;
}

TEST(ProgramCommandLine, VersionWithoutADisplayAndWrongOptionsEndWithCode2) {
  const std::string version = std::string("quarnel ") + ProgramVersion + "\n";
  // No display at all: --version must not need one, even after one of Qt's own options.
  const std::string noDisplay = "-u QT_QPA_PLATFORM -u DISPLAY -u WAYLAND_DISPLAY";
  EXPECT_EQ(Start("--version", noDisplay).out, version);
  const Started afterQtOption = Start("-platform xcb --version", noDisplay);
  EXPECT_EQ(afterQtOption.code, 0);
  EXPECT_EQ(afterQtOption.out, version);
  EXPECT_EQ(Start("--help", noDisplay).code, 0);

  // Here no display variables are removed and Qt's offscreen platform is chosen. The wrong option
  // must still end with code 2 and be named in the output.
  const Started wrong = Start("-platform offscreen --colour");
  EXPECT_EQ(wrong.code, 2);
  EXPECT_NE(wrong.out.find("--colour"), std::string::npos) << wrong.out;
  EXPECT_EQ(Start("-platform offscreen a.jpg b.jpg").code, 2);
}

}  // namespace
}  // namespace quarnel
