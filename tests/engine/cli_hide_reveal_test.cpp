// quarnel-cli hide and reveal, driven as a user would: the real executable in a private folder, no
// terminal (its own session), standard input from a file.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "carrier/jpeg_steg.h"
#include "payload/container.h"
#include "payload/keygen.h"
#include "picture/codec.h"
#include "picture/file_io.h"
#include "test_pictures.h"

extern char** environ;

namespace quarnel {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

const std::string kWrongKey = "Неверный ключ или пароль!";
const std::string kTooLarge = "Размер контейнера не позволяет вместить столько данных!";
const std::string kKeyMissing = "Файл с ключами кодирования отсутствует!";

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

std::string Photo(const char* name) { return std::string(QUARNEL_TEST_DATA_DIR) + "/photos/" + name; }

Bitmap LoadPhoto(const char* name) {
  Bitmap b;
  EXPECT_TRUE(LoadPictureFile(b, FromUtf8(Photo(name)))) << name;
  return b;
}

struct RunResult {
  int code = -1;
  std::string out, err;
};

struct RunOptions {
  std::string stdinPath = "/dev/null";
  std::string cwd;                     // empty: the fixture's folder
  std::string exe = QUARNEL_CLI_PATH;
};

// Starts the executable in a session of its own, so it has no controlling terminal.
pid_t Spawn(const std::vector<std::string>& args, const RunOptions& o, const std::string& outPath,
            const std::string& errPath) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, o.stdinPath.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addchdir_np(&actions, o.cwd.c_str());
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(o.exe.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, o.exe.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  return rc == 0 ? pid : -1;
}

int Wait(pid_t pid) {
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

class CliHideReveal : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(Dir("io"));
    key = File("io/secret.key");
    const Bytes k = GenerateKeyFile(KeyGenOptions{});
    WriteFileAtomically(FromUtf8(key), k.data(), k.size());
    Spit(File("pw.txt"), "жёлтый ключ\n");
    Spit(File("other.txt"), "другой\n");
  }

  std::string File(const std::string& name) const { return dir.File(name); }
  std::string Dir(const std::string& name) const { return dir.File(name); }

  RunResult Run(std::vector<std::string> args, RunOptions o = {}) {
    if (o.cwd.empty()) o.cwd = dir.Path();
    RunResult r;
    r.code = Wait(Spawn(args, o, File("io/out"), File("io/err")));
    r.out = SlurpText(File("io/out"));
    r.err = SlurpText(File("io/err"));
    return r;
  }

  // hide PICTURE ... -o OUT with this fixture's key and password file.
  RunResult Hide(const std::string& picture, std::vector<std::string> secret, const std::string& out,
                 std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"hide", picture};
    args.insert(args.end(), secret.begin(), secret.end());
    for (const std::string& a : {std::string("-o"), out, std::string("--key"), key}) args.push_back(a);
    if (extra.empty()) extra = {"--password-file", File("pw.txt")};
    args.insert(args.end(), extra.begin(), extra.end());
    // The repair pass is random: a rare run may end at the iteration limit, which is not under test here.
    RunResult r = Run(args);
    for (int retry = 0; retry < 2 && r.code == 3; ++retry) r = Run(args);
    return r;
  }

  RunResult Reveal(const std::string& picture, std::vector<std::string> extra = {}, RunOptions o = {}) {
    std::vector<std::string> args{"reveal", picture, "--key", key};
    bool password = false;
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
  EXPECT_EQ(SlurpText(File("u.txt")), "\xEF\xBB\xBF" "Жук\r\nи ёж");
}

TEST_F(CliHideReveal, WrongPasswordAndPlainPhotoAreRefused) {
  ASSERT_EQ(Hide(Photo("ladybird.jpg"), {"--text", "тайна"}, "s").code, 0);
  const RunResult wrong = Reveal("s.jpg", {"--password-file", File("other.txt")});
  EXPECT_EQ(wrong.code, 1);
  EXPECT_NE(wrong.err.find(kWrongKey), std::string::npos) << wrong.err;
  EXPECT_TRUE(wrong.out.empty());

  const RunResult noPassword = Reveal("s.jpg", {"--no-password"});
  EXPECT_EQ(noPassword.code, 1);

  // The photograph never carried anything.
  for (int round = 0; round < 2; ++round) {
    const RunResult plain = Reveal(Photo("dune.jpg"));
    EXPECT_EQ(plain.code, 1);
    EXPECT_NE(plain.err.find(kWrongKey), std::string::npos) << plain.err;
  }
}

TEST_F(CliHideReveal, FileRoundTripUnderItsStoredName) {
  const std::string data("\x00\xFF\r\n\x01" "байты\n\x7F", 15);
  Spit(File("жук.bin"), data);
  Spit(File("пусто"), "");
  ASSERT_EQ(Hide(Photo("ladybird.jpg"), {"--file", File("жук.bin")}, "f").code, 0);
  ASSERT_EQ(Hide(Photo("ladybird.jpg"), {"--file", File("пусто")}, "e", {"--no-password"}).code, 0);

  fs::create_directory(Dir("got"));
  RunOptions inGot;
  inGot.cwd = Dir("got");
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
  const std::vector<Case> cases{
      {"missing picture", {"hide", "nothing.jpg", "--text", "a"}, "файл отсутствует или его формат не поддерживается"},
      {"empty text", {"hide", Photo("dune.jpg"), "--text", ""}, "Текстовое поле пустое!"},
      {"missing data file", {"hide", Photo("dune.jpg"), "--file", "none.bin"}, "Файл с данными отсутствует!"},
      {"key file before size",
       {"hide", Photo("dune.jpg"), "--text", tooLong, "--key", File("no.key")}, kKeyMissing},
      {"oversized text", {"hide", Photo("dune.jpg"), "--text", tooLong}, kTooLarge},
      {"oversized text file", {"hide", Photo("dune.jpg"), "--text-file", "big.txt"}, kTooLarge},
      {"oversized file", {"hide", Photo("dune.jpg"), "--file", "big.txt"}, kTooLarge},
      {"reveal without key file", {"reveal", Photo("dune.jpg"), "--key", File("no.key")}, kKeyMissing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = c.args;
    if (std::find(args.begin(), args.end(), "--key") == args.end()) args.insert(args.end(), {"--key", key});
    if (args[0] == "hide") args.insert(args.end(), {"-o", "refused"});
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
  EXPECT_NE(fits.out.find("\"bytes\": 46, \"capacity\": 46"), std::string::npos) << fits.out;
}

TEST_F(CliHideReveal, ExistingOutputIsKeptWithoutForce) {
  Spit(File("out.jpg"), "не трогать");
  const RunResult r = Hide(Photo("dune.jpg"), {"--text", "a"}, "out");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("уже существует"), std::string::npos) << r.err;
  EXPECT_EQ(SlurpText(File("out.jpg")), "не трогать");

  ASSERT_EQ(Hide(Photo("dune.jpg"), {"--text", "a"}, "out", {"--no-password", "--force"}).code, 0);
  const Bytes jpeg = Slurp(File("out.jpg"));
  ASSERT_GE(jpeg.size(), 2u);
  EXPECT_EQ(jpeg[0], 0xFF);
  EXPECT_EQ(jpeg[1], 0xD8);

  // A folder that is not there is reported before the embedding, as an input/output error.
  const RunResult noFolder = Hide(Photo("dune.jpg"), {"--text", "a"}, "no/such/out", {"--no-password"});
  EXPECT_EQ(noFolder.code, 4);
  EXPECT_NE(noFolder.err.find("no/such"), std::string::npos) << noFolder.err;

  // Same for a revealed text.
  Spit(File("t.txt"), "старое");
  const RunResult text = Reveal("out.jpg", {"--no-password", "-o", "t.txt"});
  EXPECT_EQ(text.code, 1);
  EXPECT_EQ(SlurpText(File("t.txt")), "старое");
  EXPECT_EQ(Reveal("out.jpg", {"--no-password", "-o", "t.txt", "--force"}).code, 0);
  EXPECT_EQ(SlurpText(File("t.txt")), "\xEF\xBB\xBF" "a");
}

TEST_F(CliHideReveal, PasswordSources) {
  // Without a terminal and without an option there is no way to ask.
  for (const char* command : {"hide", "reveal"}) {
    SCOPED_TRACE(command);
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
  const RunResult hidden = Run({"hide", Photo("dune.jpg"), "--text", "из stdin", "-o", "p", "--key", key,
                                "--password-stdin"}, fromStdin);
  ASSERT_EQ(hidden.code, 0) << hidden.err;
  EXPECT_EQ(Reveal("p.jpg", {"--password-file", File("crlf.txt")}).out, "из stdin");
  EXPECT_EQ(Reveal("p.jpg").out, "из stdin");

  // --no-password is the empty line; an empty stream is no password at all.
  ASSERT_EQ(Hide(Photo("dune.jpg"), {"--text", "пусто"}, "np", {"--no-password"}).code, 0);
  Spit(File("emptyline.txt"), "\n");
  Spit(File("nothing.txt"), "");
  EXPECT_EQ(Reveal("np.jpg", {"--password-file", File("emptyline.txt")}).out, "пусто");
  EXPECT_EQ(Reveal("np.jpg", {"--password-file", File("nothing.txt")}).code, 1);
  EXPECT_EQ(Reveal("np.jpg", {"--password-stdin"}).code, 1);  // standard input is /dev/null
  EXPECT_EQ(Reveal("np.jpg", {"--password-file", File("absent.txt")}).code, 4);
}

TEST_F(CliHideReveal, UsageErrors) {
  const std::string pic = Photo("dune.jpg");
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
    SCOPED_TRACE(args.size() > 2 ? args[2] + " " + args.back() : args[0]);
    const RunResult r = Run(args);
    EXPECT_EQ(r.code, 2) << r.err;
    EXPECT_FALSE(fs::exists(File("x.jpg")));
  }
  for (const char* command : {"hide", "reveal"}) {
    const RunResult help = Run({command, "--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("Коды завершения"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("--password-file"), std::string::npos);
  }
}

TEST_F(CliHideReveal, JsonResults) {
  const std::u16string stored = u"Да\r\nнет";
  const Bitmap photo = LoadPhoto("ladybird.jpg");
  const RunResult hide = Hide(Photo("ladybird.jpg"), {"--text", "Да\nнет"}, "j",
                              {"--no-password", "--json", "--quality", "95"});
  ASSERT_EQ(hide.code, 0) << hide.err;
  const std::string& h = hide.out;
  EXPECT_EQ(h.find("Изображение сохранено"), std::string::npos);
  EXPECT_EQ(h.rfind("{\"output\": \"j.jpg\", \"quality\": 95, \"bytes\": " +
                        std::to_string(TextContainerSize(stored)) + ", \"capacity\": " +
                        std::to_string(JPEG_STEG::CapacityOf(photo.Width(), photo.Height())) + ", \"iterations\": ",
                    0),
            0u)
      << h;
  EXPECT_NE(h.find("\"seconds\": "), std::string::npos);
  EXPECT_NE(h.find("\"result\": \"saved\"}\n"), std::string::npos);
  const size_t it = h.find("\"iterations\": ") + 14;
  const int iterations = std::atoi(h.c_str() + it);
  EXPECT_GE(iterations, 1);
  EXPECT_LE(iterations, 50);

  const RunResult text = Reveal("j.jpg", {"--no-password", "--json"});
  ASSERT_EQ(text.code, 0) << text.err;
  EXPECT_EQ(text.out, "{\"kind\": \"text\", \"length\": 7, \"text\": \"Да\\r\\nнет\"}\n");

  const RunResult saved = Reveal("j.jpg", {"--no-password", "--json", "-o", "j.txt"});
  ASSERT_EQ(saved.code, 0) << saved.err;
  EXPECT_EQ(saved.out, "{\"kind\": \"text\", \"length\": 7, \"output\": \"j.txt\"}\n");
}

TEST_F(CliHideReveal, KeyFileBesideTheExecutable) {
  fs::create_directory(Dir("app"));
  RunOptions copy;
  copy.exe = Dir("app") + "/quarnel-cli";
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
  // Large enough, and with the slow single-pixel repair, that the embedding is still running when the
  // signal comes (the default repair is done in two round trips).
  const Bitmap big = testing::PhotoLike(2400, 2400, 3);
  SavePictureFile(big, FromUtf8(File("big.jpg")), 95);
  fs::create_directory(Dir("work"));
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    RunOptions o;
    o.cwd = Dir("work");
    const pid_t pid = Spawn({"hide", File("big.jpg"), "--text", std::string(1300, 'z'), "-o", "cancelled",
                             "--key", key, "--no-password", "--json", "--repair", "nudge"},
                            o, File("io/out"), File("io/err"));
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    kill(pid, signal);
    EXPECT_EQ(Wait(pid), 130) << SlurpText(File("io/err"));
    EXPECT_NE(SlurpText(File("io/err")).find("Отменено."), std::string::npos);
    EXPECT_NE(SlurpText(File("io/out")).find("\"result\": \"cancelled\""), std::string::npos);
    EXPECT_TRUE(fs::is_empty(Dir("work"))) << "nothing written, no temporary file";
  }
}

TEST(CliInfo, PhotoStatusLines) {
  RunResult r;
  testing::TempDir dir;
  RunOptions o;
  o.cwd = dir.Path();
  r.code = Wait(Spawn({"info", Photo("dune.jpg")}, o, dir.File("out"), dir.File("err")));
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(SlurpText(dir.File("out")), "Изображение: 400x250\nПикселей: 100 000\nРазмер контейнера: 46\n");
}

}  // namespace
}  // namespace quarnel
