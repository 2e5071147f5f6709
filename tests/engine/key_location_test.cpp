// Which key file is used: --key, then the personal one, then the shipped one; and quarnel-cli's
// keygen --install and key, run as a user would with their own configuration folder.
#include "payload/key_location.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "payload/key_file.h"
#include "payload/keygen.h"
#include "payload_test_util.h"
#include "platform/file_io.h"
#include "settings/build_info.h"

namespace quarnel {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;

// What the personal key path holds before the lookup runs.
enum class Personal { None, Valid, Damaged, BrokenLink, Folder };

// One table row: the setup, then the source the lookup must report and the state CheckKeyFile must
// give for the chosen path.
struct OrderCase {
  const char* name;
  Personal personal;
  bool option;  // --key names another file
  KeySource source;
  KeyState state;
};

class KeyLookupOrder : public ::testing::TestWithParam<OrderCase> {
 protected:
  // A valid shipped key always sits in bin, and config/quarnel exists so that MakePersonal can
  // write into it.
  void SetUp() override {
    fs::create_directories(dir_.Path("bin"));
    fs::create_directories(dir_.Path("config/quarnel"));
    testing::WriteBytes(dir_.Path("bin/secret.key"), GenerateKeyFile({}));
  }
  std::string PersonalFile() const { return dir_.Path("config/quarnel/secret.key"); }
  void MakePersonal(Personal kind) {
    switch (kind) {
      case Personal::None:
        break;
      case Personal::Valid:
        testing::WriteBytes(PersonalFile(), GenerateKeyFile({}));
        break;
      case Personal::Damaged: {
        Bytes bytes = GenerateKeyFile({});
        // Flips bits in the middle byte so the file no longer passes its checks; the table expects
        // Damaged for it.
        bytes[bytes.size() / 2] ^= 0x5a;
        testing::WriteBytes(PersonalFile(), bytes);
        break;
      }
      case Personal::BrokenLink:
        // The link itself exists but points at nothing; the table expects the lookup to keep it as
        // Personal with state Missing, not fall back.
        fs::create_symlink(dir_.Path("gone.key"), PersonalFile());
        break;
      case Personal::Folder:
        // A folder at the key's path is also kept as Personal and reads as Missing.
        fs::create_directory(PersonalFile());
        break;
    }
  }
  testing::TempDir dir_;
};

TEST_P(KeyLookupOrder, PicksTheFirstPresentKeyAndNeverFallsBackPastAFaultyPersonalOne) {
  const OrderCase& c = GetParam();
  MakePersonal(c.personal);
  // The --key file is always valid, so option rows are Ready even over a damaged personal key.
  if (c.option) testing::WriteBytes(dir_.Path("given.key"), GenerateKeyFile({}));
  KeyLookup lookup;
  lookup.option = c.option ? dir_.TextPath("given.key") : Text();
  lookup.configHome = dir_.TextPath("config");
  // home is never created; configHome is absolute, so the personal path is taken from it.
  lookup.home = dir_.TextPath("home");
  lookup.programDir = dir_.TextPath("bin");

  const KeyLocation found = FindKeyFile(lookup);
  EXPECT_EQ(found.source, c.source);
  // Only the shipped file counts as shared.
  EXPECT_EQ(found.Shared(), c.source == KeySource::Shipped);
  // --key wins, then a personal row, and everything else must land on the shipped file in bin.
  const std::string expected = c.option ? dir_.Path("given.key")
      : c.source == KeySource::Personal ? PersonalFile()
                                        : dir_.Path("bin/secret.key");
  EXPECT_EQ(ToUtf8(found.path), expected);
  EXPECT_EQ(CheckKeyFile(found.path), c.state);
}

// The three faulty personal rows report Personal, not Shipped, so a broken personal key is
// reported rather than quietly replaced by the shared one.
const OrderCase kOrderCases[] = {
    {"NoPersonalKey", Personal::None, false, KeySource::Shipped, KeyState::Ready},
    {"PersonalKey", Personal::Valid, false, KeySource::Personal, KeyState::Ready},
    {"DamagedPersonalKey", Personal::Damaged, false, KeySource::Personal, KeyState::Damaged},
    {"PersonalKeyLinkToNothing", Personal::BrokenLink, false, KeySource::Personal, KeyState::Missing},
    {"PersonalKeyIsAFolder", Personal::Folder, false, KeySource::Personal, KeyState::Missing},
    {"OptionOverPersonalKey", Personal::Valid, true, KeySource::Option, KeyState::Ready},
    {"OptionOverDamagedPersonalKey", Personal::Damaged, true, KeySource::Option, KeyState::Ready},
    {"OptionWithoutPersonalKey", Personal::None, true, KeySource::Option, KeyState::Ready},
};
// Named after each row so a failure shows which case broke.
INSTANTIATE_TEST_SUITE_P(Cases, KeyLookupOrder, ::testing::ValuesIn(kOrderCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(KeyLookup, AMissingOptionFileIsReportedNotReplaced) {
  testing::TempDir dir;
  // Fields in order: option, configHome, home, programDir. The option names a file that was never
  // written, and it must still be the one chosen.
  KeyLookup lookup{dir.TextPath("absent.key"), dir.TextPath("config"), dir.TextPath("home"), dir.TextPath("")};
  const KeyLocation found = FindKeyFile(lookup);
  EXPECT_EQ(found.source, KeySource::Option);
  EXPECT_EQ(CheckKeyFile(found.path), KeyState::Missing);
}

// An absolute configHome gives configHome/quarnel; an empty or relative one falls back to
// home/.config/quarnel; with neither usable the path is empty.
TEST(KeyLookup, PersonalPathFollowsTheConfigHomeRules) {
  struct Case {
    const char* configHome;
    const char* home;
    const char* expected;
  };
  const Case cases[] = {
      {"/c", "/h", "/c/quarnel/secret.key"},
      {"", "/h", "/h/.config/quarnel/secret.key"},
      {"relative/dir", "/h", "/h/.config/quarnel/secret.key"},  // invalid, ignored
      {"/c", "", "/c/quarnel/secret.key"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    KeyLookup lookup{Text(), FromUtf8(c.configHome), FromUtf8(c.home), Text()};
    EXPECT_EQ(ToUtf8(PersonalKeyPath(lookup)), c.expected) << c.configHome << " | " << c.home;
  }
}

TEST(ShippedFiles, BesideTheProgramFirstThenTheInstalledDataFolder) {
  testing::TempDir dir;
  fs::create_directories(dir.Path("bin"));
  // InstalledDataFromProgramDir is relative to bin; normalising the path lets it compare equal to
  // the string ShippedFilePath returns.
  const fs::path installed = (fs::path(dir.Path("bin")) / ToUtf8(InstalledDataFromProgramDir)).lexically_normal();
  fs::create_directories(installed);
  const Text bin = dir.TextPath("bin");

  // Neither: the path beside the program, so that the message speaks of a missing file.
  EXPECT_EQ(ToUtf8(ShippedFilePath(bin, u"secret.key")), dir.Path("bin/secret.key"));
  // With only the installed copy present, that copy is chosen.
  testing::WriteBytes((installed / "secret.key").string(), {1});
  EXPECT_EQ(ToUtf8(ShippedFilePath(bin, u"secret.key")), (installed / "secret.key").string());
  // Once a copy sits beside the program it takes precedence over the installed one.
  testing::WriteBytes(dir.Path("bin/secret.key"), {1});
  EXPECT_EQ(ToUtf8(ShippedFilePath(bin, u"secret.key")), dir.Path("bin/secret.key"));
}

// quarnel-cli with its configuration folder in a temporary one.
class PersonalKeyCommands : public ::testing::Test {
 protected:
  struct Result {
    int code = -1;
    std::string out;
  };
  // env: options and assignments for env(1) after -u XDG_CONFIG_HOME; by default HOME is the fixture's.
  Result Run(const std::string& arguments, std::string env = "") {
    // The default replaces the whole env string, so a caller that passes env must set HOME itself
    // if it wants one.
    if (env.empty()) env = "HOME=" + dir_.Path("home");
    const std::string outFile = dir_.Path("out.txt");
    // XDG_CONFIG_HOME is always removed first so the caller's own setting cannot steer where keys
    // go; stdout and stderr are both captured in out.txt.
    const std::string command =
        "env -u XDG_CONFIG_HOME " + env + " " + QUARNEL_CLI_PATH + " " + arguments + " >" + outFile + " 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream in(outFile);
    // code stays -1 when the process did not exit normally.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, {std::istreambuf_iterator<char>(in), {}}};
  }
  static unsigned Mode(const std::string& path) {
    struct stat st {};
    // 01000 lies outside every value of st_mode & 0777, so a missing path never matches an
    // expected mode.
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 01000;
  }
  // Where the key goes when HOME is the fixture's folder and XDG_CONFIG_HOME is unset.
  std::string KeyPath() const { return dir_.Path("home/.config/quarnel/secret.key"); }
  // Reads at most 1 MiB.
  Bytes KeyBytes() const { return ReadWholeFile(FromUtf8(KeyPath()), 1 << 20); }
  testing::TempDir dir_;
};

TEST_F(PersonalKeyCommands, InstallWritesAPrivateKeyInAPrivateFolderAndReplacesOnlyWithForce) {
  fs::create_directories(dir_.Path("home"));
  // home exists but .config does not, so install must create both folders.
  ASSERT_EQ(Run("keygen --install --rings 5").code, 0);
  EXPECT_EQ(Mode(KeyPath()), 0600u);
  EXPECT_EQ(Mode(dir_.Path("home/.config/quarnel")), 0700u);
  EXPECT_EQ(Mode(dir_.Path("home/.config")), 0700u);  // made on the way
  KeyFile keys;
  ASSERT_EQ(keys.Load(FromUtf8(KeyPath()), KeyFilePassPhrase), KeyFileLoaded);
  EXPECT_EQ(keys.RingCount, 5u);

  const Bytes before = KeyBytes();
  // Without --force an existing key is kept: exit 1, a hint naming --force, and unchanged bytes.
  const auto refused = Run("keygen --install");
  EXPECT_EQ(refused.code, 1);
  EXPECT_NE(refused.out.find("--force"), std::string::npos) << refused.out;
  EXPECT_EQ(KeyBytes(), before);

  // A folder left open by hand is closed again.
  fs::permissions(dir_.Path("home/.config/quarnel"), fs::perms(0755));
  // --force writes fresh bytes and resets both the file mode and the folder mode.
  ASSERT_EQ(Run("keygen --install --force").code, 0);
  EXPECT_NE(KeyBytes(), before);
  EXPECT_EQ(Mode(KeyPath()), 0600u);
  EXPECT_EQ(Mode(dir_.Path("home/.config/quarnel")), 0700u);
}

TEST_F(PersonalKeyCommands, InstallFollowsXdgConfigHomeAndRefusesBadCommandLines) {
  // With XDG_CONFIG_HOME set the key goes under it and nothing is written under HOME.
  ASSERT_EQ(Run("keygen --install", "HOME=" + dir_.Path("home") + " XDG_CONFIG_HOME=" + dir_.Path("xdg")).code, 0);
  EXPECT_EQ(Mode(dir_.Path("xdg/quarnel/secret.key")), 0600u);
  EXPECT_FALSE(fs::exists(KeyPath()));

  // --install cannot be combined with -o: usage error 2, and no file at the -o path.
  EXPECT_EQ(Run("keygen --install -o " + dir_.Path("a.key")).code, 2);
  EXPECT_FALSE(fs::exists(dir_.Path("a.key")));
  // Passing env replaces the default HOME, so HOME is unset too and there is no folder to install
  // into: usage error 2.
  EXPECT_EQ(Run("keygen --install", "-u HOME").code, 2);
  // A file where the folder should be: nothing to write into.
  fs::create_directories(dir_.Path("home/.config"));
  testing::WriteBytes(dir_.Path("home/.config/quarnel"), {1});
  // Exit 4 when the place cannot be written.
  EXPECT_EQ(Run("keygen --install").code, 4);
}

TEST_F(PersonalKeyCommands, KeySaysWhichFileIsUsedAndAHideWithADamagedPersonalKeyFails) {
  fs::create_directories(dir_.Path("home"));
  // Before any install, key reports the shipped, shared file and exits 0.
  const auto shared = Run("key");
  EXPECT_EQ(shared.code, 0) << shared.out;
  EXPECT_NE(shared.out.find("общий"), std::string::npos) << shared.out;

  ASSERT_EQ(Run("keygen --install").code, 0);
  const auto personal = Run("key");
  EXPECT_EQ(personal.code, 0) << personal.out;
  // After install, key names the personal file's full path.
  EXPECT_NE(personal.out.find(KeyPath()), std::string::npos) << personal.out;
  EXPECT_NE(personal.out.find("личный"), std::string::npos) << personal.out;

  Bytes damaged = KeyBytes();
  damaged[damaged.size() / 2] ^= 0x5a;
  testing::WriteBytes(KeyPath(), damaged);
  // A damaged personal key makes key exit with 1.
  const auto report = Run("key");
  EXPECT_EQ(report.code, 1);
  EXPECT_NE(report.out.find("повреждён"), std::string::npos) << report.out;

  const std::string picture = std::string(QUARNEL_TEST_DATA_DIR) + "/photos/storm.png";
  // hide must fail too and write no output rather than fall back to the shipped key.
  const auto hide = Run("hide " + picture + " --text secret -o " + dir_.Path("out.jpg") + " --no-password");
  EXPECT_EQ(hide.code, 1);
  EXPECT_NE(hide.out.find("Файл с ключами кодирования повреждён!"), std::string::npos) << hide.out;
  EXPECT_FALSE(fs::exists(dir_.Path("out.jpg")));

  // --key still chooses another file over the damaged one.
  testing::WriteBytes(dir_.Path("given.key"), GenerateKeyFile({}));
  // --key picks a valid file even while the personal one is damaged.
  EXPECT_EQ(Run("key --key " + dir_.Path("given.key")).code, 0);
}

TEST(CliVersion, PrintsTheBuildVersion) {
  const std::string command = std::string(QUARNEL_CLI_PATH) + " --version";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  // One line of at most 127 characters is read; the whole of it must be the name and the build
  // version.
  char line[128] = {};
  ASSERT_NE(std::fgets(line, sizeof line, pipe), nullptr);
  EXPECT_EQ(::pclose(pipe), 0);
  EXPECT_EQ(std::string(line), std::string("quarnel-cli ") + ProgramVersion + "\n");
}

}  // namespace
}  // namespace quarnel
