// The gazet_* handle functions of the built librarudideza.so, linked as a
// host links them.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "gazetfmt/packed_block.h"
#include "library/include/rarudideza.h"
#include "tests/kit/address.h"
#include "tests/kit/gazet_image_builder.h"
#include "tests/kit/missing_need.h"
#include "tests/kit/quiet_stdout.h"
#include "tests/kit/real_gazet.h"
#include "tests/kit/run_process.h"
#include "tests/kit/temp_dir.h"

namespace gazet {
namespace {

// GBK bytes of "未知数据".
const std::string kUnknown = "\xCE\xB4\xD6\xAA\xCA\xFD\xBE\xDD";

using Texts = std::pair<std::string, std::string>;
// Builds the strings from the stored lengths, so that a wrong length shows up in the comparison
// even where the terminator is in the right place.
Texts texts(const gazet_answer& a) {
  return {std::string(a.country, a.country_length), std::string(a.area, a.area_length)};
}

// Closes the handle at the end of a scope.
struct OpenDb {
  gazet_db* db = nullptr;
  // Runs also when an assertion leaves the test early, and accepts the null of an open that
  // failed.
  ~OpenDb() { gazet_close(db); }
};

// Each text that is not empty ends in the tag, so the last character tells which image an answer
// came from. The thread test depends on this. The "low-" span has an empty area on purpose.
Bytes sampleImage(const std::string& tag, bool packed = false) {
  GazetImageBuilder b;
  b.addSpan(0, ip(9, 255, 255, 255), "low-" + tag, "");
  b.addSpan(ip(10, 0, 0, 0), ip(202, 95, 255, 255), "mid-" + tag, "area-" + tag);
  b.addSpan(ip(202, 96, 0, 0), 0xFFFFFFFF, "top-" + tag, "edition-" + tag);
  b.addDetail(ip(10, 1, 2, 0), ip(10, 1, 2, 255), "detail-" + tag, "area-" + tag);
  // A fixed header value that does not match the spans above, so the info check can tell the
  // header's number from a count of the records.
  b.header().recordCount = 1234;
  b.header().buildTime = packBuildTime({2005, 6, 25, 17, 1, 24});
  return packed ? b.packed() : b.plain();
}

TEST(Handle, AnswersWithWholeTextsAndTheMatchedRange) {
  GazetImageBuilder b;
  std::string longText(70000, 'w');  // longer than any stored length
  b.addSpan(0, 99, longText, "short");
  b.addSpan(100, 0xFFFFFFFF, "next", std::string(1500, 'a'));
  b.addDetail(150, 150, "one", "");
  // The longest stored length and the first measured one.
  b.addDetail(160, 160, std::string(126, 'c'), std::string(127, 'd'));
  Bytes file = b.plain();
  OpenDb h;
  ASSERT_EQ(gazet_open_bytes(file.data(), file.size(), &h.db), GAZET_OK);
  // The two one-address details cut the upper span into 100 to 149, 151 to 159 and 161 to the top.
  // Looking up 151 must therefore give the piece between the details and not the whole span.
  struct Case {
    uint32_t address;
    Texts expected;
    uint32_t first, last;
  } cases[] = {
      {0, {longText, "short"}, 0, 99},
      {99, {longText, "short"}, 0, 99},
      {100, {"next", std::string(1500, 'a')}, 100, 149},
      {150, {"one", ""}, 150, 150},
      {151, {"next", std::string(1500, 'a')}, 151, 159},
      {160, {std::string(126, 'c'), std::string(127, 'd')}, 160, 160},
      {161, {"next", std::string(1500, 'a')}, 161, 0xFFFFFFFF},
      {0xFFFFFFFF, {"next", std::string(1500, 'a')}, 161, 0xFFFFFFFF},
  };
  std::vector<uint32_t> addresses;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    gazet_answer a;
    ASSERT_EQ(gazet_lookup(h.db, c.address, &a), GAZET_OK);
    EXPECT_EQ(texts(a), c.expected);
    EXPECT_EQ(a.country[a.country_length], '\0');
    EXPECT_EQ(a.area[a.area_length], '\0');
    EXPECT_EQ(a.first, c.first);
    EXPECT_EQ(a.last, c.last);
    addresses.push_back(c.address);
  }
  // The batch answers the same, and so do both without the range, which
  // they leave 0; more than one group and chunk of searches.
  while (addresses.size() < 700) addresses.push_back(addresses[addresses.size() % 8] ^ 1);
  // The list has grown to 700 addresses, the additions being earlier ones with the lowest bit
  // flipped, which moves some of them across a range boundary, as from 150 to 151.
  std::vector<gazet_answer> many(addresses.size()), manyTexts(addresses.size());
  ASSERT_EQ(gazet_lookup_many(h.db, addresses.data(), addresses.size(), many.data()), GAZET_OK);
  ASSERT_EQ(gazet_lookup_many_with(h.db, addresses.data(), addresses.size(), 0, manyTexts.data()), GAZET_OK);
  for (size_t i = 0; i < addresses.size(); ++i) {
    // "one" is the reference the other ways of asking are compared with. None of the three is
    // initialized, so the zeros expected of oneTexts below have to be written by the lookup.
    gazet_answer one, oneTexts, oneRange;
    gazet_lookup(h.db, addresses[i], &one);
    ASSERT_EQ(gazet_lookup_with(h.db, addresses[i], 0, &oneTexts), GAZET_OK);
    ASSERT_EQ(gazet_lookup_with(h.db, addresses[i], GAZET_RANGE, &oneRange), GAZET_OK);
    for (const gazet_answer* other : {&many[i], &manyTexts[i], &oneTexts, &oneRange}) {
      ASSERT_EQ(texts(*other), texts(one)) << i;
      // Compares the pointers and not the characters: single and batch lookups, with or without
      // the range, must hand out the same stored text.
      ASSERT_EQ(other->country, one.country) << i;
    }
    for (const gazet_answer* ranged : {&many[i], &oneRange}) {
      ASSERT_EQ(ranged->first, one.first) << i;
      ASSERT_EQ(ranged->last, one.last) << i;
    }
    for (const gazet_answer* unranged : {&manyTexts[i], &oneTexts}) {
      ASSERT_EQ(unranged->first, 0u) << i;
      ASSERT_EQ(unranged->last, 0u) << i;
    }
  }
}

TEST(Handle, InfoOfPlainAndPackedFiles) {
  // The same records are written plain and packed; apart from the packed flag the info must not
  // differ.
  for (bool packed : {false, true}) {
    SCOPED_TRACE(packed ? "packed" : "plain");
    TempDir dir;
    writeFile(dir.file("gazet.dat"), sampleImage("x", packed));
    OpenDb h;
    ASSERT_EQ(gazet_open(dir.file("gazet.dat").c_str(), &h.db), GAZET_OK);
    gazet_info info;
    ASSERT_EQ(gazet_get_info(h.db, &info), GAZET_OK);
    EXPECT_EQ(info.record_count, 1234u);
    EXPECT_STREQ(info.built, "2005-06-25 17:01:24");
    EXPECT_EQ(info.packed, packed ? 1u : 0u);
    EXPECT_EQ(std::string(info.edition_country, info.edition_country_length), "top-x");
    EXPECT_EQ(std::string(info.edition_area, info.edition_area_length), "edition-x");
  }
  // An image whose last address has no record: the unknown location.
  GazetImageBuilder b;
  b.addSpan(0, 99, "a", "b");
  Bytes file = b.plain();
  OpenDb h;
  ASSERT_EQ(gazet_open_bytes(file.data(), file.size(), &h.db), GAZET_OK);
  gazet_info info;
  gazet_get_info(h.db, &info);
  // Built without the length, so this also relies on the terminator of the unknown text.
  EXPECT_EQ(std::string(info.edition_country), kUnknown);
  EXPECT_EQ(info.edition_area_length, 0u);
}

TEST(Handle, DottedTextsAreReadStrictly) {
  TempDir dir;
  Bytes file = sampleImage("t");
  OpenDb h;
  ASSERT_EQ(gazet_open_bytes(file.data(), file.size(), &h.db), GAZET_OK);
  // An empty string is a bad address, while a null pointer is a bad argument. "::1" is a valid
  // IPv6 text but not a mapped one, so the IPv4 function refuses it like any other bad text.
  struct Case {
    const char* text;
    int status;
    uint32_t address;
  } cases[] = {
      {"10.1.2.3", GAZET_OK, ip(10, 1, 2, 3)},
      {"0.0.0.0", GAZET_OK, 0},
      {"255.255.255.255", GAZET_OK, 0xFFFFFFFF},
      {"", GAZET_BAD_ADDRESS, 0},
      {"10.1", GAZET_BAD_ADDRESS, 0},
      {"1.2.3.4.5", GAZET_BAD_ADDRESS, 0},
      {"256.1.1.1", GAZET_BAD_ADDRESS, 0},
      {" 10.1.2.3", GAZET_BAD_ADDRESS, 0},
      {"10.1.2.3 ", GAZET_BAD_ADDRESS, 0},
      {"010.1.2.3", GAZET_BAD_ADDRESS, 0},
      {"::1", GAZET_BAD_ADDRESS, 0},
      {"abc", GAZET_BAD_ADDRESS, 0},
      {nullptr, GAZET_BAD_ARGUMENT, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(null)");
    gazet_answer a{};
    // A marker that no lookup has put there. After a refusal it must still be 77 and the country
    // still null, which shows that the answer was not written to.
    a.first = 77;
    EXPECT_EQ(gazet_lookup_text(h.db, c.text, &a), c.status);
    if (c.status != GAZET_OK) {
      EXPECT_EQ(a.first, 77u);  // untouched
      EXPECT_EQ(a.country, nullptr);
      continue;
    }
    gazet_answer byNumber;
    // The lookup by number is the measure here, so the text lookup is checked for reading the
    // address rightly and not for the texts themselves.
    gazet_lookup(h.db, c.address, &byNumber);
    EXPECT_EQ(texts(a), texts(byNumber));
  }
}

TEST(Handle, FailedOpensKeepNothingAndLeaveOtherHandlesWorking) {
  TempDir dir;
  Bytes good = sampleImage("kept"), packed = sampleImage("p", true);
  // Stays open through all the failures below and is asked again at the end.
  OpenDb kept;
  ASSERT_EQ(gazet_open_bytes(good.data(), good.size(), &kept.db), GAZET_OK);
  // Each image is meant to fail at a different stage. A bare changed byte ends as GAZET_DAMAGED,
  // whereas the images from withSealedByte get past that check and reach the one for the version
  // or the property byte.
  struct Case {
    const char* name;
    Bytes file;
    int status;
  } cases[] = {
      {"empty", {}, GAZET_DAMAGED},
      {"56 bytes", Bytes(good.begin(), good.begin() + kGazetHeaderSize - 1),
       GAZET_DAMAGED},
      {"one byte changed", [&] { Bytes f = good; f[kRecordAreaOffset + 13] ^= 1; return f; }(), GAZET_DAMAGED},
      {"version", withSealedByte(good, GazetHeader::kVersionAt, 2), GAZET_BAD_VERSION},
      {"property byte", withSealedByte(packed, kGazetHeaderSize + PackedHead::kPropertiesAt, 225), GAZET_BAD_PROPERTIES},
      {"short stream", withShortStream(packed, 10), GAZET_UNPACK_FAILED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts as a non-null address that is not a handle and is not used as one. Starting from null
    // could not show that the failed open stores null itself.
    gazet_db* db = reinterpret_cast<gazet_db*>(&dir);  // must come back NULL
    EXPECT_EQ(gazet_open_bytes(c.file.data(), c.file.size(), &db), c.status);
    EXPECT_EQ(db, nullptr);
    // The same bytes now go through a file, and both open functions must give the same status.
    writeFile(dir.file("bad.dat"), c.file);
    db = reinterpret_cast<gazet_db*>(&dir);
    EXPECT_EQ(gazet_open(dir.file("bad.dat").c_str(), &db), c.status);
    EXPECT_EQ(db, nullptr);
  }
  gazet_db* db = nullptr;
  EXPECT_EQ(gazet_open(dir.file("missing.dat").c_str(), &db), GAZET_CANNOT_OPEN);
  // A directory exists but has no bytes to read, so it gives another status than a missing file.
  EXPECT_EQ(gazet_open(dir.path().c_str(), &db), GAZET_CANNOT_READ);
  EXPECT_EQ(gazet_open(nullptr, &db), GAZET_BAD_ARGUMENT);
  EXPECT_EQ(gazet_open(dir.file("x").c_str(), nullptr), GAZET_BAD_ARGUMENT);
  EXPECT_EQ(gazet_open_bytes(nullptr, 5, &db), GAZET_BAD_ARGUMENT);
  EXPECT_EQ(db, nullptr);

  gazet_answer a;
  ASSERT_EQ(gazet_lookup(kept.db, ip(10, 1, 2, 3), &a), GAZET_OK);
  EXPECT_EQ(texts(a), Texts("detail-kept", "area-kept"));
  EXPECT_EQ(gazet_lookup(nullptr, 1, &a), GAZET_BAD_ARGUMENT);
  EXPECT_EQ(gazet_lookup(kept.db, 1, nullptr), GAZET_BAD_ARGUMENT);
  // Null arrays are allowed for a count of 0; the next call shows that a count of 1 needs them.
  EXPECT_EQ(gazet_lookup_many(kept.db, nullptr, 0, nullptr), GAZET_OK);
  EXPECT_EQ(gazet_lookup_many(kept.db, nullptr, 1, &a), GAZET_BAD_ARGUMENT);
  const uint32_t one = 1;
  // The second value has the known flag set too: a valid bit does not excuse an unknown one beside
  // it.
  for (unsigned flags : {2u, GAZET_RANGE | 0x80000000u}) {  // no such flag
    EXPECT_EQ(gazet_lookup_with(kept.db, 1, flags, &a), GAZET_BAD_ARGUMENT);
    EXPECT_EQ(gazet_lookup_many_with(kept.db, &one, 1, flags, &a), GAZET_BAD_ARGUMENT);
  }
  EXPECT_EQ(gazet_lookup_with(nullptr, 1, 0, &a), GAZET_BAD_ARGUMENT);
  EXPECT_EQ(gazet_lookup_many_with(kept.db, nullptr, 1, 0, &a), GAZET_BAD_ARGUMENT);
  gazet_close(nullptr);
}

TEST(Handle, EveryStatusHasTexts) {
  // Relies on the status codes from GAZET_OK to GAZET_BAD_ARGUMENT being consecutive. A code
  // placed outside that span is not covered by this loop.
  for (int status = GAZET_OK; status <= GAZET_BAD_ARGUMENT; ++status) {
    SCOPED_TRACE(status);
    std::string utf8 = gazet_status_text(status), gbk = gazet_status_text_gbk(status);
    EXPECT_FALSE(utf8.empty());
    EXPECT_NE(utf8, gbk);  // every text has Chinese in it
    // -1 is no status, so its text is the one for unknown codes. A listed status that got the same
    // text would be missing its own.
    EXPECT_NE(utf8, gazet_status_text(-1));
  }
  EXPECT_STREQ(gazet_status_text(GAZET_DAMAGED), "Gazet.dat文件已损坏,请重新下载.");
  EXPECT_STREQ(gazet_status_text_gbk(GAZET_CANNOT_OPEN),
               "\xCE\xDE\xB7\xA8\xB4\xF2\xBF\xAA\xCE\xC4\xBC\xFE");  // 无法打开文件
  // Unknown codes share one text, whether above the known ones or below.
  EXPECT_STREQ(gazet_status_text(1000), gazet_status_text(-1));
  EXPECT_STREQ(gazet_version(), "0.2.2c");
}

// Eight threads look up through whichever handle is current while the main
// thread opens new handles, swaps them in and closes the old one once every
// thread has moved on (the reload pattern a server uses). Every answer must
// come whole from one handle.
TEST(Handle, ThreadsLookUpWhileHandlesAreSwapped) {
  constexpr int kThreads = 8;
  constexpr int kSwaps = 60;
  // One image is plain and one packed, so the swaps go through both ways of loading while the
  // lookups run.
  const Bytes images[2] = {sampleImage("a"), sampleImage("b", true)};
  gazet_db* first = nullptr;
  ASSERT_EQ(gazet_open_bytes(images[0].data(), images[0].size(), &first), GAZET_OK);
  std::atomic<gazet_db*> current{first};
  std::atomic<bool> stop{false};
  // Counts the finished passes of each thread. The main thread reads these counters to know when
  // an old handle is out of use.
  std::atomic<uint64_t> passes[kThreads];
  std::atomic<int> wrong{0};
  for (auto& p : passes) p = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // A different start for each thread, so that they do not ask for the same addresses in step.
      // The arithmetic wraps at 32 bits by design.
      uint32_t address = uint32_t(t) * 0x9E3779B9u;
      std::vector<uint32_t> batch(40);
      std::vector<gazet_answer> answers(batch.size());
      while (!stop.load(std::memory_order_acquire)) {
        // The handle is read once for each pass and used for both lookups and the checks. Reading
        // it again halfway could mix two handles in one pass, and the waiting below counts on
        // whole passes.
        const gazet_db* db = current.load(std::memory_order_acquire);
        for (uint32_t& a : batch) a = address = address * 1664525u + 1013904223u;
        gazet_lookup_many(db, batch.data(), batch.size(), answers.data());
        gazet_answer one;
        gazet_lookup(db, ip(10, 1, 2, 9), &one);
        // Added to the batch so that one loop checks both kinds of answer. It is taken off again
        // below, which brings the vector back to 40 for the next batch.
        answers.push_back(one);
        // Each text names its image's tag last; both texts of one answer
        // (where the area is not empty) must name the same one.
        for (const gazet_answer& a : answers) {
          // The area may be empty, as in the "low-" span, and then has no last character to
          // compare. The country is not empty anywhere in these images.
          if (a.area_length != 0 && a.area[a.area_length - 1] != a.country[a.country_length - 1]) {
            ++wrong;
          }
          if (a.first > a.last) ++wrong;
        }
        answers.pop_back();
        // Has to come after the last use of the answers, since from here on the main thread may
        // close the handle. The release order pairs with the acquire loads in the waiting loop.
        passes[t].fetch_add(1, std::memory_order_release);  // done with db
      }
    });
  }
  for (int swap = 1; swap <= kSwaps; ++swap) {
    gazet_db* next = nullptr;
    // A failed open changes nothing.
    ASSERT_EQ(gazet_open_bytes(images[0].data(), 40, &next), GAZET_DAMAGED);
    // Swap 1 brings in the image tagged "b", swap 2 the one tagged "a", and so on, so neighbouring
    // handles differ in tag.
    const Bytes& image = images[swap % 2];
    ASSERT_EQ(gazet_open_bytes(image.data(), image.size(), &next), GAZET_OK);
    // The release half makes the fully loaded handle visible to a thread that acquires the
    // pointer, so no thread sees it half built.
    gazet_db* old = current.exchange(next, std::memory_order_acq_rel);
    // Every thread has finished a pass begun after the swap: none holds `old`.
    uint64_t seen[kThreads];
    // Read after the exchange. A pass under way at this moment may still use the old handle, so
    // one more count is not enough. With a count of 10, the step to 11 may end such a pass, but
    // the pass that brings 12 began after the swap.
    for (int t = 0; t < kThreads; ++t) seen[t] = passes[t].load(std::memory_order_acquire);
    for (int t = 0; t < kThreads; ++t) {
      while (passes[t].load(std::memory_order_acquire) < seen[t] + 2) std::this_thread::yield();
    }
    gazet_close(old);
  }
  stop = true;
  for (std::thread& t : threads) t.join();
  // The last handle swapped in was never an "old" one, so it is closed here, once the threads have
  // been joined.
  gazet_close(current.load());
  EXPECT_EQ(wrong.load(), 0);
}

// Every interval of the real database, through the handle (one and batch)
// and through GetAddressInt with the same file loaded, at both of its ends.
TEST(Handle, RealDatabaseAnswersLikeGetAddressInt) {
  std::string real = realDatabasePath();
  if (real.empty()) { GAZET_MISSING_NEED("real database not fetched"); }
  TempDir dir;
  {
    // Silences what the conversion prints, for this block alone.
    QuietStdout quiet;
    ASSERT_FALSE(convertToGazet(real, dir.file("gazet.dat"), true).empty());
  }
  OpenDb h;
  // The same file is opened as a handle and loaded for the classic exports, so a difference
  // between the two cannot come from the data.
  ASSERT_EQ(gazet_open(dir.file("gazet.dat").c_str(), &h.db), GAZET_OK);
  ASSERT_TRUE(ReloadFrom(dir.file("gazet.dat").c_str()));
  std::vector<uint32_t> ends;
  std::vector<gazet_answer> singles;
  uint64_t address = 0;
  Texts before;
  while (address <= 0xFFFFFFFF) {
    gazet_answer a;
    ASSERT_EQ(gazet_lookup(h.db, uint32_t(address), &a), GAZET_OK);
    // Each range must start right where the one before ended, so the walk also proves that there
    // are no gaps or overlaps.
    ASSERT_EQ(a.first, address);
    ASSERT_LE(a.first, a.last);
    Texts t = texts(a);
    // Two neighbouring ranges with equal texts would mean that one range was reported in two
    // pieces.
    ASSERT_NE(t, before) << "neighbours with one answer at " << address;
    before = t;
    for (uint32_t at : {a.first, a.last}) {
      const LocationResult* classic = GetAddressInt(at);
      // The classic result is compared with at most the first 1023 bytes of a text, while the
      // handle gives it whole.
      ASSERT_EQ(std::string(classic->country), t.first.substr(0, 1023)) << at;
      ASSERT_EQ(std::string(classic->area), t.second.substr(0, 1023)) << at;
      ends.push_back(at);
      singles.push_back(a);
    }
    address = uint64_t(a.last) + 1;
  }
  // Guards against a walk that passes because it met hardly any ranges. Each range adds two
  // entries, one for each end.
  EXPECT_GT(singles.size(), 100000u);
  std::vector<gazet_answer> many(ends.size());
  ASSERT_EQ(gazet_lookup_many(h.db, ends.data(), ends.size(), many.data()), GAZET_OK);
  for (size_t i = 0; i < ends.size(); ++i) {
    // Compares pointers, so the batch must give the very same stored text as the single lookup and
    // not just equal characters.
    ASSERT_EQ(many[i].country, singles[i].country) << ends[i];
    ASSERT_EQ(many[i].area, singles[i].area) << ends[i];
    ASSERT_EQ(many[i].first, singles[i].first) << ends[i];
    ASSERT_EQ(many[i].last, singles[i].last) << ends[i];
  }
}

}  // namespace
}  // namespace gazet
