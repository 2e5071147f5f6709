// quarnel-cli hide and reveal, driven as a user would: the real executable in a private folder, no
// terminal (its own session), standard input from a file.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <iconv.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "carrier/carrier.h"
#include "payload/container.h"
#include "payload/keygen.h"
#include "picture/codec.h"
#include "platform/file_io.h"
#include "platform/memory_stream.h"
#include "settings/settings.h"
#include "payload_test_util.h"
#include "test_pictures.h"

// Passed to posix_spawn so the child inherits this process's environment, locale variables
// included.
extern char** environ;

namespace quarnel {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Messages the executable prints, matched as substrings of standard error, so they must equal the
// program's texts byte for byte.
const std::string kWrongKey = "Неверный ключ или пароль!";
const std::string kTooLarge = "Размер контейнера не позволяет вместить столько данных!";
const std::string kKeyMissing = "Файл с ключами кодирования отсутствует!";

// A missing or unreadable file gives an empty vector, since the stream then yields no characters.
Bytes Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::string SlurpText(const std::string& path) {
  const Bytes b = Slurp(path);
  return {b.begin(), b.end()};
}

void Spit(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Sample photographs under the data folder the build defines; dune.jpg is 400x250 and carries 46
// bytes.
std::string Photo(const char* name) { return std::string(QUARNEL_TEST_DATA_DIR) + "/photos/" + name; }

// EXPECT rather than ASSERT, so a failed load still returns an empty Bitmap and the test goes on.
Bitmap LoadPhoto(const char* name) {
  Bitmap b;
  EXPECT_TRUE(LoadPictureFile(b, FromUtf8(Photo(name)))) << name;
  return b;
}

// code is the exit status, 1000 plus the signal for a killed process, or -1 when spawning or
// waiting failed.
struct RunResult {
  int code = -1;
  std::string out, err;
};

// By default each run gets /dev/null as standard input, the fixture folder as working folder and
// the built executable.
struct RunOptions {
  std::string stdinPath = "/dev/null";
  std::string cwd;  // empty: the fixture's folder
  std::string exe = QUARNEL_CLI_PATH;
  std::string stdoutPath;   // empty: the fixture's capture file
  std::string shellPrefix;  // non-empty: run through /bin/sh with this before the command
};

// Starts the executable in a session of its own, so it has no controlling terminal.
pid_t Spawn(const std::vector<std::string>& args, const RunOptions& o, const std::string& outPath,
            const std::string& errPath) {
  // File actions run in the child before exec: standard input, output and error are opened on the
  // given paths, the two outputs truncated.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, o.stdinPath.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Actions run in the order added, so the three files above are opened relative to this process's
  // folder and only then does the child move to o.cwd.
  posix_spawn_file_actions_addchdir_np(&actions, o.cwd.c_str());
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  std::vector<std::string> all;
  // sh runs the prefix and then execs the executable: it takes the next argument as $0 and the
  // rest as $@, so o.exe and args pass through unchanged.
  if (!o.shellPrefix.empty()) all = {"/bin/sh", "-c", o.shellPrefix + "; exec \"$0\" \"$@\""};
  all.push_back(o.exe);
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (const std::string& a : all) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  // posix_spawn does not search PATH, so all[0] must be a path: /bin/sh or the executable's own.
  const int rc = posix_spawn(&pid, all[0].c_str(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // A failed spawn gives -1, which Wait turns into code -1.
  return rc == 0 ? pid : -1;
}

int Wait(pid_t pid) {
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  // A normal exit gives 0..255; death by a signal gives 1000 plus its number, kept apart from
  // every exit code.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

// A password handed over through a named pipe, which tells the test where hide has got to: it opens the
// pipe only after its checks of the output, and once the line is drained the password has been read.
class PasswordPipe {
 public:
  // The FIFO is made owner-only at construction; removing it is left to the caller.
  explicit PasswordPipe(std::string path) : path_(std::move(path)) { ::mkfifo(path_.c_str(), 0600); }
  ~PasswordPipe() {
    if (writer_ >= 0) ::close(writer_);
  }
  const std::string& Path() const { return path_; }
  // Waits until the reader has opened the pipe; false if it never does.
  bool WaitForReader() {
    // Up to 2000 tries 10 ms apart, about 20 seconds, before giving up.
    for (int i = 0; i < 2000 && writer_ < 0; ++i) {
      writer_ = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);  // ENXIO until the reader is there
      if (writer_ < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return writer_ >= 0;
  }
  // Writes the line and waits until the reader has taken all of it.
  bool Feed(const std::string& line) {
    // A short or failed write counts as failure.
    if (::write(writer_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return false;
    int unread = 1;
    // FIONREAD on the pipe reports the bytes not yet read; polling every 5 ms for about 10 seconds
    // until it is 0 shows the child has taken the line.
    for (int i = 0; i < 2000 && ::ioctl(writer_, FIONREAD, &unread) == 0 && unread > 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // unread stays 1 when the first ioctl fails, so that case is reported as failure.
    return unread == 0;
  }

 private:
  std::string path_;
  int writer_ = -1;
};

class CliHideReveal : public ::testing::Test {
 protected:
  void SetUp() override {
    // io holds the key, the captured outputs and the password pipe, leaving the fixture folder
    // itself for the outputs the tests inspect.
    fs::create_directory(Dir("io"));
    key = File("io/secret.key");
    // A fresh key per test, written where every --key in this fixture points.
    const Bytes k = GenerateKeyFile(KeyGenOptions{});
    WriteFileAtomically(FromUtf8(key), k.data(), k.size());
    // pw.txt is the default password and other.txt a different one for wrong-password cases; both
    // end in a newline as a typed line would.
    Spit(File("pw.txt"), "жёлтый ключ\n");
    Spit(File("other.txt"), "другой\n");
  }

  std::string File(const std::string& name) const { return dir.File(name); }
  // The same path as File, named for folders.
  std::string Dir(const std::string& name) const { return dir.File(name); }

  RunResult Run(std::vector<std::string> args, RunOptions o = {}) {
    // Relative pictures and outputs in the tests resolve against the fixture folder.
    if (o.cwd.empty()) o.cwd = dir.Path();
    RunResult r;
    const std::string outPath = o.stdoutPath.empty() ? File("io/out") : o.stdoutPath;
    r.code = Wait(Spawn(args, o, outPath, File("io/err")));
    // With stdoutPath set, output went to that path, possibly a device such as /dev/full, so it is
    // not read back.
    r.out = o.stdoutPath.empty() ? SlurpText(File("io/out")) : std::string();
    r.err = SlurpText(File("io/err"));
    return r;
  }

  // hide PICTURE ... -o OUT with this fixture's key and password file.
  RunResult Hide(const std::string& picture, std::vector<std::string> secret, const std::string& out,
                 std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"hide", picture};
    args.insert(args.end(), secret.begin(), secret.end());
    // The key is always the fixture's; extra defaults to pw.txt only when empty, so any extra
    // given replaces the password option as well.
    for (const std::string& a : {std::string("-o"), out, std::string("--key"), key}) args.push_back(a);
    if (extra.empty()) extra = {"--password-file", File("pw.txt")};
    args.insert(args.end(), extra.begin(), extra.end());
    // The repair pass is random: a rare run may end at the iteration limit, which is not under test here.
    RunResult r = Run(args);
    // Exit code 3 is the iteration limit; up to two further tries.
    for (int retry = 0; retry < 2 && r.code == 3; ++retry) r = Run(args);
    return r;
  }

  RunResult Reveal(const std::string& picture, std::vector<std::string> extra = {}, RunOptions o = {}) {
    std::vector<std::string> args{"reveal", picture, "--key", key};
    bool password = false;
    // rfind at position 0 is a prefix test: --password-file, --password-stdin and --no-password
    // all suppress the default.
    for (const std::string& a : extra) password = password || a.rfind("--password", 0) == 0 || a == "--no-password";
    if (!password) args.insert(args.end(), {"--password-file", File("pw.txt")});
    args.insert(args.end(), extra.begin(), extra.end());
    return Run(args, o);
  }

  testing::TempDir dir;
  std::string key;
};

TEST_F(CliHideReveal, TextRoundTripKeepsCyrillicAndLineBreaks) {
  const std::string text = "Жук\nи ёж";  // lone LF, as typed in a shell
  const RunResult hide = Hide(Photo("ladybird.jpg"), {"--text", text}, "text-nudge",
                              {"--password-file", File("pw.txt"), "--repair", "nudge"});
  ASSERT_EQ(hide.code, 0) << hide.err;
  EXPECT_NE(hide.out.find("Изображение сохранено успешно!"), std::string::npos);
  ASSERT_TRUE(fs::exists(File("text-nudge.jpg")));

  // Standard output gets LF and nothing added when it is not a terminal; twice the same.
  for (int round = 0; round < 2; ++round) {
    // Reveal's default password is pw.txt, the one Hide used.
    const RunResult r = Reveal("text-nudge.jpg");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, text);
  }

  // The other repair strategies reach the carrier and carry the same text.
  for (const std::string strategy : {"shift", "exact"}) {
    const RunResult other = Hide(Photo("ladybird.jpg"), {"--text", text}, "text-" + strategy,
                                 {"--password-file", File("pw.txt"), "--repair", strategy});
    ASSERT_EQ(other.code, 0) << strategy << ": " << other.err;
    EXPECT_EQ(Reveal("text-" + strategy + ".jpg").out, text) << strategy;
  }

  // A file gets the text as stored: CR LF, with the encoding's mark.
  const RunResult saved = Reveal("text-nudge.jpg", {"-o", "t.txt", "--encoding", "utf16le"});
  ASSERT_EQ(saved.code, 0) << saved.err;
  const std::u16string stored = u"Жук\r\nи ёж";
  Bytes expected{0xFF, 0xFE};
  for (const char16_t c : stored) {
    expected.push_back(static_cast<uint8_t>(c & 0xFF));
    expected.push_back(static_cast<uint8_t>(c >> 8));
  }
  EXPECT_EQ(Slurp(File("t.txt")), expected);

  const RunResult utf8 = Reveal("text-nudge.jpg", {"-o", "u.txt"});
  ASSERT_EQ(utf8.code, 0) << utf8.err;
  // The default encoding is UTF-8 with the EF BB BF mark.
  EXPECT_EQ(SlurpText(File("u.txt")),
            "\xEF\xBB\xBF"
            "Жук\r\nи ёж");
}

TEST_F(CliHideReveal, WrongPasswordAndPlainPhotoAreRefused) {
  ASSERT_EQ(Hide(Photo("ladybird.jpg"), {"--text", "тайна"}, "s").code, 0);
  const RunResult wrong = Reveal("s.jpg", {"--password-file", File("other.txt")});
  // Exit code 1 is a refusal: message on standard error, nothing on standard output.
  EXPECT_EQ(wrong.code, 1);
  EXPECT_NE(wrong.err.find(kWrongKey), std::string::npos) << wrong.err;
  EXPECT_TRUE(wrong.out.empty());

  // No password is a different key from pw.txt, so it is refused the same way.
  const RunResult noPassword = Reveal("s.jpg", {"--no-password"});
  EXPECT_EQ(noPassword.code, 1);

  // The photograph never carried anything.
  for (int round = 0; round < 2; ++round) {
    // A photo that carries nothing gives the same message as a wrong password.
    const RunResult plain = Reveal(Photo("dune.jpg"));
    EXPECT_EQ(plain.code, 1);
    EXPECT_NE(plain.err.find(kWrongKey), std::string::npos) << plain.err;
  }
}

TEST_F(CliHideReveal, FileRoundTripUnderItsStoredName) {
  const std::string data(
      "\x00\xFF\r\n\x01"
      "байты\n\x7F",
      15);
  Spit(File("жук.bin"), data);
  Spit(File("пусто"), "");
  ASSERT_EQ(Hide(Photo("ladybird.jpg"), {"--file", File("жук.bin")}, "f").code, 0);
  // An empty file with no password: only its name is carried.
  ASSERT_EQ(Hide(Photo("ladybird.jpg"), {"--file", File("пусто")}, "e", {"--no-password"}).code, 0);

  fs::create_directory(Dir("got"));
  RunOptions inGot;
  inGot.cwd = Dir("got");
  // Revealed files go to the working folder under their stored name, so the reveal runs inside
  // got.
  const RunResult r = Reveal(File("f.jpg"), {}, inGot);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find("Файл сохранён: жук.bin"), std::string::npos) << r.err;
  EXPECT_EQ(SlurpText(Dir("got") + "/жук.bin"), data);

  const RunResult empty = Reveal(File("e.jpg"), {"--no-password"}, inGot);
  ASSERT_EQ(empty.code, 0) << empty.err;
  ASSERT_TRUE(fs::exists(Dir("got") + "/пусто"));
  EXPECT_EQ(fs::file_size(Dir("got") + "/пусто"), 0u);

  // An existing file is kept unless --force.
  Spit(Dir("got") + "/жук.bin", "моё");
  const RunResult again = Reveal(File("f.jpg"), {}, inGot);
  EXPECT_EQ(again.code, 1);
  EXPECT_NE(again.err.find("--force"), std::string::npos) << again.err;
  EXPECT_EQ(SlurpText(Dir("got") + "/жук.bin"), "моё");

  // --json puts the result on standard output and leaves the saved message off standard error.
  const RunResult forced = Reveal(File("f.jpg"), {"--force", "--json"}, inGot);
  ASSERT_EQ(forced.code, 0) << forced.err;
  EXPECT_EQ(SlurpText(Dir("got") + "/жук.bin"), data);
  EXPECT_EQ(forced.out, "{\"kind\": \"file\", \"name\": \"жук.bin\", \"size\": 15, \"output\": \"жук.bin\"}\n");
  EXPECT_EQ(forced.err.find("Файл сохранён"), std::string::npos);

  // -o names the file, or a folder to put it in.
  ASSERT_EQ(Reveal("f.jpg", {"-o", "renamed"}).code, 0);
  EXPECT_EQ(SlurpText(File("renamed")), data);
  ASSERT_EQ(Reveal("f.jpg", {"-o", "got/", "--force"}).code, 0);
  EXPECT_EQ(SlurpText(Dir("got") + "/жук.bin"), data);
}

TEST_F(CliHideReveal, RefusalsComeInTheirOrderAndWriteNothing) {
  const std::string tooLong(40, 'x');  // 11 + 2 × 40 bytes; the photograph carries 46
  Spit(File("big.txt"), tooLong);
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string message;
  };
  // Each case trips a different check, and the key-file case shows a missing key reported before
  // the oversized text.
  const std::vector<Case> cases{
      {"empty text", {"hide", Photo("dune.jpg"), "--text", ""}, "Текстовое поле пустое!"},
      {"missing data file", {"hide", Photo("dune.jpg"), "--file", "none.bin"}, "Файл с данными отсутствует!"},
      {"key file before size", {"hide", Photo("dune.jpg"), "--text", tooLong, "--key", File("no.key")}, kKeyMissing},
      {"oversized text", {"hide", Photo("dune.jpg"), "--text", tooLong}, kTooLarge},
      {"oversized text file", {"hide", Photo("dune.jpg"), "--text-file", "big.txt"}, kTooLarge},
      {"oversized file", {"hide", Photo("dune.jpg"), "--file", "big.txt"}, kTooLarge},
      {"reveal without key file", {"reveal", Photo("dune.jpg"), "--key", File("no.key")}, kKeyMissing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = c.args;
    // Cases without their own --key get the fixture's.
    if (std::find(args.begin(), args.end(), "--key") == args.end()) args.insert(args.end(), {"--key", key});
    if (args[0] == "hide") args.insert(args.end(), {"-o", "refused"});
    // --no-password keeps every case away from the password source.
    args.push_back("--no-password");
    const RunResult r = Run(args);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(File("refused.jpg")));
  }

  // A container exactly as large as the capacity is taken, one byte more is not: 6 + 2 × 1 + 38 = 46.
  Spit(File("a"), std::string(39, 'q'));
  const RunResult over = Hide(Photo("dune.jpg"), {"--file", "a"}, "over", {"--no-password"});
  EXPECT_EQ(over.code, 1);
  EXPECT_NE(over.err.find(kTooLarge), std::string::npos) << over.err;
  Spit(File("a"), std::string(38, 'q'));
  const RunResult fits = Hide(Photo("dune.jpg"), {"--file", "a"}, "fits", {"--no-password", "--json"});
  EXPECT_EQ(fits.code, 0) << fits.err;
  // The JSON reports the container size and the capacity, both 46 here.
  EXPECT_NE(fits.out.find("\"bytes\": 46, \"capacity\": 46"), std::string::npos) << fits.out;
}

TEST_F(CliHideReveal, ExistingOutputIsKeptWithoutForce) {
  Spit(File("out.jpg"), "не трогать");
  // Hide adds no --force, so the existing out.jpg must be refused and left unchanged.
  const RunResult r = Hide(Photo("dune.jpg"), {"--text", "a"}, "out");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("уже существует"), std::string::npos) << r.err;
  EXPECT_EQ(SlurpText(File("out.jpg")), "не трогать");

  ASSERT_EQ(Hide(Photo("dune.jpg"), {"--text", "a"}, "out", {"--no-password", "--force"}).code, 0);
  const Bytes jpeg = Slurp(File("out.jpg"));
  ASSERT_GE(jpeg.size(), 2u);
  // FF D8 is the JPEG start-of-image marker, so the replacement is a JPEG.
  EXPECT_EQ(jpeg[0], 0xFF);
  EXPECT_EQ(jpeg[1], 0xD8);

  // A folder that is not there is reported before the embedding, as an input/output error.
  const RunResult noFolder = Hide(Photo("dune.jpg"), {"--text", "a"}, "no/such/out", {"--no-password"});
  // Exit code 4 is the input/output error, and its message names the missing folder.
  EXPECT_EQ(noFolder.code, 4);
  EXPECT_NE(noFolder.err.find("no/such"), std::string::npos) << noFolder.err;

  // Same for a revealed text.
  Spit(File("t.txt"), "старое");
  // Reveal to an existing file is refused the same way without --force.
  const RunResult text = Reveal("out.jpg", {"--no-password", "-o", "t.txt"});
  EXPECT_EQ(text.code, 1);
  EXPECT_EQ(SlurpText(File("t.txt")), "старое");
  EXPECT_EQ(Reveal("out.jpg", {"--no-password", "-o", "t.txt", "--force"}).code, 0);
  EXPECT_EQ(SlurpText(File("t.txt")),
            "\xEF\xBB\xBF"
            "a");
}

TEST_F(CliHideReveal, PasswordSources) {
  // Without a terminal and without an option there is no way to ask.
  for (const char* command : {"hide", "reveal"}) {
    SCOPED_TRACE(command);
    // No password option and no terminal give the usage error 2, whose message points to
    // --password-file.
    std::vector<std::string> args{command, Photo("dune.jpg"), "--key", key};
    if (std::string(command) == "hide") args.insert(args.end(), {"--text", "a", "-o", "tty"});
    const RunResult r = Run(args);
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("--password-file"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(File("tty.jpg")));
  }

  // The first line of standard input, and of a file with a Windows line break: the same password.
  Spit(File("stdin.txt"), "жёлтый ключ\nвторая строка\n");
  Spit(File("crlf.txt"), "жёлтый ключ\r\n");
  RunOptions fromStdin;
  fromStdin.stdinPath = File("stdin.txt");
  const RunResult hidden =
      Run({"hide", Photo("dune.jpg"), "--text", "из stdin", "-o", "p", "--key", key, "--password-stdin"}, fromStdin);
  ASSERT_EQ(hidden.code, 0) << hidden.err;
  // The CR LF line keys the same as the LF one in stdin.txt and pw.txt.
  EXPECT_EQ(Reveal("p.jpg", {"--password-file", File("crlf.txt")}).out, "из stdin");
  EXPECT_EQ(Reveal("p.jpg").out, "из stdin");

  // --no-password is the empty line; an empty stream is no password at all.
  ASSERT_EQ(Hide(Photo("dune.jpg"), {"--text", "пусто"}, "np", {"--no-password"}).code, 0);
  Spit(File("emptyline.txt"), "\n");
  Spit(File("nothing.txt"), "");
  // A file holding only a newline gives the empty password, the key of --no-password; a file with
  // no line at all is refused.
  EXPECT_EQ(Reveal("np.jpg", {"--password-file", File("emptyline.txt")}).out, "пусто");
  EXPECT_EQ(Reveal("np.jpg", {"--password-file", File("nothing.txt")}).code, 1);
  EXPECT_EQ(Reveal("np.jpg", {"--password-stdin"}).code, 1);  // standard input is /dev/null
  // A missing password file is an input/output error, 4.
  EXPECT_EQ(Reveal("np.jpg", {"--password-file", File("absent.txt")}).code, 4);
}

TEST_F(CliHideReveal, UsageErrors) {
  const std::string pic = Photo("dune.jpg");
  // Each is a usage error: quality 79, 101 or not a number, two secrets or none, no output, an
  // unknown repair, a password on the command line, two password sources, an encoding without -o
  // or an unknown one, an unknown option, no picture.
  const std::vector<std::vector<std::string>> cases{
      {"hide", pic, "--text", "a", "-o", "x", "--quality", "79"},
      {"hide", pic, "--text", "a", "-o", "x", "--quality", "101"},
      {"hide", pic, "--text", "a", "-o", "x", "--quality", "9o"},
      {"hide", pic, "--text", "a", "--file", "b", "-o", "x"},
      {"hide", pic, "-o", "x"},
      {"hide", pic, "--text", "a"},
      {"hide", pic, "--text", "a", "-o", "x", "--repair", "smooth"},
      {"hide", pic, "--text", "a", "-o", "x", "--password", "secret"},
      {"hide", pic, "--text", "a", "-o", "x", "--no-password", "--password-stdin"},
      {"reveal", pic, "--encoding", "utf8"},
      {"reveal", pic, "-o", "x", "--encoding", "koi8"},
      {"reveal", pic, "--bogus"},
      {"reveal"},
  };
  for (const auto& args : cases) {
    // The trace shows the third and last argument, or the command alone for the shortest case.
    SCOPED_TRACE(args.size() > 2 ? args[2] + " " + args.back() : args[0]);
    const RunResult r = Run(args);
    EXPECT_EQ(r.code, 2) << r.err;
    EXPECT_FALSE(fs::exists(File("x.jpg")));
  }
  for (const char* command : {"hide", "reveal"}) {
    const RunResult help = Run({command, "--help"});
    EXPECT_EQ(help.code, 0);
    // Help goes to standard output with exit 0 and lists the exit codes.
    EXPECT_NE(help.out.find("Коды завершения"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("--password-file"), std::string::npos);
  }
}

TEST_F(CliHideReveal, JsonResults) {
  const std::u16string stored = u"Да\r\nнет";
  const Bitmap photo = LoadPhoto("ladybird.jpg");
  const RunResult hide =
      Hide(Photo("ladybird.jpg"), {"--text", "Да\nнет"}, "j", {"--no-password", "--json", "--quality", "95"});
  ASSERT_EQ(hide.code, 0) << hide.err;
  const std::string& h = hide.out;
  EXPECT_EQ(h.find("Изображение сохранено"), std::string::npos);
  // rfind at 0 checks the output starts with this prefix; bytes come from TextContainerSize of the
  // CR LF text and capacity from CapacityOf, both computed rather than written in.
  EXPECT_EQ(h.rfind("{\"output\": \"j.jpg\", \"quality\": 95, \"bytes\": " + std::to_string(TextContainerSize(stored)) +
                        ", \"capacity\": " + std::to_string(Carrier::CapacityOf(photo.Width(), photo.Height())) +
                        ", \"iterations\": ",
                    0),
            0u)
      << h;
  EXPECT_NE(h.find("\"seconds\": "), std::string::npos);
  EXPECT_NE(h.find("\"result\": \"saved\"}\n"), std::string::npos);
  const size_t it = h.find("\"iterations\": ") + 14;
  // atoi reads the digits after the key and stops at the comma.
  const int iterations = std::atoi(h.c_str() + it);
  EXPECT_GE(iterations, 1);
  EXPECT_LE(iterations, 50);

  const RunResult text = Reveal("j.jpg", {"--no-password", "--json"});
  ASSERT_EQ(text.code, 0) << text.err;
  // length counts UTF-16 units: 2 + 2 for CR LF + 3 = 7.
  EXPECT_EQ(text.out, "{\"kind\": \"text\", \"length\": 7, \"text\": \"Да\\r\\nнет\"}\n");

  const RunResult saved = Reveal("j.jpg", {"--no-password", "--json", "-o", "j.txt"});
  ASSERT_EQ(saved.code, 0) << saved.err;
  EXPECT_EQ(saved.out, "{\"kind\": \"text\", \"length\": 7, \"output\": \"j.txt\"}\n");
}

TEST_F(CliHideReveal, KeyFileBesideTheExecutable) {
  fs::create_directory(Dir("app"));
  RunOptions copy;
  copy.exe = Dir("app") + "/quarnel-cli";
  // A copy of the executable in its own folder, run without --key, looks for secret.key beside
  // itself.
  fs::copy_file(QUARNEL_CLI_PATH, copy.exe);
  const std::vector<std::string> args{"hide", Photo("dune.jpg"), "--text", "рядом", "-o", "beside", "--no-password"};
  const RunResult missing = Run(args, copy);
  EXPECT_EQ(missing.code, 1);
  EXPECT_NE(missing.err.find(kKeyMissing), std::string::npos) << missing.err;

  fs::copy_file(key, Dir("app") + "/secret.key");
  const RunResult hidden = Run(args, copy);
  ASSERT_EQ(hidden.code, 0) << hidden.err;
  EXPECT_EQ(Reveal("beside.jpg", {"--no-password"}).out, "рядом");
}

TEST_F(CliHideReveal, InterruptCancelsWithoutLeavingFiles) {
  // The signal comes as soon as the password has been read, so the embedding of this large picture with
  // the slow single-pixel repair has at most begun.
  const Bitmap big = testing::PhotoLike(2400, 2400, 3);
  SavePictureFile(big, FromUtf8(File("big.jpg")), 95);
  fs::create_directory(Dir("work"));
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    PasswordPipe password(File("io/password"));
    RunOptions o;
    o.cwd = Dir("work");
    const pid_t pid = Spawn({"hide", File("big.jpg"), "--text", std::string(1300, 'z'), "-o", "cancelled", "--key", key,
                             "--password-file", password.Path(), "--json", "--repair", "nudge"},
                            o, File("io/out"), File("io/err"));
    ASSERT_GT(pid, 0);
    // Hide opens the pipe only after its output checks, so reaching here means the embedding has
    // not begun.
    ASSERT_TRUE(password.WaitForReader()) << SlurpText(File("io/err"));
    ASSERT_TRUE(password.Feed("x\n"));
    kill(pid, signal);
    // 128 plus the signal number: 130 for SIGINT (2), 143 for SIGTERM (15).
    EXPECT_EQ(Wait(pid), signal == SIGTERM ? 143 : 130) << SlurpText(File("io/err"));
    EXPECT_NE(SlurpText(File("io/err")).find("Отменено."), std::string::npos);
    EXPECT_NE(SlurpText(File("io/out")).find("\"result\": \"cancelled\""), std::string::npos);
    EXPECT_TRUE(fs::is_empty(Dir("work"))) << "nothing written, no temporary file";
    // Removed so the next signal's PasswordPipe can make the FIFO again.
    fs::remove(password.Path());
  }
}

// What a terminal on standard output receives while the executable runs (line ends as written).
std::string OnTerminal(const std::vector<std::string>& args, const std::string& cwd, int& code) {
  // A pseudo-terminal pair: the child writes to the slave path and the test reads from the master.
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return "no terminal";
  const std::string slave = ptsname(master);
  // Held open here so that the terminal keeps what was written after the program ends.
  const int keep = ::open(slave.c_str(), O_RDWR | O_NOCTTY);
  RunOptions o;
  o.cwd = cwd;
  // The slave path becomes standard output; standard error goes to a file in io.
  code = Wait(Spawn(args, o, slave, cwd + "/io/err"));
  ::fcntl(master, F_SETFL, O_NONBLOCK);
  std::string got;
  char buf[4096];
  // Non-blocking, the loop ends at the first read that finds nothing left.
  for (ssize_t n; (n = ::read(master, buf, sizeof buf)) > 0;) got.append(buf, static_cast<size_t>(n));
  ::close(keep);
  ::close(master);
  std::string out;
  for (size_t i = 0; i < got.size(); ++i) {
    if (got[i] == '\r' && i + 1 < got.size() && got[i + 1] == '\n') continue;  // the terminal's own CR
    out.push_back(got[i]);
  }
  return out;
}

// Spells each byte as two hex digits, so names that are not UTF-8 compare and print as plain
// ASCII.
std::string Hex(const std::string& name) {
  std::string out;
  for (const char c : name) {
    char b[4];
    std::snprintf(b, sizeof b, "%02x", static_cast<unsigned char>(c));
    out += b;
  }
  return out;
}

TEST_F(CliHideReveal, PasswordBytesAreTextOrRefused) {
  // The same word in windows-1251: no UTF-8, so it is refused instead of keying as "??????".
  Spit(File("cp1251.txt"), "\xEF\xE0\xF0\xEE\xEB\xFC\n");
  Spit(File("chinese.txt"), "中文\n");
  Spit(File("question.txt"), "?\n");
  for (const char* password : {"cp1251.txt", "chinese.txt"}) {
    SCOPED_TRACE(password);
    // The explicit --password-file replaces pw.txt, so the file under test is the password.
    const RunResult r = Hide(Photo("dune.jpg"), {"--text", "тайна"}, "refused", {"--password-file", File(password)});
    EXPECT_EQ(r.code, 1);
    // The cp1251 bytes are refused as not UTF-8; the Chinese line is valid UTF-8 but refused with
    // a message naming windows-1251.
    EXPECT_NE(r.err.find(std::string(password) == "cp1251.txt" ? "UTF-8" : "windows-1251"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(File("refused.jpg")));
  }
  // Revealing reads them as given: a cp1251 file is refused there too, never taken as "?".
  ASSERT_EQ(Hide(Photo("dune.jpg"), {"--text", "тайна"}, "s").code, 0);
  EXPECT_EQ(Reveal("s.jpg", {"--password-file", File("cp1251.txt")}).code, 1);
  // question.txt holds a real "?", which must not open s.jpg either.
  EXPECT_EQ(Reveal("s.jpg", {"--password-file", File("question.txt")}).code, 1);

  // Best fit as Windows does it: "café" keys like "cafe", in both directions.
  Spit(File("accent.txt"), "café\n");
  Spit(File("plain.txt"), "cafe\n");
  ASSERT_EQ(Hide(Photo("dune.jpg"), {"--text", "ок"}, "fit", {"--password-file", File("accent.txt")}).code, 0);
  const RunResult r = Reveal("fit.jpg", {"--password-file", File("plain.txt")});
  // accent.txt hid with "café" and plain.txt reveals with "cafe", so both key the same.
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "ок");
}

TEST_F(CliHideReveal, TextFilesAreDecodedOrRefused) {
  struct Case {
    const char* what;
    // Each is refused and leaves no picture: a NUL byte, Latin-1 bytes that are not UTF-8, and
    // UTF-16 without a byte order mark.
    std::string bytes;
  } refused[] = {{"NUL", std::string("before\0after", 12)},
                 {"Latin-1", "caf\xE9 cr\xE8me"},
                 {"UTF-16 without mark", std::string("h\0i\0", 4)}};
  for (const Case& c : refused) {
    SCOPED_TRACE(c.what);
    Spit(File("t.txt"), c.bytes);
    const RunResult r = Hide(Photo("ladybird.jpg"), {"--text-file", "t.txt"}, "refused", {"--no-password"});
    EXPECT_EQ(r.code, 1);
    EXPECT_FALSE(r.err.empty());
    EXPECT_FALSE(fs::exists(File("refused.jpg")));
  }
  // FF FE then four UTF-16LE units, the last 0x00E9.
  Spit(File("u16.txt"),
       std::string("\xFF\xFE"
                   "c\0"
                   "a\0"
                   "f\0"
                   "\xE9\0",
                   10));
  ASSERT_EQ(Hide(Photo("ladybird.jpg"), {"--text-file", "u16.txt"}, "u16", {"--no-password"}).code, 0);
  // Revealed on standard output as UTF-8, with nothing added.
  EXPECT_EQ(Reveal("u16.jpg", {"--no-password"}).out, "café");
}

TEST_F(CliHideReveal, PasswordStdinOnATerminalIsNotEchoed) {
  ASSERT_EQ(Hide(Photo("dune.jpg"), {"--text", "тайна"}, "s").code, 0);
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string slave = ptsname(master);
  // Held open as in OnTerminal, so the terminal outlives the child.
  const int keep = ::open(slave.c_str(), O_RDWR | O_NOCTTY);
  RunOptions o;
  o.cwd = dir.Path();
  // Standard input is the terminal, so the program prompts there and reads the line from it.
  o.stdinPath = slave;
  const pid_t pid = Spawn({"reveal", "s.jpg", "--key", key, "--password-stdin"}, o, File("io/out"), File("io/err"));
  ASSERT_GT(pid, 0);
  // Typed only once the prompt is there, as a person would: echo is off by then.
  for (int i = 0; i < 100 && SlurpText(File("io/err")).find("Пароль:") == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const std::string typed = "жёлтый ключ\n";
  // Writing to the master is typing at the terminal.
  ASSERT_EQ(::write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  EXPECT_EQ(Wait(pid), 0) << SlurpText(File("io/err"));
  EXPECT_EQ(SlurpText(File("io/out")), "тайна");
  ::fcntl(master, F_SETFL, O_NONBLOCK);
  std::string echoed;
  char buf[256];
  for (ssize_t n; (n = ::read(master, buf, sizeof buf)) > 0;) echoed.append(buf, static_cast<size_t>(n));
  // With echo off nothing typed comes back through the master.
  EXPECT_EQ(echoed.find("ключ"), std::string::npos) << echoed;
  ::close(keep);
  ::close(master);
}

TEST_F(CliHideReveal, SecretsFromStandardInputPipesAndSpecialFiles) {
  // 1200 / 16 = 75 columns and rows, 5625 blocks, 5625 / 8 = 703 bytes.
  const Bitmap big = testing::PhotoLike(1200, 1200, 4);  // carries 703 bytes
  SavePictureFile(big, FromUtf8(File("big.jpg")), 95);

  Spit(File("in.txt"), "из стандартного ввода\n");
  RunOptions fromStdin;
  fromStdin.stdinPath = File("in.txt");
  // "-" as the text file reads standard input, trailing newline kept.
  RunResult r = Run({"hide", "big.jpg", "--text-file", "-", "-o", "t", "--key", key, "--no-password"}, fromStdin);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(Reveal("t.jpg", {"--no-password"}).out, "из стандартного ввода\n");

  // "-" as the password file is standard input too.
  RunOptions passwordIn;
  passwordIn.stdinPath = File("pw.txt");
  r = Run({"hide", "big.jpg", "--text", "с паролем", "-o", "pw", "--key", key, "--password-file", "-"}, passwordIn);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(Reveal("pw.jpg", {"--password-file", File("pw.txt")}).out, "с паролем");
  EXPECT_EQ(Reveal("pw.jpg", {"--password-file", "-"}, passwordIn).out, "с паролем");
  EXPECT_EQ(Reveal("pw.jpg", {"--no-password"}).code, 1) << "the password was the file's, not an empty one";
  // "-" never becomes a file of that name.
  EXPECT_FALSE(fs::exists(File("-")));

  r = Run({"hide", "big.jpg", "--file", "-", "-o", "f", "--key", key, "--no-password"}, fromStdin);
  ASSERT_EQ(r.code, 0) << r.err;
  fs::create_directory(Dir("got"));
  RunOptions inGot;
  inGot.cwd = Dir("got");
  ASSERT_EQ(Reveal(File("f.jpg"), {"--no-password"}, inGot).code, 0);
  // Data read from standard input has no name of its own and is revealed as secret.bin.
  EXPECT_EQ(SlurpText(Dir("got") + "/secret.bin"), "из стандартного ввода\n");

  // A pipe has no size until it is read to its end.
  ASSERT_EQ(::mkfifo(File("pipe").c_str(), 0600), 0);
  const std::string piped(300, 'p');
  // Opening the FIFO blocks until hide opens it to read, so the writer must run alongside or both
  // would wait.
  std::thread writer([&] { Spit(File("pipe"), piped); });
  r = Run({"hide", "big.jpg", "--file", "pipe", "-o", "p", "--key", key, "--no-password"});
  writer.join();
  ASSERT_EQ(r.code, 0) << r.err;
  ASSERT_EQ(Reveal(File("p.jpg"), {"--no-password", "--force"}, inGot).code, 0);
  // Stored under the pipe's name.
  EXPECT_EQ(SlurpText(Dir("got") + "/pipe"), piped);

  // A file the system calls empty is measured by reading it: this one is too large, not 0 bytes.
  r = Run({"hide", "big.jpg", "--file", "/proc/self/status", "-o", "proc", "--key", key, "--no-password"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find(kTooLarge), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(File("proc.jpg")));
}

// UTF-8 text in KOI8-R bytes.
std::string ToKoi8(const std::string& utf8) {
  // KOI8-R uses one byte per character and UTF-8 at least one, so a buffer of the input size is
  // enough.
  const iconv_t cd = ::iconv_open("KOI8-R", "UTF-8");
  std::string out(utf8.size(), '\0');
  char* in = const_cast<char*>(utf8.data());
  char* o = out.data();
  size_t inLeft = utf8.size(), outLeft = out.size();
  const size_t converted = ::iconv(cd, &in, &inLeft, &o, &outLeft);
  ::iconv_close(cd);
  EXPECT_NE(converted, static_cast<size_t>(-1));
  // Trimmed to what iconv wrote.
  out.resize(out.size() - outLeft);
  return out;
}

// In a locale with an 8-bit character set, an argument and a password line in that set mean the same
// characters a UTF-8 terminal would give; in a UTF-8 locale the same bytes are refused, not guessed.
TEST_F(CliHideReveal, ArgumentsInAnEightBitLocaleMeanTheirCharacters) {
  const std::string locales = Dir("locales");
  fs::create_directory(locales);
  // Builds the KOI8-R locale in a private folder; without localedef or its source the test is
  // skipped, not failed.
  if (std::system(("localedef -i ru_RU -f KOI8-R '" + locales + "/ru_RU.KOI8-R' >/dev/null 2>&1").c_str()) != 0)
    GTEST_SKIP() << "no localedef or no KOI8-R definition on this machine";
  Spit(File("pw-koi8.txt"), ToKoi8("жёлтый ключ\n"));
  const std::vector<std::string> args{"hide", Photo("dune.jpg"), "--text", ToKoi8("тайна"),   "-o",
                                      "koi8", "--key",           key,      "--password-file", File("pw-koi8.txt")};
  RunOptions koi8;
  // LOCPATH points the C library at that folder, and LC_ALL selects the locale for this run only.
  koi8.shellPrefix = "export LOCPATH='" + locales + "' LC_ALL=ru_RU.KOI8-R";
  RunResult r = Run(args, koi8);
  ASSERT_EQ(r.code, 0) << r.err;
  // The KOI8-R argument and password mean the same characters, so the UTF-8 pw.txt reveals the
  // UTF-8 text.
  EXPECT_EQ(Reveal("koi8.jpg").out, "тайна") << "read back with the UTF-8 password";

  RunOptions utf8;
  utf8.shellPrefix = "export LC_ALL=C.UTF-8";
  // Removed so the second run is not refused for an existing output.
  fs::remove(File("koi8.jpg"));
  r = Run(args, utf8);
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("не в кодировке UTF-8"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(File("koi8.jpg")));
}

TEST_F(CliHideReveal, LongAndUndecodableNamesReachTheFileSystemUnchanged) {
  const Bitmap big = testing::PhotoLike(1200, 1200, 4);
  SavePictureFile(big, FromUtf8(File("big.jpg")), 95);
  // The longest output name the file system allows, ".jpg" included.
  const std::string longOut(251, 'o');
  RunResult r = Hide("big.jpg", {"--text", "a"}, longOut, {"--no-password"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(fs::exists(File(longOut + ".jpg")));

  // Stored names of 251 ASCII and 120 Cyrillic characters, revealed under their own names.
  std::string cyrillic;
  // 120 two-byte UTF-8 letters, 240 bytes.
  for (int i = 0; i < 120; ++i) cyrillic += "ж";
  for (const std::string& name : {std::string(251, 'a'), cyrillic}) {
    SCOPED_TRACE(name.size());
    Spit(File(name), "x");
    // --force because every name hides into the same named.jpg.
    ASSERT_EQ(Hide("big.jpg", {"--file", name}, "named", {"--no-password", "--force"}).code, 0);
    fs::create_directory(Dir("got"));
    RunOptions inGot;
    inGot.cwd = Dir("got");
    r = Reveal(File("named.jpg"), {"--no-password"}, inGot);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(SlurpText(Dir("got") + "/" + name), "x");
    // Cleared so the next name is revealed into an empty folder.
    fs::remove_all(Dir("got"));
  }

  // Bytes that are no UTF-8 stay those bytes, and two such names stay two files.
  ASSERT_EQ(Hide(Photo("dune.jpg"), {"--text", "é"}, "caf\xE9", {"--no-password"}).code, 0);
  ASSERT_EQ(Hide(Photo("dune.jpg"), {"--text", "è"}, "caf\xE8", {"--no-password"}).code, 0);
  std::set<std::string> names;
  // Hex keeps the comparison and any failure message in ASCII.
  for (const auto& e : fs::directory_iterator(dir.Path())) names.insert(Hex(e.path().filename().string()));
  EXPECT_TRUE(names.count(Hex("caf\xE9.jpg")) && names.count(Hex("caf\xE8.jpg")));
  EXPECT_EQ(Reveal("caf\xE9.jpg", {"--no-password"}).out, "é");
  EXPECT_EQ(Reveal("caf\xE8.jpg", {"--no-password"}).out, "è");
  // info takes the same name unchanged.
  EXPECT_EQ(Run({"info", "caf\xE9.jpg"}).code, 0);

  // Such a name cannot be stored as text: refused with the reason, not turned into another name.
  Spit(File("data\xFF.bin"), "d");
  r = Hide(Photo("dune.jpg"), {"--file", "data\xFF.bin"}, "nameless", {"--no-password"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("UTF-8"), std::string::npos) << r.err;
}

TEST_F(CliHideReveal, RevealedDataCannotSteerTheTerminalOrTheFolder) {
  // An OSC title sequence ended by BEL, a colour sequence, and U+009B (C2 9B), the one-character
  // control sequence introducer.
  const std::string text =
      "a\x1B]0;owned\x07"
      "b\x1B[31mc\xC2\x9B"
      "d";
  ASSERT_EQ(Hide(Photo("ladybird.jpg"), {"--text", text}, "esc", {"--no-password"}).code, 0);
  int code = -1;
  const std::string shown = OnTerminal({"reveal", "esc.jpg", "--key", key, "--no-password"}, dir.Path(), code);
  EXPECT_EQ(code, 0);
  // On a terminal each control character appears in caret notation, ESC as ^[, BEL as ^G and
  // U+009B as M-^[, and a line end is added.
  EXPECT_EQ(shown, "a^[]0;owned^Gb^[[31mcM-^[d\n");
  // --raw sends the bytes as they are.
  const std::string raw = OnTerminal({"reveal", "esc.jpg", "--key", key, "--no-password", "--raw"}, dir.Path(), code);
  EXPECT_EQ(raw, text + "\n");
  EXPECT_EQ(Reveal("esc.jpg", {"--no-password"}).out, text);  // a pipe gets the text as it is
  EXPECT_EQ(Reveal("esc.jpg", {"--no-password", "--json"}).out,
            "{\"kind\": \"text\", \"length\": 20, \"text\": \"a\\u001b]0;owned\\u0007b\\u001b[31mc\\u009bd\"}\n");

  // A stored name cannot make a hidden file or hide its real extension.
  Spit(File(".bashrc"), "echo owned");
  // U+202E is the right-to-left override, which would show the rest of the name reversed.
  Spit(File("photo\u202Egnp.exe"), "MZ");
  fs::create_directory(Dir("got"));
  RunOptions inGot;
  inGot.cwd = Dir("got");
  for (const char* stored : {".bashrc", "photo\u202Egnp.exe"}) {
    ASSERT_EQ(Hide(Photo("ladybird.jpg"), {"--file", stored}, "named", {"--no-password", "--force"}).code, 0);
    ASSERT_EQ(Reveal(File("named.jpg"), {"--no-password"}, inGot).code, 0);
  }
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(Dir("got"))) names.insert(e.path().filename().string());
  // The leading dot is dropped and the override removed.
  EXPECT_EQ(names, (std::set<std::string>{"bashrc", "photognp.exe"}));
}

TEST_F(CliHideReveal, KeyFileWithoutRingsIsDamaged) {
  ASSERT_EQ(Hide(Photo("dune.jpg"), {"--text", "тайна"}, "s").code, 0);
  // Replaces the fixture key with one the test helpers build with no rings, masked with
  // KeyFilePassPhrase.
  testing::WriteBytes(key, testing::Mask(testing::PlainKeyFile({}, {1, 2, 3}), KeyFilePassPhrase));
  const RunResult hide = Hide(Photo("dune.jpg"), {"--text", "тайна"}, "none");
  EXPECT_EQ(hide.code, 1);
  EXPECT_NE(hide.err.find("Файл с ключами кодирования повреждён!"), std::string::npos) << hide.err;
  EXPECT_FALSE(fs::exists(File("none.jpg")));
  // Even with the wrong password reveal reports the damaged key file.
  const RunResult reveal = Reveal("s.jpg", {"--password-file", File("other.txt")});
  EXPECT_EQ(reveal.code, 1);
  EXPECT_NE(reveal.err.find("Файл с ключами кодирования повреждён!"), std::string::npos) << reveal.err;
}

TEST_F(CliHideReveal, ExitCodesFollowTheOneTable) {
  ASSERT_EQ(Hide(Photo("dune.jpg"), {"--text", "a"}, "s", {"--no-password"}).code, 0);
  fs::create_directory(Dir("folder"));
  Spit(File("notes.md"), "# not a picture");
  {
    const int fd = ::open(File("huge.key").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    // 64 MiB plus one byte, made sparse by ftruncate, so it is one byte over the limit without
    // writing data.
    ASSERT_EQ(::ftruncate(fd, 64 * 1024 * 1024 + 1), 0);
    ::close(fd);
  }
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int code;
    std::string message;
  } cases[] = {
      {"hide: missing picture",
       {"hide", "nothing.jpg", "--text", "a", "-o", "x", "--no-password"},
       4,
       std::strerror(ENOENT)},
      {"reveal: missing picture", {"reveal", "nothing.jpg", "--no-password"}, 4, std::strerror(ENOENT)},
      {"info: missing picture", {"info", "nothing.jpg"}, 4, std::strerror(ENOENT)},
      {"info: unknown format", {"info", "notes.md"}, 1, "формат не поддерживается"},
      {"hide: folder as text file",
       {"hide", "s.jpg", "--text-file", "folder", "-o", "x", "--no-password"},
       4,
       std::strerror(EISDIR)},
      // Files that open but cannot be read: the same code for a data file and a text file.
      {"hide: unreadable data file",
       {"hide", "s.jpg", "--file", "/proc/self/mem", "-o", "x", "--no-password"},
       4,
       std::strerror(EIO)},
      {"hide: unreadable text file",
       {"hide", "s.jpg", "--text-file", "/proc/self/mem", "-o", "x", "--no-password"},
       4,
       std::strerror(EIO)},
      {"hide: key file over 64 MiB",
       {"hide", "s.jpg", "--text", "a", "-o", "x", "--no-password", "--key", "huge.key"},
       1,
       "64 МиБ"},
      {"reveal: key file over 64 MiB", {"reveal", "s.jpg", "--no-password", "--key", "huge.key"}, 1, "64 МиБ"},
      {"keygen: no ring", {"keygen", "-o", "k", "--rings", "0"}, 2, "от 1 до 115"},
      {"keygen: too many rings", {"keygen", "-o", "k", "--rings", "116"}, 2, "от 1 до 115"},
      {"keygen: key to standard output", {"keygen", "-o", "-"}, 2, "не выводится на стандартный вывод"},
      {"hide: text and password both from standard input",
       {"hide", "s.jpg", "--text-file", "-", "-o", "x", "--password-file", "-"},
       2,
       "только что-то одно"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = c.args;
    // keygen and info take no key.
    if (args[0] != "keygen" && args[0] != "info" && std::find(args.begin(), args.end(), "--key") == args.end())
      args.insert(args.end(), {"--key", key});
    const RunResult r = Run(args);
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(File("x.jpg")));
  }

  // Output that cannot be written to standard output is an error, not a success.
  RunOptions full;
  // Every write to /dev/full fails with ENOSPC.
  full.stdoutPath = "/dev/full";
  const std::vector<std::vector<std::string>> toFull{
      {"hide", Photo("dune.jpg"), "--text", "a", "-o", "j", "--key", key, "--no-password", "--json"},
      {"info", Photo("dune.jpg")},
      {"keygen", "-o", "new.key"},
      {"reveal", "s.jpg", "--key", key, "--no-password"},
  };
  for (const auto& args : toFull) {
    SCOPED_TRACE(args[0]);
    const RunResult r = Run(args, full);
    // The failed write to standard output makes the run an input/output error, 4.
    EXPECT_EQ(r.code, 4) << r.err;
    EXPECT_NE(r.err.find(std::strerror(ENOSPC)), std::string::npos) << r.err;
  }

  // Every help names the same codes, SIGTERM's among them.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"},
                                               {"hide", "--help"},
                                               {"reveal", "--help"},
                                               {"keygen", "--help"},
                                               {"info", "--help"}}) {
    const RunResult help = Run(args);
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("143"), std::string::npos) << args[0];
    EXPECT_NE(help.out.find("4    ошибка чтения или записи"), std::string::npos) << args[0];
  }
  EXPECT_NE(Run({"keygen", "--help"}).out.find("от 1 до 115"), std::string::npos);
}

TEST_F(CliHideReveal, LosingTheRaceForTheOutputIsARefusal) {
  // The other file appears after hide has checked that the output is free, before the embedding ends.
  PasswordPipe password(File("io/password"));
  RunOptions o;
  o.cwd = dir.Path();
  const pid_t pid =
      Spawn({"hide", Photo("dune.jpg"), "--text", "z", "-o", "race", "--key", key, "--password-file", password.Path()},
            o, File("io/out"), File("io/err"));
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(password.WaitForReader()) << SlurpText(File("io/err"));
  // race.jpg appears while hide waits for the password, after its output check and before its
  // final write.
  Spit(File("race.jpg"), "чужой");
  ASSERT_TRUE(password.Feed("x\n"));
  // The final write does not replace the file that appeared, and the run ends as a refusal.
  EXPECT_EQ(Wait(pid), 1) << SlurpText(File("io/err"));
  EXPECT_NE(SlurpText(File("io/err")).find("Файл уже существует"), std::string::npos);
  EXPECT_EQ(SlurpText(File("race.jpg")), "чужой");
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.Path())) names.insert(entry.path().filename().string());
  // Only the fixture's files and the other race.jpg remain.
  EXPECT_EQ(names, (std::set<std::string>{"io", "other.txt", "pw.txt", "race.jpg"})) << "no temporary left";
}

TEST_F(CliHideReveal, FileSizeLimitFailsTheWriteAndLeavesNoTemporary) {
  fs::create_directory(Dir("work"));
  RunOptions limited;
  limited.cwd = Dir("work");
  limited.shellPrefix = "ulimit -f 20";  // 20 KiB; the picture is larger
  const Bitmap big = testing::PhotoLike(600, 600, 2);
  SavePictureFile(big, FromUtf8(File("big.jpg")), 95);
  const RunResult r =
      Run({"hide", File("big.jpg"), "--text", "a", "-o", "out", "--key", key, "--no-password"}, limited);
  EXPECT_EQ(r.code, 4) << r.err;
  // The message carries the system's text for EFBIG.
  EXPECT_NE(r.err.find(std::strerror(EFBIG)), std::string::npos) << r.err;
  EXPECT_TRUE(fs::is_empty(Dir("work"))) << "no picture and no temporary file";
}

TEST_F(CliHideReveal, OutputPathsFoldersStandardOutputAndDevices) {
  // A folder gets the picture's own name.
  fs::create_directory(Dir("outdir"));
  // "outdir/" with a slash is a folder, and the picture takes the source's name, dune.jpg.
  ASSERT_EQ(Hide(Photo("dune.jpg"), {"--text", "в папке"}, "outdir/", {"--no-password"}).code, 0);
  EXPECT_EQ(Reveal("outdir/dune.jpg", {"--no-password"}).out, "в папке");
  EXPECT_FALSE(fs::exists(Dir("outdir") + "/.jpg"));

  // "-" and /dev/stdout are standard output; the message goes to standard error then.
  for (const char* out : {"-", "/dev/stdout"}) {
    SCOPED_TRACE(out);
    RunOptions toFile;
    // Standard output goes to piped.jpg.
    toFile.stdoutPath = File("piped.jpg");
    const RunResult r =
        Run({"hide", Photo("dune.jpg"), "--text", "в трубу", "-o", out, "--key", key, "--no-password"}, toFile);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("Изображение сохранено успешно!"), std::string::npos);
    EXPECT_EQ(Reveal("piped.jpg", {"--no-password"}).out, "в трубу");
    // reveal -o to standard output writes the text with the UTF-8 mark, as for a file.
    EXPECT_EQ(Reveal("piped.jpg", {"--no-password", "-o", out}).out,
              "\xEF\xBB\xBF"
              "в трубу");
  }

  // A pipe or device is never replaced, --force or not.
  ASSERT_EQ(::mkfifo(File("fifo").c_str(), 0600), 0);
  // An output named after an existing FIFO is refused even with --force, and the message points to
  // -o -.
  const RunResult fifo = Hide(Photo("dune.jpg"), {"--text", "a"}, "fifo", {"--no-password", "--force"});
  EXPECT_EQ(fifo.code, 1);
  EXPECT_NE(fifo.err.find("-o -"), std::string::npos) << fifo.err;
  struct stat st {};
  ASSERT_EQ(::lstat(File("fifo").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_FALSE(fs::exists(File("fifo.jpg")));
  // Reveal refuses the FIFO the same way.
  EXPECT_EQ(Reveal("piped.jpg", {"--no-password", "-o", "fifo", "--force"}).code, 1);
}

TEST_F(CliHideReveal, SourcePicturesThatAreEmptyCutShortOrUseDnl) {
  // An empty file named .gif is refused with a message naming GIF.
  Spit(File("z.gif"), "");
  RunResult r = Run({"info", "z.gif"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("GIF"), std::string::npos) << r.err;

  const std::string whole = SlurpText(Photo("ladybird.jpg"));
  Spit(File("cut.jpg"), whole.substr(0, whole.size() / 2));
  r = Run({"info", "cut.jpg"});
  EXPECT_EQ(r.code, 0) << r.err;
  // A JPEG cut in half is still described, with a warning on standard error.
  EXPECT_NE(r.err.find("изображение неполное"), std::string::npos) << r.err;
  // The intact photo gives no warning at all.
  EXPECT_EQ(Run({"info", Photo("ladybird.jpg")}).err, "");

  // The same photograph with its height moved into a DNL marker.
  std::string dnl = whole;
  size_t sof = 2;
  // From the byte after start-of-image, each segment is a 2-byte marker plus its big-endian
  // length, skipped until the SOF0 marker FF C0.
  while (!(static_cast<uint8_t>(dnl[sof]) == 0xFF && static_cast<uint8_t>(dnl[sof + 1]) == 0xC0))
    sof += 2 + (static_cast<uint8_t>(dnl[sof + 2]) << 8 | static_cast<uint8_t>(dnl[sof + 3]));
  // In SOF0 the 2 length bytes are followed by a precision byte, so the height sits 5 and 6 bytes
  // after the marker.
  const std::string height = dnl.substr(sof + 5, 2);
  dnl[sof + 5] = dnl[sof + 6] = 0;
  // Inserted before the last two bytes, where a whole file's end-of-image marker sits: FF DC,
  // length 4, then the saved height.
  dnl.insert(dnl.size() - 2, std::string("\xFF\xDC\x00\x04", 4) + height);
  Spit(File("dnl.jpg"), dnl);
  r = Run({"info", "dnl.jpg"});
  EXPECT_EQ(r.code, 0) << r.err;
  // 960x600 gives 60 x 37 = 2220 blocks, 2220 / 8 = 277 bytes, the same as without DNL.
  EXPECT_EQ(r.out, "Изображение: 960x600\nПикселей: 576 000\nРазмер контейнера: 277\n");
}

// Runs without the fixture: info needs no key and no password.
TEST(CliInfo, PhotoStatusLines) {
  RunResult r;
  testing::TempDir dir;
  RunOptions o;
  o.cwd = dir.Path();
  r.code = Wait(Spawn({"info", Photo("dune.jpg")}, o, dir.File("out"), dir.File("err")));
  EXPECT_EQ(r.code, 0);
  // 400x250 gives 25 x 15 = 375 blocks, 375 / 8 = 46 bytes.
  EXPECT_EQ(SlurpText(dir.File("out")), "Изображение: 400x250\nПикселей: 100 000\nРазмер контейнера: 46\n");
}

}  // namespace
}  // namespace quarnel
