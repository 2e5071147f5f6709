/*
 * Generates key files with GenerateKeyFile and loads them back through KeyFile to check the ring
 * count, that ring lengths are distinct primes in range, the pass-phrase masking, that two runs
 * differ, and that impossible options throw std::invalid_argument. It then encrypts a container
 * under a generated key and checks that the shipped secret.key cannot read it back with the same
 * password. Last, it runs quarnel-cli keygen through std::system and judges only by exit codes and
 * the file written.
 */
#include "payload/keygen.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <set>
#include <stdexcept>

#include "payload/container.h"
#include "payload/key_file.h"
#include "payload_test_util.h"
#include "platform/file_io.h"

namespace quarnel {
namespace {

using testing::Bytes;

// Trial division up to the square root; 0 and 1 are not prime. Only applied to ring lengths of at
// most 1000 here.
bool IsPrime(uint32_t n) {
  if (n < 2) return false;
  for (uint32_t d = 2; d * d <= n; ++d)
    if (n % d == 0) return false;
  return true;
}

class KeyGenTest : public ::testing::Test {
 protected:
  // Each call overwrites gen.key in the fixture's folder and returns Load's status. The load
  // phrase is passed separately so a test can load with a phrase other than the one the file was
  // masked with.
  int32_t LoadGenerated(const KeyGenOptions& options, KeyFile& keys, const std::string& loadPhrase) {
    testing::WriteBytes(dir_.Path("gen.key"), GenerateKeyFile(options));
    return keys.Load(dir_.TextPath("gen.key"), loadPhrase);
  }
  testing::TempDir dir_;
};

TEST_F(KeyGenTest, DefaultFileLoadsWithTheSettingsPhraseAndHasDistinctPrimeRings) {
  KeyFile keys;
  // Empty options give the defaults: 16 rings, each of prime length between 250 and 1000, as
  // asserted below.
  ASSERT_EQ(LoadGenerated({}, keys, KeyFilePassPhrase), KeyFileLoaded);
  ASSERT_EQ(keys.RingCount, 16u);
  std::set<uint32_t> lengths;
  uint64_t total = 0;
  for (uint32_t length : keys.RingLengths) {
    EXPECT_TRUE(IsPrime(length)) << length;
    EXPECT_GE(length, 250u);
    EXPECT_LE(length, 1000u);
    lengths.insert(length);
    total += length;
  }
  EXPECT_EQ(lengths.size(), 16u);
  EXPECT_EQ(keys.DataLength, total);  // nothing behind the last ring

  // The masking is really there: the file does not load unmasked.
  KeyFile plain;
  // With an empty phrase the masked bytes are read as they lie, and the test expects that to fail
  // the checksum.
  EXPECT_EQ(plain.Load(dir_.TextPath("gen.key"), ""), KeyFileBadChecksum);
}

TEST_F(KeyGenTest, TwoFilesDiffer) {
  const Bytes a = GenerateKeyFile({});
  const Bytes b = GenerateKeyFile({});
  // The same options twice must not yield identical bytes.
  EXPECT_NE(a, b);
}

TEST_F(KeyGenTest, NarrowRangesAndPlainFiles) {
  KeyGenOptions options;
  options.rings = 3;
  // 2..5 holds exactly the primes 2, 3 and 5, so three distinct rings must use all of them.
  options.minLength = 2;
  options.maxLength = 5;
  // An empty phrase writes the file unmasked, so it loads with "" as well.
  options.passPhrase = "";
  KeyFile keys;
  ASSERT_EQ(LoadGenerated(options, keys, ""), KeyFileLoaded);
  EXPECT_EQ(std::set<uint32_t>(keys.RingLengths.begin(), keys.RingLengths.end()), (std::set<uint32_t>{2, 3, 5}));

  // Every prime of the default range can be used, one more ring cannot.
  KeyGenOptions most;
  // There are 115 primes between 250 and 1000, the bounds the default test checks, so 115 rings
  // take every one; case 116 below is refused.
  most.rings = 115;
  ASSERT_EQ(LoadGenerated(most, keys, KeyFilePassPhrase), KeyFileLoaded);
  EXPECT_EQ(keys.RingCount, 115u);
}

TEST(KeyGen, RefusesImpossibleOptions) {
  // Builds default options with a single change applied, so each case differs from the defaults in
  // one field group.
  auto with = [](auto change) {
    KeyGenOptions o;
    change(o);
    return o;
  };
  const KeyGenOptions cases[] = {
      with([](KeyGenOptions& o) { o.rings = 0; }),
      with([](KeyGenOptions& o) { o.rings = KeyGenMaxRings + 1; }),
      with([](KeyGenOptions& o) { o.rings = 116; }),
      with([](KeyGenOptions& o) {
        // Four rings but only three primes in 2..5.
        o.rings = 4;
        o.minLength = 2;
        o.maxLength = 5;
      }),
      with([](KeyGenOptions& o) {
        o.minLength = 24;
        o.maxLength = 28;
        o.rings = 1;
      }),  // no prime at all
      with([](KeyGenOptions& o) {
        o.minLength = 1001;
        o.maxLength = 1000;
      }),
      with([](KeyGenOptions& o) { o.passPhrase = std::string(1000, 'p'); }),
      with([](KeyGenOptions& o) {
        o.rings = 4096;
        o.minLength = 2;
        o.maxLength = 0xFFFFFFFFu;
      }),
  };
  // Each case must throw before writing anything; the message prints the rings and the range so a
  // failing case can be told apart.
  for (const KeyGenOptions& o : cases)
    EXPECT_THROW(GenerateKeyFile(o), std::invalid_argument) << o.rings << " " << o.minLength << "-" << o.maxLength;
}

TEST(ShippedKeyFile, LoadsWithTheSettingsPassPhrase) {
  // ExecutableDir reads /proc/self/exe, so this lookup works only on Linux.
  const std::string path = testing::ExecutableDir() + "/secret.key";
  KeyFile keys;
  ASSERT_EQ(keys.Load(FromUtf8(path), KeyFilePassPhrase), KeyFileLoaded) << path;
  EXPECT_GT(keys.RingCount, 0u);
}

TEST_F(KeyGenTest, ContainerFromAPrivateKeyDoesNotOpenWithTheShippedOne) {
  KeyFile privateKeys;
  ASSERT_EQ(LoadGenerated({}, privateKeys, KeyFilePassPhrase), KeyFileLoaded);
  KeyFile shipped;
  ASSERT_EQ(shipped.Load(FromUtf8(testing::ExecutableDir() + "/secret.key"), KeyFilePassPhrase), KeyFileLoaded);

  const Text secret = u"Встреча в пятницу";
  // The empty password is included so the key file alone has to make the difference.
  for (const Text& password : {Text(u""), Text(u"Rook harbor"), Text(u"пароль")}) {
    Bytes picture = BuildTextContainer(secret);
    picture.resize(400, 0);  // the rest of the carrier's capacity
    Cryptor cryptor;
    // The cryptor is keyed again before every Decrypt below rather than reused after Encrypt.
    KeyFromPassword(privateKeys, cryptor, password);
    cryptor.Encrypt(picture.data(), static_cast<int32_t>(picture.size()));

    // The right key file opens it ...
    Bytes same = picture;
    KeyFromPassword(privateKeys, cryptor, password);
    cryptor.Decrypt(same.data(), static_cast<int32_t>(same.size()));
    ASSERT_EQ(ParseContainer(same.data(), same.size()).text, secret);

    // ... the shipped one, with the same password, does not.
    KeyFromPassword(shipped, cryptor, password);
    cryptor.Decrypt(picture.data(), static_cast<int32_t>(picture.size()));
    const ParsedContainer parsed = ParseContainer(picture.data(), picture.size());
    // Either outcome passes: the parser refuses the bytes, or it accepts them but yields some
    // other text.
    EXPECT_TRUE(parsed.kind == ParsedContainer::Rejected || parsed.text != secret);
  }
}

// quarnel-cli keygen, run as a user would.
class KeygenCommand : public ::testing::Test {
 protected:
  // Output is discarded; only the exit status counts, and -1 stands for a run that did not exit
  // normally.
  int Run(const std::string& arguments) {
    const std::string command = std::string(QUARNEL_CLI_PATH) + " keygen " + arguments + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  testing::TempDir dir_;
};

TEST_F(KeygenCommand, WritesAPrivateFileAndReplacesOnlyWithForce) {
  const std::string out = dir_.Path("my.key");
  // Five rings and mode 0600 on the new file; the load below uses the default phrase, as none was
  // given.
  ASSERT_EQ(Run("-o " + out + " --rings 5"), 0);
  struct stat st {};
  ASSERT_EQ(::stat(out.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  KeyFile keys;
  ASSERT_EQ(keys.Load(FromUtf8(out), KeyFilePassPhrase), KeyFileLoaded);
  EXPECT_EQ(keys.RingCount, 5u);

  const auto before = ReadWholeFile(FromUtf8(out), 1 << 20);
  // A second write without --force must exit with 1 and leave the bytes untouched.
  EXPECT_EQ(Run("-o " + out), 1);
  EXPECT_EQ(ReadWholeFile(FromUtf8(out), 1 << 20), before);

  // With --force and no --rings the file is replaced by a default one, hence 16 rings.
  EXPECT_EQ(Run("-o " + out + " --force"), 0);
  EXPECT_NE(ReadWholeFile(FromUtf8(out), 1 << 20), before);
  ASSERT_EQ(keys.Load(FromUtf8(out), KeyFilePassPhrase), KeyFileLoaded);
  EXPECT_EQ(keys.RingCount, 16u);
}

TEST_F(KeygenCommand, BadCommandLinesAndUnwritablePlaces) {
  // Bad command lines exit with 2: no -o, -o without a value, zero, non-numeric or too many rings,
  // or an unknown option. A missing parent folder gives 4.
  EXPECT_EQ(Run("--help"), 0);
  EXPECT_EQ(Run(""), 2);
  EXPECT_EQ(Run("-o"), 2);
  EXPECT_EQ(Run("-o " + dir_.Path("a") + " --rings 0"), 2);
  EXPECT_EQ(Run("-o " + dir_.Path("a") + " --rings x"), 2);
  EXPECT_EQ(Run("-o " + dir_.Path("a") + " --rings 116"), 2);
  EXPECT_EQ(Run("-o " + dir_.Path("a") + " --colour"), 2);
  EXPECT_EQ(Run("-o " + dir_.Path("no/such/folder.key")), 4);
  // None of the refused runs may leave a file at the -o path.
  EXPECT_FALSE(FileExists(dir_.TextPath("a")));
}

}  // namespace
}  // namespace quarnel
